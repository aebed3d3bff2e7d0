/*
 * Holds a map from API key to secret. AddDemoPair and AddFile fill it at start-up; Matches and
 * Knows only look it up afterwards.
 */
#include "service/accepted_keys.h"

#include <openssl/crypto.h>

#include <fstream>
#include <sstream>
#include <vector>

#include "service/internal/private_file.h"

namespace sorvanel::service {

void AcceptedKeys::AddDemoPair() { secrets_.emplace(kDemoApiKey, kDemoSecretKey); }

bool AcceptedKeys::AddFile(const std::string& path, std::string* error) {
  if (!CheckPrivateFile(path, "the keys file", error)) return false;
  std::ifstream file(path);
  if (!file) {
    *error = "cannot read the keys file " + path;
    return false;
  }
  std::string line;
  // Numbers count every line read, skipped ones included, so a message names the file's own line.
  for (int number = 1; std::getline(file, line); ++number) {
    // Drops the carriage return of CRLF line ends, which would otherwise end the secret.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::istringstream words(line);
    std::vector<std::string> parts;
    for (std::string word; words >> word;) parts.push_back(word);
    // A word read by >> is never empty, so parts[0][0] exists.
    if (parts.empty() || parts[0][0] == '#') continue;
    const std::string where = "keys file " + path + " line " + std::to_string(number);
    if (parts.size() != 2) {
      *error = where + ": expected \"apikey secret\"";
      return false;
    }
    // emplace keeps an existing entry and returns false, so a repeated key is refused rather than
    // replacing the first secret. The demo pair, if added first, counts too.
    if (!secrets_.emplace(parts[0], parts[1]).second) {
      *error = where + ": the API key is listed twice";
      return false;
    }
  }
  return true;
}

bool AcceptedKeys::Matches(std::string_view apiKey, std::string_view secret) const {
  const auto found = secrets_.find(apiKey);
  if (found == secrets_.end()) return false;
  const std::string& expected = found->second;
  // Unequal lengths fail before CRYPTO_memcmp, which then reads the same count from both buffers.
  return expected.size() == secret.size() &&
         CRYPTO_memcmp(expected.data(), secret.data(), secret.size()) == 0;
}

bool AcceptedKeys::Knows(std::string_view apiKey) const { return secrets_.contains(apiKey); }

}  // namespace sorvanel::service
