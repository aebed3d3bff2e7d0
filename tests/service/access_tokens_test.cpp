/*
 * Tests AccessTokens, which issues and verifies tokens against a time passed in, and AcceptedKeys,
 * which holds key and secret pairs read from a file or the demo pair. The token tests check the
 * expiry boundary, that any instance with the same secret verifies a token, and a table of forged
 * or malformed tokens that must each be refused with no key. The keys test writes a temporary
 * file, checks matching, then the file's permissions and bad lines, and finally a missing file.
 */
#include "service/access_tokens.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>

#include "service/accepted_keys.h"

namespace sorvanel::service {
namespace {

using std::chrono::hours;
using std::chrono::seconds;
using std::chrono::system_clock;

// Two secrets of the same length, so a token issued under one must fail under the other.
const std::string kSecret = "0123456789abcdef0123456789abcdef";
const std::string kOtherSecret = "fedcba9876543210fedcba9876543210";

// The token with character `at` (counted from the end when negative) replaced.
std::string Changed(std::string token, int at, char replacement) {
  // A negative `at` counts back from the end, so -1 is the last character.
  const std::size_t index =
      at >= 0 ? static_cast<std::size_t>(at) : token.size() - static_cast<std::size_t>(-at);
  // If the character already equals `replacement`, the next character code is used instead, so '0'
  // becomes '1'. The token therefore always changes.
  token[index] = token[index] == replacement ? static_cast<char>(replacement + 1) : replacement;
  return token;
}

TEST(AccessTokensTest, IssuedTokenVerifiesUntilItsExpiry) {
  const AccessTokens tokens(kSecret);
  const auto now = system_clock::now();
  const std::string token = tokens.Issue("MyApiKey", now);
  ASSERT_FALSE(token.empty());
  // Only lowercase hex digits, 's', 'v' and dots may appear, as in
  // "sv1.<key>.<expiry>.<signature>".
  EXPECT_EQ(token.find_first_not_of("0123456789abcdefsv."), std::string::npos) << token;

  struct Case {
    const char* name;
    system_clock::time_point at;
    TokenVerdict expected;
  };
  // A token expires exactly at issue time plus kTokenLifetime, not a second later.
  const Case cases[] = {
      {"at once", now, TokenVerdict::kValid},
      {"a second before expiry", now + kTokenLifetime - seconds(1), TokenVerdict::kValid},
      {"at expiry", now + kTokenLifetime, TokenVerdict::kExpired},
      {"a second after expiry", now + kTokenLifetime + seconds(1), TokenVerdict::kExpired},
      {"a year later", now + hours(24 * 365), TokenVerdict::kExpired},
  };
  for (const Case& c : cases) {
    const TokenCheck check = tokens.Verify(token, c.at);
    EXPECT_EQ(check.verdict, c.expected) << c.name;
    // The key is expected even in the kExpired cases, not only for valid tokens.
    EXPECT_EQ(check.apiKey, "MyApiKey") << c.name;
  }
}

// Separate instances are used, so verifying can depend only on the secret and not on anything the
// issuing instance kept.
TEST(AccessTokensTest, AnyInstanceWithTheSameSecretAccepts) {
  const auto now = system_clock::now();
  const std::string token = AccessTokens(kSecret).Issue("k", now);
  EXPECT_EQ(AccessTokens(kSecret).Verify(token, now).verdict, TokenVerdict::kValid);
  EXPECT_EQ(AccessTokens(kOtherSecret).Verify(token, now).verdict, TokenVerdict::kInvalid);
}

TEST(AccessTokensTest, ForgedAndMalformedTokens) {
  const AccessTokens tokens(kSecret);
  const auto now = system_clock::now();
  const std::string token = tokens.Issue("Key1", now);
  const std::string other = AccessTokens(kOtherSecret).Issue("Key1", now);
  // For "sv1.K.E.M", macDot is the last dot and expiryDot the one before it. Starting the search
  // at macDot - 1 skips the last dot itself. This gives payload "sv1.K.E" and mac "M".
  const std::size_t macDot = token.rfind('.');
  const std::size_t expiryDot = token.rfind('.', macDot - 1);
  const std::string payload = token.substr(0, macDot);
  const std::string mac = token.substr(macDot + 1);
  // A longer life signed with a guessed (wrong) secret.
  const std::string laterExpiry = token.substr(0, expiryDot + 1) + "9999999999" + "." + mac;

  struct Case {
    const char* name;
    std::string token;
  };
  // The upper-case case requires signatures to compare case-sensitively. The length case appends
  // kMaxTokenLength characters so the bound is surely passed.
  const Case cases[] = {
      {"empty", ""},
      {"prefix only", "sv1."},
      {"another version", "sv2." + token.substr(4)},
      {"last signature digit changed", Changed(token, -1, '0')},
      {"first signature digit changed", Changed(token, static_cast<int>(macDot + 1), '0')},
      {"signature in upper case", payload + "." +
                                      [&] {
                                        std::string upper = mac;
                                        for (char& c : upper)
                                          c = static_cast<char>(
                                              std::toupper(static_cast<unsigned char>(c)));
                                        return upper;
                                      }()},
      {"signature cut short", token.substr(0, token.size() - 2)},
      {"signature missing", payload + "."},
      {"key changed", Changed(token, 4, 'f')},
      {"expiry changed", laterExpiry},
      {"signed with another secret", other},
      {"two parts only", "sv1." + mac},
      {"odd key hex", "sv1.abc.1." + mac},
      {"negative expiry", "sv1.4b.-1." + mac},
      {"expiry not a number", "sv1.4b.1x." + mac},
      {"over the length bound", token + std::string(kMaxTokenLength, 'a')},
      {"another service's form",
       "24.0123456789abcdef0123456789abcdef.2592000.1700000000.123456-7654321"},
  };
  // Unlike an expired token, an invalid one must give back no key at all.
  for (const Case& c : cases) {
    const TokenCheck check = tokens.Verify(c.token, now);
    EXPECT_EQ(check.verdict, TokenVerdict::kInvalid) << c.name << ": " << c.token;
    EXPECT_TRUE(check.apiKey.empty()) << c.name;
  }
}

TEST(AcceptedKeysTest, DemoPairOrKeysFile) {
  // mkstemp replaces the XXXXXX and creates the file with mode 0600.
  char path[] = "/tmp/sorvanel-keys-XXXXXX";
  const int fd = ::mkstemp(path);
  ASSERT_GE(fd, 0);
  ::close(fd);
  // The content holds a comment, a blank line, a pair with leading blanks and a trailing CR, and a
  // tab-separated pair. Only the two pairs may be taken.
  std::ofstream(path) << "# comment\n\n  alice   s3cret \r\nbob\tbobsecret\n";
  AcceptedKeys keys;
  std::string error;
  ASSERT_TRUE(keys.AddFile(path, &error)) << error;

  struct Case {
    const char* name;
    const char* key;
    const char* secret;
    bool matches;
  };
  // The demo pair is absent here because only the file was added. AddDemoPair alone brings it in.
  const Case cases[] = {
      {"demo pair: only without a keys file", kDemoApiKey, kDemoSecretKey, false},
      {"file pair with blanks and CR", "alice", "s3cret", true},
      {"file pair with a tab", "bob", "bobsecret", true},
      {"secrets are not shared", "alice", "bobsecret", false},
      {"a prefix of the secret", "alice", "s3cre", false},
      {"unknown key", "carol", "s3cret", false},
      {"empty", "", "", false},
  };
  for (const Case& c : cases) EXPECT_EQ(keys.Matches(c.key, c.secret), c.matches) << c.name;
  EXPECT_TRUE(keys.Knows("alice"));
  EXPECT_FALSE(keys.Knows("carol"));
  AcceptedKeys demo;
  demo.AddDemoPair();
  EXPECT_TRUE(demo.Matches(kDemoApiKey, kDemoSecretKey));
  EXPECT_FALSE(demo.Matches(kDemoApiKey, "SorvanelLocalSecretKey0000000002"));
  EXPECT_FALSE(AcceptedKeys().Knows(kDemoApiKey));

  // A keys file that other users may read, or its group change, is refused; one its
  // group may read is not.
  for (const auto& [mode, accepted] :
       {std::pair{0644, false}, {0604, false}, {0620, false}, {0640, true}, {0400, true}}) {
    ::chmod(path, static_cast<mode_t>(mode));
    // On failure std::oct prints the mode as 644 rather than 420. Each refusal's message must name
    // chmod 600.
    EXPECT_EQ(AcceptedKeys().AddFile(path, &error), accepted) << std::oct << mode;
    if (!accepted) {
      EXPECT_NE(error.find("chmod 600"), std::string::npos) << error;
    }
  }
  ::chmod(path, 0600);

  // std::ofstream truncates by default, so each write leaves only its own lines. A third field on
  // a line is refused, and the error names that line.
  std::ofstream(path) << "alice s3cret extra\n";
  EXPECT_FALSE(AcceptedKeys().AddFile(path, &error));
  EXPECT_NE(error.find("line 1"), std::string::npos) << error;
  // A key given twice is refused, and the error names the second occurrence's line.
  std::ofstream(path) << "dave d\ndave e\n";
  EXPECT_FALSE(AcceptedKeys().AddFile(path, &error));
  EXPECT_NE(error.find("line 2"), std::string::npos) << error;
  ::unlink(path);
  // Once the file is removed, adding it must fail.
  EXPECT_FALSE(AcceptedKeys().AddFile(path, &error));
}

}  // namespace
}  // namespace sorvanel::service
