/*
 * Checks Base64Encode and Base64Decode against fixed tables, against OpenSSL's EVP_EncodeBlock on
 * random input, and against each other in round trips. The internal portable and AVX2 encoders are
 * also compared directly, and that test is skipped on a CPU without AVX2. Decoding gives the empty
 * result for any malformed text, so the decode table writes a rejection as an empty expected
 * value.
 */
#include "encoding/base64.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <random>
#include <string>

#include "encoding/base64_internal.h"

namespace sorvanel {
namespace {

// EVP_EncodeBlock writes a closing NUL after its output, hence the extra byte. The length it
// returns leaves the NUL out, so the resize drops it: 3 bytes fill 4 characters plus the NUL, and
// the string is cut back to 4.
std::string OpenSslBase64(const std::string& bytes) {
  std::string out(base64_internal::EncodedLength(bytes.size()) + 1, '\0');
  const int length = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                     reinterpret_cast<const unsigned char*>(bytes.data()),
                                     static_cast<int>(bytes.size()));
  out.resize(static_cast<std::size_t>(length));
  return out;
}

std::string RandomBytes(std::size_t size, std::mt19937& random) {
  std::string bytes(size, '\0');
  // The cast keeps only the low byte of each 32-bit draw, so any value from 0 to 255 can occur,
  // high bytes included.
  for (char& b : bytes) b = static_cast<char>(random());
  return bytes;
}

TEST(Base64EncodeTest, Table) {
  struct Case {
    const char* name;
    std::string bytes;
    std::string expected;
  };
  const Case cases[] = {
      {"empty", "", ""},
      {"one byte", "M", "TQ=="},
      {"two bytes", "Ma", "TWE="},
      {"three bytes", "Man", "TWFu"},
      {"a zero byte", std::string(1, '\0'), "AA=="},
      {"zeros inside", std::string("a\0b", 3), "YQBi"},
      {"high bytes", "\xFF\xFE\x80", "//6A"},
      {"RFC 4648", "foobar", "Zm9vYmFy"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Base64Encode(ByteSet(c.bytes)), Text(c.expected)) << c.name;
  }
}

TEST(Base64EncodeTest, OneUnbrokenLineOfTheRightLength) {
  std::mt19937 random(7);
  // 57 bytes encode to exactly 76 characters, a common Base64 line length, and 58 go past it. The
  // no-line-break check therefore shows that no break is inserted at either point.
  for (std::size_t size : {57u, 58u, 100000u}) {
    const Text encoded = Base64Encode(ByteSet(RandomBytes(size, random)));
    // Worked example: 58 bytes give (58 + 2) / 3 * 4 = 80 characters, with the last group padded.
    EXPECT_EQ(encoded.size(), (size + 2) / 3 * 4);
    EXPECT_EQ(encoded.str().find_first_of("\r\n"), std::string::npos);
    if (size % 3 == 0) {
      EXPECT_EQ(encoded.str().find('='), std::string::npos);
    }
  }
}

TEST(Base64EncodeTest, MatchesOpenSslOnRandomInput) {
  std::mt19937 random(42);
  for (int round = 0; round < 200; ++round) {
    const std::string bytes = RandomBytes(random() % 5000, random);
    ASSERT_EQ(Base64Encode(ByteSet(bytes)).str(), OpenSslBase64(bytes)) << bytes.size();
  }
}

TEST(Base64EncodeTest, PortableAndAvx2PathsAgree) {
  if (!base64_internal::HasAvx2()) GTEST_SKIP() << "no AVX2 on this CPU";
  std::mt19937 random(1);
  auto encode = [](auto encoder, const std::string& bytes) {
    std::string out(base64_internal::EncodedLength(bytes.size()), '\0');
    encoder(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), out.data());
    return out;
  };
  // Every size up to 300 reaches each remainder after whole three-byte groups, and many lengths on
  // both sides of any fixed block width.
  for (std::size_t size = 0; size <= 300; ++size) {
    const std::string bytes = RandomBytes(size, random);
    ASSERT_EQ(encode(base64_internal::EncodeAvx2, bytes),
              encode(base64_internal::EncodePortable, bytes))
        << size;
  }
  for (int round = 0; round < 50; ++round) {
    const std::string bytes = RandomBytes(random() % 100000, random);
    ASSERT_EQ(encode(base64_internal::EncodeAvx2, bytes), OpenSslBase64(bytes));
  }
}

// Decoding skips blanks and line breaks and accepts text without its padding. It rejects unused
// bits that are set: "TR" is 010011 010001, whose first 8 bits make 'M' but whose last 4 bits,
// 0001, are not zero, while "TQ" leaves 0000.
TEST(Base64DecodeTest, Table) {
  struct Case {
    const char* name;
    std::string text;
    std::string expected;  // empty: the neutral result
  };
  const Case cases[] = {
      {"empty", "", ""},
      {"one byte", "TQ==", "M"},
      {"two bytes", "TWE=", "Ma"},
      {"three bytes", "TWFu", "Man"},
      {"RFC 4648", "Zm9vYmFy", "foobar"},
      {"high bytes, + and /", "//6A+w==", std::string("\xFF\xFE\x80\xFB")},
      {"zero bytes", "YQBi", std::string("a\0b", 3)},
      {"padding left out, one byte", "TQ", "M"},
      {"padding left out, two bytes", "TWE", "Ma"},
      {"line breaks and blanks skipped", "Zm9v\r\nYm\tFy \n", "foobar"},
      {"blanks after the padding", "TQ== \r\n", "M"},
      {"a character outside the alphabet", "Zm9v-mFy", ""},
      {"URL-safe alphabet is not ours", "__6A", ""},
      {"a percent escape left in", "TWE%3D", ""},
      {"a lone last character", "Zm9vY", ""},
      {"padding alone", "====", ""},
      {"too much padding", "TQ===", ""},
      {"padding too early", "T===", ""},
      {"data after padding", "TQ==TQ==", ""},
      {"padding that does not end the group", "TWE=A", ""},
      {"unused bits set (one byte)", "TR==", ""},
      {"unused bits set (two bytes)", "TWF=", ""},
      {"a zero byte in the text", std::string("TW\0u", 4), ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Base64Decode(c.text), ByteSet(c.expected)) << c.name;
  }
}

TEST(Base64DecodeTest, RoundTripsRandomBytes) {
  std::mt19937 random(3);
  for (int round = 0; round < 200; ++round) {
    const std::string bytes = RandomBytes(random() % 5000, random);
    // The encoded text is decoded through view(), so any bytes encoding produces must be accepted
    // back unchanged.
    ASSERT_EQ(Base64Decode(Base64Encode(ByteSet(bytes)).view()), ByteSet(bytes)) << bytes.size();
  }
}

}  // namespace
}  // namespace sorvanel
