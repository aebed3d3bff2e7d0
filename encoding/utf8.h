// UTF-8 read and written character by character, for the code that works on Unicode
// characters rather than bytes: the recognition engine's texts, the service's JSON.
// (Conversion between whole texts in UTF-8 and code page 936 is charset.h's.)
//
// Strict UTF-8 (RFC 3629): overlong forms, surrogates and values past U+10FFFF are not
// characters. Pure functions; safe on any thread.
#ifndef SORVANEL_ENCODING_UTF8_H_
#define SORVANEL_ENCODING_UTF8_H_

#include <cstddef>
#include <string>
#include <string_view>

namespace sorvanel {

// What stands in for bytes that are no character.
inline constexpr char32_t kReplacementCharacter = 0xFFFD;

// The length in bytes (1 to 4) of the valid UTF-8 sequence at the start of `text`.
// Neutral result: 0 when the bytes there are no valid sequence or `text` is empty.
std::size_t Utf8SequenceLength(std::string_view text);

// The character at the start of `text`; *length, when not null, receives the bytes
// it took. Neutral result: kReplacementCharacter with a length of 1 for a byte that
// starts no valid sequence; 0 with a length of 0 for the empty text.
char32_t DecodeUtf8(std::string_view text, std::size_t* length = nullptr);

// Every character of `text`, a byte that starts no valid sequence read as
// kReplacementCharacter.
std::u32string Utf8ToCodePoints(std::string_view text);

// Appends the UTF-8 bytes of `c`. REQUIRES: c is a character (at most U+10FFFF and no
// surrogate); anything else appends kReplacementCharacter.
void AppendUtf8(char32_t c, std::string& out);

}  // namespace sorvanel

#endif  // SORVANEL_ENCODING_UTF8_H_
