// Access tokens: issued for an accepted API key, checked on every recognition request.
//
// A token is signed, not stored: "sv1." + the API key in hexadecimal + "." + its expiry
// (seconds since 1970) + "." + HMAC-SHA256 of everything before that last dot, keyed
// with the service's token secret, in hexadecimal. Any instance that holds the same
// secret accepts the token, and a restart loses none. Tokens hold only the characters
// [0-9a-z.], so the client can put them into a query unescaped.
//
// Safe on any thread: the secret is set at construction and never changes.
#ifndef SORVANEL_SERVICE_ACCESS_TOKENS_H_
#define SORVANEL_SERVICE_ACCESS_TOKENS_H_

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>

namespace sorvanel::service {

// How long a token is valid: 30 days, the remote service's "expires_in".
inline constexpr std::chrono::seconds kTokenLifetime{2592000};

// Shortest token secret accepted (128 bits); the service makes 32 random bytes.
inline constexpr std::size_t kMinTokenSecretBytes = 16;

// Longest token looked at: a valid one for a key of up to 400 characters fits.
inline constexpr std::size_t kMaxTokenLength = 1024;

enum class TokenVerdict { kValid, kInvalid, kExpired };

struct TokenCheck {
  TokenVerdict verdict = TokenVerdict::kInvalid;
  std::string apiKey;  // the key the token was issued for; empty unless kValid or kExpired
};

class AccessTokens {
 public:
  // REQUIRES: secret.size() >= kMinTokenSecretBytes.
  explicit AccessTokens(std::string secret);

  // A token for `apiKey` valid until now + kTokenLifetime. The caller has checked the
  // key. Neutral result: the empty text when signing fails (OpenSSL out of memory).
  std::string Issue(std::string_view apiKey, std::chrono::system_clock::time_point now) const;

  // What `token` is at `now`: kValid when it is well formed, signed with this secret and
  // not yet expired; kExpired when well formed and signed but at or past its expiry;
  // kInvalid otherwise (malformed, forged, signed with another secret, over
  // kMaxTokenLength). The signature is compared in constant time.
  [[nodiscard]] TokenCheck Verify(std::string_view token,
                                  std::chrono::system_clock::time_point now) const;

 private:
  std::string Sign(std::string_view payload) const;

  std::string secret_;
};

}  // namespace sorvanel::service

#endif  // SORVANEL_SERVICE_ACCESS_TOKENS_H_
