// The value of one hexadecimal digit, for the decoders of escapes ("%4A", "\u4E2D").
// Pure function, safe on any thread.
#ifndef SORVANEL_ENCODING_HEX_DIGIT_H_
#define SORVANEL_ENCODING_HEX_DIGIT_H_

namespace sorvanel {

// 0 to 15 for '0'-'9', 'a'-'f' and 'A'-'F'. Neutral result: -1 for any other character.
constexpr int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace sorvanel

#endif  // SORVANEL_ENCODING_HEX_DIGIT_H_
