// The API key pairs that the token endpoint accepts: the build's demo pair, or those of
// a keys file (which of them, by where the service listens: internal/key_policy.h).
//
// Load once at start-up, then read from any number of threads at once (the reads
// change nothing).
#ifndef SORVANEL_SERVICE_ACCEPTED_KEYS_H_
#define SORVANEL_SERVICE_ACCEPTED_KEYS_H_

#include <map>
#include <string>
#include <string_view>

namespace sorvanel::service {

// The demo pair that the window and the command line present out of the box (the
// defaults of CMake's SORVANEL_API_KEY and SORVANEL_SECRET_KEY in client/), a constant
// of the service's own so that the service does not depend on the client.
inline constexpr char kDemoApiKey[] = "SorvanelLocalApiKey00001";
inline constexpr char kDemoSecretKey[] = "SorvanelLocalSecretKey0000000001";

class AcceptedKeys {
 public:
  // No pair at all.
  AcceptedKeys() = default;

  // Adds the demo pair.
  void AddDemoPair();

  // Adds the pairs of the file at `path`: one "apikey secret" a line, the two separated
  // by blanks or tabs; blank lines and lines starting with "#" are skipped.
  // Neutral result: false, with a one-line message naming the file (and the line) in
  // *error, when the file is open to other users (internal/private_file.h), cannot be
  // read, a line does not hold exactly two words, or an API key is listed twice; the
  // pairs before the fault stay added.
  [[nodiscard]] bool AddFile(const std::string& path, std::string* error);

  // Whether `apiKey` is accepted with `secret`. The secret is compared in constant time.
  bool Matches(std::string_view apiKey, std::string_view secret) const;

  // Whether `apiKey` is accepted at all (a token names its key, which may have been
  // taken out of the keys file since).
  bool Knows(std::string_view apiKey) const;

 private:
  std::map<std::string, std::string, std::less<>> secrets_;
};

}  // namespace sorvanel::service

#endif  // SORVANEL_SERVICE_ACCEPTED_KEYS_H_
