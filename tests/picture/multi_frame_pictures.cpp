/*
 * Builds GIF and TIFF files byte by byte. GifFile writes the signature, a logical screen, a grey
 * colour table, the frames it is given and a trailer byte. Each frame comes from GifFrame (a
 * descriptor plus LzwData's codes) or from GifFrameCutShort. CodeWriter packs the codes into bytes
 * and splits them into sub-blocks. TiffFile writes each page's pixels and then its directory,
 * patching the previous link to point at that directory.
 */
#include "tests/picture/multi_frame_pictures.h"

#include <array>
#include <cstdint>
#include <memory>

namespace sorvanel::test {
namespace {

// With 8-bit codes, the clear code is 256, the end code is 257 and the first free code is 258;
// 4095 is the largest code that fits in 12 bits.
constexpr int kMinCodeSize = 8;  // 256 grey levels
constexpr int kClearCode = 1 << kMinCodeSize;
constexpr int kEndCode = kClearCode + 1;
constexpr int kMaxCode = 4095;

void AppendLittle16(std::string& out, unsigned value) {
  out.push_back(static_cast<char>(value & 0xFF));
  out.push_back(static_cast<char>((value >> 8) & 0xFF));
}

void AppendLittle32(std::string& out, std::uint32_t value) {
  AppendLittle16(out, value & 0xFFFF);
  AppendLittle16(out, value >> 16);
}

// Codes packed least significant bit first, as GIF wants them.
class CodeWriter {
 public:
  // Pending bits stay below 8 between calls, so a code of up to 12 bits fits in 32. Example: clear
  // code 256 at width 9 emits 0x00 and leaves one bit, set to 1.
  void Write(int code, int width) {
    bits_ |= static_cast<std::uint32_t>(code) << count_;
    count_ += width;
    while (count_ >= 8) {
      bytes_.push_back(static_cast<char>(bits_ & 0xFF));
      bits_ >>= 8;
      count_ -= 8;
    }
  }
  // The bytes in sub-blocks of at most 255, and the empty block that ends them.
  std::string SubBlocks() {
    // The last partial byte goes out with its unused high bits zero.
    if (count_ > 0) bytes_.push_back(static_cast<char>(bits_ & 0xFF));
    std::string out;
    // For example, 600 bytes become blocks of 255, 255 and 90, and then the zero block.
    for (std::size_t at = 0; at < bytes_.size(); at += 255) {
      const std::size_t size = std::min<std::size_t>(255, bytes_.size() - at);
      out.push_back(static_cast<char>(size));
      out.append(bytes_, at, size);
    }
    out.push_back('\0');
    return out;
  }

 private:
  std::string bytes_;
  std::uint32_t bits_ = 0;
  int count_ = 0;
};

// LZW as GIF encoders write it: a clear code first, the code width growing with the
// table, a clear code whenever the table is full.
std::string LzwData(std::size_t pixels, const std::string& grey) {
  // Each slot holds the code for a prefix code plus one level, with zero meaning no entry;
  // assigned codes start at 258, so zero is never a real code.
  auto table = std::make_unique<std::array<std::uint16_t, 256>[]>(kMaxCode + 1);
  const auto reset = [&] {
    for (int code = 0; code <= kMaxCode; ++code) table[code].fill(0);
  };
  reset();
  CodeWriter writer;
  int width = kMinCodeSize + 1, next = kEndCode + 1;
  writer.Write(kClearCode, width);
  const auto level = [&](std::size_t i) {
    // A single level stands for every pixel; otherwise `grey` must hold one level per pixel.
    return static_cast<unsigned char>(grey.size() == 1 ? grey[0] : grey[i]);
  };
  int prefix = level(0);
  for (std::size_t i = 1; i < pixels; ++i) {
    const unsigned char k = level(i);
    // The string seen so far is in the table, so it keeps growing without writing anything.
    if (table[prefix][k] != 0) {
      prefix = table[prefix][k];
      continue;
    }
    writer.Write(prefix, width);
    table[prefix][k] = static_cast<std::uint16_t>(next++);
    // The width grows once the next code needs another bit: after code 511 is assigned, next is
    // 513 and the width becomes 10. The width stops at 12.
    if (next > (1 << width) && width < 12) ++width;
    // The clear code goes out at the current width before the table and the width are reset.
    if (next > kMaxCode) {
      writer.Write(kClearCode, width);
      reset();
      width = kMinCodeSize + 1;
      next = kEndCode + 1;
    }
    prefix = k;
  }
  writer.Write(prefix, width);
  writer.Write(kEndCode, width);
  return writer.SubBlocks();
}

// The separator byte, a position of (0, 0), the size and a flags byte, followed by the minimum
// code size that opens the image data.
std::string Descriptor(int width, int height) {
  std::string out = "\x2C";
  AppendLittle16(out, 0);
  AppendLittle16(out, 0);
  AppendLittle16(out, static_cast<unsigned>(width));
  AppendLittle16(out, static_cast<unsigned>(height));
  out.push_back('\0');  // no local colour table, not interlaced
  out.push_back(static_cast<char>(kMinCodeSize));
  return out;
}

}  // namespace

std::string GifFrame(int width, int height, const std::string& grey) {
  return Descriptor(width, height) +
         LzwData(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), grey);
}

