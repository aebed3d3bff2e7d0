// Where the local recognition service keeps its state (its certificate, key and token
// secret), and the name of the file in it that clients read: the one place where the
// service, which writes the folder, and the client, which trusts the certificate in
// it, agree on them. It lives in the lowest library because both sit on it and
// neither may include the other.
//
// Reads the environment; safe on any thread that does not change it at the same time.
#ifndef SORVANEL_ENCODING_STATE_FOLDER_PATH_H_
#define SORVANEL_ENCODING_STATE_FOLDER_PATH_H_

#include <string>

namespace sorvanel {

// The service's certificate (PEM), which a client trusts for the local service.
inline constexpr char kCertificateFileName[] = "cert.pem";

// $XDG_STATE_HOME/sorvanel when XDG_STATE_HOME is an absolute path (the XDG rules
// ignore a relative one), else $HOME/.local/state/sorvanel. Neutral result: "" when
// neither is set.
std::string DefaultStateFolder();

}  // namespace sorvanel

#endif  // SORVANEL_ENCODING_STATE_FOLDER_PATH_H_
