// INTERNAL to engine/: which characters belong to the scripts written without spaces
// between words (Chinese, Japanese, Korean), for word spaces and for joining the
// pieces of a line.
//
// Pure functions; safe on any thread.
#ifndef SORVANEL_ENGINE_INTERNAL_SCRIPT_H_
#define SORVANEL_ENGINE_INTERNAL_SCRIPT_H_

namespace sorvanel::engine {

// True for the characters of the Chinese, Japanese and Korean scripts and their
// full-width punctuation, which are written without spaces between them.
constexpr bool IsCjk(char32_t c) {
  return (c >= 0x2E80 && c <= 0x9FFF) ||  // radicals, CJK punctuation, kana, ideographs
         (c >= 0xAC00 && c <= 0xD7AF) ||  // Hangul syllables
         (c >= 0xF900 && c <= 0xFAFF) ||  // compatibility ideographs
         (c >= 0xFE30 && c <= 0xFE4F) ||  // vertical and compatibility forms
         (c >= 0xFF00 && c <= 0xFFEF) ||  // full-width forms and punctuation
         (c >= 0x20000 && c <= 0x3FFFF);  // ideographs beyond the basic plane
}

}  // namespace sorvanel::engine

#endif  // SORVANEL_ENGINE_INTERNAL_SCRIPT_H_
