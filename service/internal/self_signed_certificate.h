// INTERNAL to service/
// The certificate that the service presents when none is given: a self-signed ECDSA
// (P-256) certificate for localhost, 127.0.0.1 and ::1, made once and kept in the state
// folder, which a client on the same machine trusts by naming its cert.pem as CA file.
//
// Safe on any thread (each call makes its own objects).
#ifndef SORVANEL_SERVICE_INTERNAL_SELF_SIGNED_CERTIFICATE_H_
#define SORVANEL_SERVICE_INTERNAL_SELF_SIGNED_CERTIFICATE_H_

#include <string>

namespace sorvanel::service {

// How long a made certificate is valid: ten years, since it is trusted by its own file
// and nothing renews it.
inline constexpr long kCertificateLifetimeDays = 3650;

// Makes a new P-256 key and a certificate for it, signed by itself, with subject
// alternative names DNS:localhost, IP:127.0.0.1 and IP:::1, valid from an hour ago (a
// clock a little behind) for kCertificateLifetimeDays, and writes them in PEM to
// `certFile` (mode 0644) and `keyFile` (mode 0600), each replaced whole.
// Neutral result: false, with a one-line message in *error; a file may then be left as
// it was.
[[nodiscard]] bool MakeSelfSignedCertificate(const std::string& certFile,
                                             const std::string& keyFile, std::string* error);

}  // namespace sorvanel::service

#endif  // SORVANEL_SERVICE_INTERNAL_SELF_SIGNED_CERTIFICATE_H_
