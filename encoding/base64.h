// Base64 encoding and decoding of picture bytes (RFC 4648 alphabet, "=" padding, no
// line breaks written).
//
// Pure functions, safe on any thread.
#ifndef SORVANEL_ENCODING_BASE64_H_
#define SORVANEL_ENCODING_BASE64_H_

#include <string_view>

#include "encoding/text.h"

namespace sorvanel {

// The Base64 text of the bytes: 4 * ceil(n / 3) characters for n bytes. The empty set
// gives the empty text. Uses the CPU's AVX2 unit where it has one.
Text Base64Encode(const ByteSet& bytes);

// The bytes that the Base64 text `text` stands for. Blanks, tabs, CR and LF anywhere
// are skipped (mail-style line breaks). The "=" padding may be left out; when present
// it must complete the last group of four and nothing but blanks may follow it.
// Neutral result: the empty set for invalid input: a character outside the alphabet,
// a lone character in the last group (it cannot stand for a whole byte), padding in
// the wrong place, or a last character whose unused bits are not zero (so that one
// set of bytes has one text). The empty text gives the empty set.
ByteSet Base64Decode(std::string_view text);

}  // namespace sorvanel

#endif  // SORVANEL_ENCODING_BASE64_H_
