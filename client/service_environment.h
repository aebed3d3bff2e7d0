// The run-time environment's say over where the service is and which keys it is
// shown, read in one place so that the window and the command line honour the same
// variables:
//   SORVANEL_SERVICE_HOST     host and optional port, e.g. 127.0.0.1:8443
//   SORVANEL_SERVICE_CA_FILE  a PEM file of certificate authorities trusted besides the
//                             system's
//   SORVANEL_API_KEY          the API key presented for an access token
//   SORVANEL_SECRET_KEY       the secret key presented with it
// A variable that is unset or empty counts as not set: the build's setting stays. A
// front end's own settings (the command line's --host and --ca-file) are applied after
// these and win over them. Keys are taken from the environment only, never from a
// command line, where every user of the machine could read them.
//
// Thread safety: reads the environment; call before starting threads that change it.
// Neutral result: the build's settings, when the environment sets none.
#ifndef SORVANEL_CLIENT_SERVICE_ENVIRONMENT_H_
#define SORVANEL_CLIENT_SERVICE_ENVIRONMENT_H_

#include "client/service_config.h"
#include "encoding/text.h"

namespace sorvanel {

struct ServiceKeyPair {
  Text apiKey;     // code page 936 (keys are ASCII letters and digits)
  Text secretKey;  // code page 936
};

// `config` with the host and CA file that the environment sets put in place of its
// own. The host is converted from the environment's UTF-8 to code page 936.
[[nodiscard]] ServiceConfig WithServiceEnvironment(ServiceConfig config);

// The key pair in force: each key from the environment, falling back to the build's
// (client/service_keys.h).
[[nodiscard]] ServiceKeyPair ServiceKeysFromEnvironment();

}  // namespace sorvanel

#endif  // SORVANEL_CLIENT_SERVICE_ENVIRONMENT_H_