std::string GifFrameCutShort(int width, int height) {
  CodeWriter writer;
  writer.Write(kClearCode, kMinCodeSize + 1);
  // One pixel's code and then the end code, whatever size the descriptor states.
  writer.Write(0xFF, kMinCodeSize + 1);
  writer.Write(kEndCode, kMinCodeSize + 1);
  return Descriptor(width, height) + writer.SubBlocks();
}

std::string GifFile(int width, int height, const std::vector<std::string>& frames) {
  std::string out = "GIF89a";
  AppendLittle16(out, static_cast<unsigned>(width));
  AppendLittle16(out, static_cast<unsigned>(height));
  out += std::string("\xF7\x00\x00", 3);  // a global table of 256 colours
  for (int level = 0; level < 256; ++level) out.append(3, static_cast<char>(level));
  for (const std::string& frame : frames) out += frame;
  out.push_back('\x3B');
  return out;
}

std::string TiffFile(const std::vector<TiffPage>& pages) {
  std::string out = std::string("II*\0", 4);
  // This link is patched as each page's directory is placed; the last page's link stays zero.
  std::size_t nextLink = out.size();  // where the offset of the next directory goes
  AppendLittle32(out, 0);
  for (const TiffPage& page : pages) {
    // An empty page has no bytes here, so its strip offset is a fixed far value instead of the
    // current size.
    const std::uint32_t data =
        static_cast<std::uint32_t>(page.grey.empty() ? 1u << 30 : out.size());
    out += page.grey;
    if (out.size() % 2 != 0) out.push_back('\0');  // directories start on a word
    const std::uint32_t directory = static_cast<std::uint32_t>(out.size());
    for (int i = 0; i < 4; ++i) out[nextLink + i] = static_cast<char>(directory >> (8 * i));
    const std::uint32_t w = static_cast<std::uint32_t>(page.width);
    const std::uint32_t h = static_cast<std::uint32_t>(page.height);
    const struct {
      unsigned tag, type;
      std::uint32_t value;
    } entries[] = {{256, 4, w},    {257, 4, h}, {258, 3, 8}, {259, 3, 1},    {262, 3, 1},
                   {273, 4, data}, {277, 3, 1}, {278, 4, h}, {279, 4, w * h}};
    // Each entry takes 12 bytes: tag, type, a count of 1, and a value. Type 3 values take 2 bytes
    // plus 2 bytes of padding.
    AppendLittle16(out, std::size(entries));
    for (const auto& entry : entries) {
      AppendLittle16(out, entry.tag);
      AppendLittle16(out, entry.type);
      AppendLittle32(out, 1);
      if (entry.type == 3) {
        AppendLittle16(out, entry.value);
        AppendLittle16(out, 0);
      } else {
        AppendLittle32(out, entry.value);
      }
    }
    nextLink = out.size();
    AppendLittle32(out, 0);
  }
  return out;
}

}  // namespace sorvanel::test
