/*
 * Gathers the token secret and the certificate pair, taking each from the options first. The state
 * folder is looked at only when one of them is still missing.
 */
#include "service/internal/credentials.h"

#include <filesystem>

#include "service/internal/private_file.h"
#include "service/internal/self_signed_certificate.h"
#include "service/state_folder.h"

namespace sorvanel::service {

std::optional<Credentials> PrepareCredentials(const ServiceOptions& options, std::string* error) {
  Credentials credentials{std::string(), options.certFile, options.keyFile};
  if (!options.tokenSecretFile.empty()) {
    if (!CheckPrivateFile(options.tokenSecretFile, "the token secret file", error)) {
      return std::nullopt;
    }
    std::optional<std::string> secret = ReadTokenSecretFile(options.tokenSecretFile, error);
    if (!secret) return std::nullopt;
    credentials.tokenSecret = std::move(*secret);
  }
  // When both come from the options, the state folder is never touched, so it need not exist or be
  // writable.
  if (!credentials.tokenSecret.empty() && !credentials.certFile.empty()) return credentials;

  const std::string folder = options.stateDir.empty() ? DefaultStateFolder() : options.stateDir;
  if (folder.empty()) {
    *error = "no state folder: set HOME or XDG_STATE_HOME, or give --state-dir";
    return std::nullopt;
  }
  if (!EnsureStateFolder(folder, error)) return std::nullopt;
  // The lock lasts until the function returns, so a second start on the same folder cannot make
  // its own secret or certificate beside this one's.
  const StateFolderLock lock(folder);
  if (credentials.tokenSecret.empty()) {
    if (!CheckPrivateFile(folder + "/" + kTokenSecretFileName, "the token secret file", error)) {
      return std::nullopt;
    }
    std::optional<std::string> secret = LoadOrMakeTokenSecret(folder, error);
    if (!secret) return std::nullopt;
    credentials.tokenSecret = std::move(*secret);
  }
  if (credentials.certFile.empty()) {
    credentials.certFile = folder + "/" + kCertificateFileName;
    credentials.keyFile = folder + "/" + kKeyFileName;
    std::error_code code;
    // Both calls share one error code that is never read. An exists call that fails counts as a
    // missing file, and either file missing makes a new pair.
    const bool both = std::filesystem::exists(credentials.certFile, code) &&
                      std::filesystem::exists(credentials.keyFile, code);
    if (!both && !MakeSelfSignedCertificate(credentials.certFile, credentials.keyFile, error)) {
      return std::nullopt;
    }
  }
  return credentials;
}

}  // namespace sorvanel::service
