/*
 * Validates, decodes and encodes UTF-8 one sequence at a time. Utf8SequenceLength is the only
 * validator: DecodeUtf8 assembles bits only after it accepts the bytes. Utf8ToCodePoints repeats
 * DecodeUtf8 and advances by the length it reports, which is at least 1 for any non-empty text, so
 * the loop always ends.
 */
#include "encoding/utf8.h"

namespace sorvanel {

std::size_t Utf8SequenceLength(std::string_view text) {
  if (text.empty()) return 0;
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(0);
  if (lead < 0x80) return 1;
  std::size_t length = 0;
  // Only the second byte's range depends on the lead byte. For example, lead 0xE0 needs 0xA0 to
  // 0xBF, so the overlong E0 80 80 is rejected.
  unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;   // overlong below U+0800
    if (lead == 0xED) high = 0x9F;  // surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;   // overlong below U+10000
    if (lead == 0xF4) high = 0x8F;  // past U+10FFFF
  } else {
    // This is reached for the continuation bytes 0x80 to 0xBF, for 0xC0 and 0xC1, and for 0xF5 to
    // 0xFF.
    return 0;
  }
  if (text.size() < length) return 0;
  if (byte(1) < low || byte(1) > high) return 0;
  for (std::size_t i = 2; i < length; ++i) {
    if (byte(i) < 0x80 || byte(i) > 0xBF) return 0;
  }
  return length;
}

char32_t DecodeUtf8(std::string_view text, std::size_t* length) {
  std::size_t scratch = 0;
  if (length == nullptr) length = &scratch;
  if (text.empty()) {
    *length = 0;
    return 0;
  }
  *length = Utf8SequenceLength(text);
  if (*length == 0) {
    *length = 1;
    return kReplacementCharacter;
  }
  static constexpr unsigned char kLeadMask[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
  // For E4 B8 AD: the length is 3 and 0xE4 & 0x0F = 4, then (4 << 6) | 0x38 = 0x138, then (0x138
  // << 6) | 0x2D = 0x4E2D.
  char32_t c = static_cast<unsigned char>(text[0]) & kLeadMask[*length];
  for (std::size_t i = 1; i < *length; ++i)
    c = (c << 6) | (static_cast<unsigned char>(text[i]) & 0x3F);
  return c;
}

std::u32string Utf8ToCodePoints(std::string_view text) {
  std::u32string out;
  while (!text.empty()) {
    std::size_t length = 0;
    out.push_back(DecodeUtf8(text, &length));
    text.remove_prefix(length);
  }
  return out;
}

void AppendUtf8(char32_t c, std::string& out) {
  // After this substitution, every branch writes a valid sequence, and the last one only sees
  // 0x10000 to 0x10FFFF.
  if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = kReplacementCharacter;
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

}  // namespace sorvanel
