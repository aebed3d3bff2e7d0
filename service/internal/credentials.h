// INTERNAL to service/
// What the service needs of secrets at its start: the secret that signs its tokens and
// the certificate and key it presents, each given by an option or kept in the state
// folder and made there at the first start.
//
// Safe on any thread; processes starting at once on one folder are serialised by the
// folder's lock.
#ifndef SORVANEL_SERVICE_INTERNAL_CREDENTIALS_H_
#define SORVANEL_SERVICE_INTERNAL_CREDENTIALS_H_

#include <optional>
#include <string>

#include "service/service_options.h"

namespace sorvanel::service {

struct Credentials {
  std::string tokenSecret;
  std::string certFile;
  std::string keyFile;
};

// The token secret (--token-secret-file, else the folder's, made when missing) and the
// certificate (--cert and --key, else the folder's, made when missing).
// Neutral result: std::nullopt, with a one-line message in *error (no state folder, a
// file that cannot be read or made, a token secret open to other users).
[[nodiscard]] std::optional<Credentials> PrepareCredentials(const ServiceOptions& options,
                                                            std::string* error);

}  // namespace sorvanel::service

#endif  // SORVANEL_SERVICE_INTERNAL_CREDENTIALS_H_
