/*
 * Makes test pictures in two ways: it spawns pango-view to render text into PNG files, and it
 * assembles PNG files directly from bytes with zlib. Render writes the text to a .txt file beside
 * the output and runs pango-view through Run, which waits for the child and checks how it ended.
 * RenderText then moves the result to the exact path it was given. PngBytes and PngHeaderBytes
 * share one chunk writer, and every number they write is big-endian.
 */
#include "tests/picture/test_pictures.h"

#include <spawn.h>
#include <sys/wait.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>

// Handed to posix_spawnp so the child gets this process's environment unchanged.
extern char** environ;

namespace sorvanel::test {
namespace {

// Writes the most significant byte first, so 13 becomes 00 00 00 0D. PNG stores lengths, sizes and
// CRCs in this order.
void AppendBigEndian(std::string& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>(value >> shift));
}

// A chunk is its data length, the four-letter type, the data, and a CRC-32. The CRC covers the
// type and the data but not the length, so those two are gathered in `typed` first. An empty chunk
// such as IEND comes to 12 bytes.
void AppendChunk(std::string& out, const char* type, const std::string& data) {
  AppendBigEndian(out, static_cast<std::uint32_t>(data.size()));
  std::string typed(type, 4);
  typed.append(data);
  out.append(typed);
  AppendBigEndian(
      out, static_cast<std::uint32_t>(::crc32(0, reinterpret_cast<const Bytef*>(typed.data()),
                                              static_cast<uInt>(typed.size()))));
}

std::string Signature() { return std::string("\x89PNG\r\n\x1a\n", 8); }

std::string Header(int width, int height) {
  std::string ihdr;
  AppendBigEndian(ihdr, static_cast<std::uint32_t>(width));
  AppendBigEndian(ihdr, static_cast<std::uint32_t>(height));
  ihdr += std::string("\x08\x02\x00\x00\x00", 5);  // 8-bit RGB, no interlace
  return ihdr;
}

}  // namespace

// The c_str pointers stay valid only while `args` lives. The result is false if the spawn fails,
// if waitpid fails, if a signal ends the child, or if the child exits non-zero.
bool Run(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return false;
  int status = 0;
  return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The text reaches pango-view through a file rather than the command line, and that file stays in
// `dir`. Caller options come after the built-in ones, and the text file is always the last
// argument.
std::filesystem::path Render(const std::filesystem::path& dir, const std::string& name,
                             const std::string& font, const std::string& text,
                             const std::vector<std::string>& options) {
  const std::filesystem::path textFile = dir / (name + ".txt");
  const std::filesystem::path picture = dir / (name + ".png");
  WriteBytes(textFile, text);
  std::vector<std::string> args = {"pango-view", "-q", "--font=" + font, "--margin=10",
                                   "--output=" + picture.string()};
  args.insert(args.end(), options.begin(), options.end());
  args.push_back(textFile.string());
  return Run(args) ? picture : std::filesystem::path();
}

// If the file can't be opened, both iterators start at end of stream, so the result is empty.
std::string ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Opening with trunc drops any earlier content. The stream tests false if either the open or the
// write failed.
bool WriteBytes(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  return static_cast<bool>(out);
}

// Render always produces <parent>/<stem>.png. For "/tmp/a.jpeg" the picture is made as
// "/tmp/a.png" and then renamed to "/tmp/a.jpeg". For "/tmp/a.png" no rename is needed.
bool RenderText(const std::string& text, const std::string& path, int points) {
  const std::filesystem::path file(path);
  const std::filesystem::path made = Render(file.parent_path(), file.stem().string(),
                                            "DejaVu Sans " + std::to_string(points), text);
  if (made.empty()) return false;
  if (made != file) std::filesystem::rename(made, file);
  return true;
}

// Each scanline is one filter byte plus 3 bytes per pixel. Width 2 and height 3 give rows of 7
// bytes and 21 raw bytes in all. compressBound sizes the buffer for the worst case, compress
// lowers `size` to the length it really wrote, and resize trims to that.
std::string PngBytes(int width, int height) {
  // Each row: filter byte 0, then white pixels.
  std::string row(1 + static_cast<std::size_t>(width) * 3, '\xff');
  row[0] = '\0';
  std::string raw;
  for (int y = 0; y < height; ++y) raw += row;
  uLongf size = ::compressBound(static_cast<uLong>(raw.size()));
  std::string compressed(size, '\0');
  ::compress(reinterpret_cast<Bytef*>(compressed.data()), &size,
             reinterpret_cast<const Bytef*>(raw.data()), static_cast<uLong>(raw.size()));
  compressed.resize(size);
  std::string png = Signature();
  AppendChunk(png, "IHDR", Header(width, height));
  AppendChunk(png, "IDAT", compressed);
  AppendChunk(png, "IEND", std::string());
  return png;
}

// Without IDAT the file stays 45 bytes whatever size it claims: 8 for the signature, 25 for IHDR
// (13 bytes of data plus 12) and 12 for IEND.
std::string PngHeaderBytes(int width, int height) {
  std::string png = Signature();
  AppendChunk(png, "IHDR", Header(width, height));
  AppendChunk(png, "IEND", std::string());
  return png;
}

}  // namespace sorvanel::test
