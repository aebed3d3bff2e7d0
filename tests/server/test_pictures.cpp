/*
 * Makes test pictures in two ways. RenderText has the engine tests' Render run pango-view, then
 * moves the output to the path it was given. PngBytes and PngHeaderBytes assemble PNG files chunk
 * by chunk, using zlib's compress and crc32, with every number big-endian.
 */
#include "tests/server/test_pictures.h"

#include <zlib.h>

#include <filesystem>

#include "tests/server/engine_test_support.h"

namespace sorvanel::test {
namespace {

// Most significant byte first, so 13 becomes 00 00 00 0D.
void AppendBigEndian(std::string& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>(value >> shift));
}

// Length, type, data, then a CRC-32 over type and data only, which is why those two are joined in
// `typed`. An empty chunk is 12 bytes.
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

// Render names its output <parent>/<stem>.png. A path such as "/tmp/a.jpeg" is therefore renamed
// from "/tmp/a.png" afterwards.
bool RenderText(const std::string& text, const std::string& path, int points) {
  // One way to run pango-view for every test: the engine tests' own.
  const std::filesystem::path file(path);
  const std::filesystem::path made = engine_test::Render(
      file.parent_path(), file.stem().string(), "DejaVu Sans " + std::to_string(points), text);
  if (made.empty()) return false;
  if (made != file) std::filesystem::rename(made, file);
  return true;
}

// Rows are one filter byte plus 3 bytes per pixel, so width 2 gives 7-byte rows. `size` starts at
// compressBound's worst case, and compress lowers it to the real length before the resize.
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

// No IDAT, so it stays 45 bytes (8 + 25 + 12) whatever width and height it claims.
std::string PngHeaderBytes(int width, int height) {
  std::string png = Signature();
  AppendChunk(png, "IHDR", Header(width, height));
  AppendChunk(png, "IEND", std::string());
  return png;
}

}  // namespace sorvanel::test
