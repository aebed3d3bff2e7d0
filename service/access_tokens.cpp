/*
 * Issues and checks tokens of the form sv1.<hex of API key>.<expiry in seconds since the
 * epoch>.<hex HMAC-SHA256 of all before the last dot>, keyed by the constructor's secret. Issue
 * builds the payload and appends Sign's MAC. Verify splits at the last two dots, parses each part,
 * recomputes the MAC and only then compares the expiry with now. Nothing is stored per token.
 */
#include "service/access_tokens.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <charconv>
#include <cstdint>

namespace sorvanel::service {
namespace {

constexpr std::string_view kPrefix = "sv1.";
constexpr char kHexDigits[] = "0123456789abcdef";

std::string Hex(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() * 2);
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    out.push_back(kHexDigits[byte >> 4]);
    out.push_back(kHexDigits[byte & 0xF]);
  }
  return out;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;  // upper case is not ours: one key has one token text
}

// The bytes of lower-case hexadecimal `hex`; false when it is not that.
bool Unhex(std::string_view hex, std::string& out) {
  // An odd length cannot be whole bytes: "616" is refused, "6162" gives "ab".
  if (hex.size() % 2 != 0) return false;
  out.clear();
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    const int high = HexValue(hex[i]);
    const int low = HexValue(hex[i + 1]);
    if (high < 0 || low < 0) return false;
    out.push_back(static_cast<char>(high * 16 + low));
  }
  return true;
}

std::int64_t SecondsSinceEpoch(std::chrono::system_clock::time_point time) {
  return std::chrono::duration_cast<std::chrono::seconds>(time.time_since_epoch()).count();
}

}  // namespace

AccessTokens::AccessTokens(std::string secret) : secret_(std::move(secret)) {}

std::string AccessTokens::Sign(std::string_view payload) const {
  unsigned char mac[EVP_MAX_MD_SIZE];
  unsigned int macLength = 0;
  if (HMAC(EVP_sha256(), secret_.data(), static_cast<int>(secret_.size()),
           reinterpret_cast<const unsigned char*>(payload.data()), payload.size(), mac,
           &macLength) == nullptr) {
    // An empty MAC means failure; Issue then returns no token and Verify refuses.
    return std::string();
  }
  return Hex(std::string_view(reinterpret_cast<const char*>(mac), macLength));
}

std::string AccessTokens::Issue(std::string_view apiKey,
                                std::chrono::system_clock::time_point now) const {
  std::string payload(kPrefix);
  payload += Hex(apiKey);
  payload += '.';
  // For key "ab" this gives sv1.6162.<expiry>, then a dot and 64 hex digits of SHA-256.
  payload += std::to_string(SecondsSinceEpoch(now + kTokenLifetime));
  const std::string mac = Sign(payload);
  if (mac.empty()) return std::string();
  return payload + "." + mac;
}

TokenCheck AccessTokens::Verify(std::string_view token,
                                std::chrono::system_clock::time_point now) const {
  TokenCheck check;
  if (token.size() > kMaxTokenLength || !token.starts_with(kPrefix)) return check;
  const std::size_t macDot = token.rfind('.');
  // The prefix puts a dot at index 3, so macDot - 1 cannot wrap. In "sv1.ab.5", macDot is 6, and
  // this search finds the prefix's dot at 3, which the check below refuses.
  const std::size_t expiryDot = token.rfind('.', macDot - 1);
  // Fewer than three parts after the prefix.
  if (expiryDot == std::string_view::npos || expiryDot < kPrefix.size()) return check;
  const std::string_view payload = token.substr(0, macDot);
  const std::string_view keyHex = token.substr(kPrefix.size(), expiryDot - kPrefix.size());
  const std::string_view expiryText = payload.substr(expiryDot + 1);
  const std::string_view mac = token.substr(macDot + 1);

  std::int64_t expiry = 0;
  const auto parsed =
      std::from_chars(expiryText.data(), expiryText.data() + expiryText.size(), expiry);
  std::string apiKey;
  // from_chars accepts a leading '-', hence the explicit check. The end check refuses trailing
  // text such as "5x".
  if (expiryText.empty() || parsed.ec != std::errc() ||
      parsed.ptr != expiryText.data() + expiryText.size() || expiryText[0] == '-' ||
      keyHex.empty() || !Unhex(keyHex, apiKey)) {
    return check;
  }
  const std::string expected = Sign(payload);
  // The MAC is checked before the expiry, so a token whose expiry was altered never reports
  // kExpired or kValid.
  if (expected.empty() || expected.size() != mac.size() ||
      CRYPTO_memcmp(expected.data(), mac.data(), mac.size()) != 0) {
    return check;
  }
  check.apiKey = std::move(apiKey);
  // An expiry equal to now already counts as expired.
  check.verdict = expiry > SecondsSinceEpoch(now) ? TokenVerdict::kValid : TokenVerdict::kExpired;
  return check;
}

}  // namespace sorvanel::service
