/*
 * Writes JSON string, number and integer tokens straight onto the end of a caller's string, with
 * no intermediate objects. AppendJsonString walks the text one UTF-8 sequence at a time, using
 * Utf8SequenceLength.
 */
#include "service/reply_json.h"

#include <charconv>
#include <cmath>

#include "encoding/utf8.h"

namespace sorvanel::service {
void AppendJsonString(std::string_view text, std::string& out) {
  static constexpr char kHex[] = "0123456789abcdef";
  out.push_back('"');
  while (!text.empty()) {
    const unsigned char c = static_cast<unsigned char>(text[0]);
    if (c == '"' || c == '\\') {
      out.push_back('\\');
      out.push_back(static_cast<char>(c));
      text.remove_prefix(1);
    } else if (c < 0x20) {
      out += "\\u00";
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 0xF]);
      text.remove_prefix(1);
    } else {
      // A length of 0 means the byte starts no valid sequence. Otherwise the whole sequence is
      // copied unchanged.
      const std::size_t length = Utf8SequenceLength(text);
      if (length == 0) {
        out += "\xEF\xBF\xBD";  // U+FFFD for one byte that starts no valid sequence
        text.remove_prefix(1);
      } else {
        out.append(text.substr(0, length));
        text.remove_prefix(length);
      }
    }
  }
  out.push_back('"');
}

void AppendJsonNumber(double number, std::string& out) {
  if (!std::isfinite(number)) number = 0;
  char buffer[32];
  // The shortest round-trip form of a double needs at most about 24 characters, so 32 is always
  // enough.
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, number);
  out.append(buffer, result.ptr);
}

void AppendJsonInteger(std::int64_t number, std::string& out) {
  // An int64 needs at most 20 characters with its sign, which fits in 24.
  char buffer[24];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, number);
  out.append(buffer, result.ptr);
}

}  // namespace sorvanel::service
