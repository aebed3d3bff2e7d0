#include "encoding/utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace sorvanel {
namespace {

TEST(Utf8Test, SequencesAtTheStartOfAText) {
  struct Case {
    const char* name;
    std::string bytes;
    std::size_t length;  // 0: no valid sequence
    char32_t decoded;    // what DecodeUtf8 gives
  };
  const Case cases[] = {
      {"empty", "", 0, 0},
      {"ASCII", "A!", 1, U'A'},
      {"two bytes", "\xC3\xA7x", 2, U'ç'},
      {"three bytes", "\xE4\xB8\xAD", 3, U'中'},
      {"four bytes", "\xF0\x9F\x98\x80", 4, 0x1F600},
      {"highest character", "\xF4\x8F\xBF\xBF", 4, 0x10FFFF},
      {"overlong two bytes", "\xC0\x80", 0, kReplacementCharacter},
      {"overlong three bytes", "\xE0\x80\x80", 0, kReplacementCharacter},
      {"overlong four bytes", "\xF0\x80\x80\x80", 0, kReplacementCharacter},
      {"surrogate", "\xED\xA0\x80", 0, kReplacementCharacter},
      {"past U+10FFFF", "\xF4\x90\x80\x80", 0, kReplacementCharacter},
      {"continuation byte alone", "\x80", 0, kReplacementCharacter},
      {"truncated", "\xE4\xB8", 0, kReplacementCharacter},
      {"broken continuation", "\xE4\x41\xAD", 0, kReplacementCharacter},
      {"lead byte FF", "\xFF", 0, kReplacementCharacter},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Utf8SequenceLength(c.bytes), c.length);
    std::size_t taken = 99;
    EXPECT_EQ(DecodeUtf8(c.bytes, &taken), c.decoded);
    // A bad byte is stepped over alone, so that what follows it is still read.
    EXPECT_EQ(taken, c.bytes.empty() ? 0 : c.length == 0 ? 1 : c.length);
  }
}

TEST(Utf8Test, WholeTextsAndRoundTrips) {
  EXPECT_EQ(Utf8ToCodePoints("a\xE4\xB8\xAD\xFF"
                             "b"),
            std::u32string(U"a中\uFFFDb"));
  EXPECT_EQ(Utf8ToCodePoints(""), std::u32string());
  // Each length's first and last character, written and read back.
  for (char32_t c :
       {0x0u, 0x7Fu, 0x80u, 0x7FFu, 0x800u, 0xD7FFu, 0xE000u, 0xFFFFu, 0x10000u, 0x10FFFFu}) {
    std::string bytes;
    AppendUtf8(c, bytes);
    EXPECT_EQ(Utf8ToCodePoints(bytes), std::u32string(1, c)) << std::hex << static_cast<unsigned>(c);
  }
  // What is no character is written as the replacement character.
  for (char32_t c : {0xD800u, 0xDFFFu, 0x110000u}) {
    std::string bytes;
    AppendUtf8(c, bytes);
    EXPECT_EQ(bytes, "\xEF\xBF\xBD") << std::hex << static_cast<unsigned>(c);
  }
}

}  // namespace
}  // namespace sorvanel
