// INTERNAL to service/
// Which key pairs the service accepts, by where it listens. The demo pair is in every
// copy of the source, so it only lets in what can reach a loopback address:
//   - with --keys-file: the file's pairs alone (the file must be private);
//   - without, listening on loopback: the demo pair alone;
//   - without, listening on any other address: nothing; the start is refused.
//
// Safe on any thread.
#ifndef SORVANEL_SERVICE_INTERNAL_KEY_POLICY_H_
#define SORVANEL_SERVICE_INTERNAL_KEY_POLICY_H_

#include <optional>
#include <string>

#include "service/accepted_keys.h"
#include "service/service_options.h"

namespace sorvanel::service {

// Whether every address `host` stands for is a loopback one (127.0.0.0/8, ::1).
// Neutral result: std::nullopt when the name does not resolve.
std::optional<bool> IsLoopbackHost(const std::string& host);

// The accepted keys for `options`. Neutral result: std::nullopt, with a one-line
// message in *error: a keys file that is not private or cannot be read, or no keys
// file for an address other machines reach.
[[nodiscard]] std::optional<AcceptedKeys> ChooseAcceptedKeys(const ServiceOptions& options,
                                                             std::string* error);

}  // namespace sorvanel::service

#endif  // SORVANEL_SERVICE_INTERNAL_KEY_POLICY_H_
