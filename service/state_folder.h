// The service's state folder: where it keeps what it makes at its first start and
// reuses afterwards (the token secret, the self-signed certificate and its key).
//
// $XDG_STATE_HOME/sorvanel/, or ~/.local/state/sorvanel/ when XDG_STATE_HOME is not
// set (the XDG base directory rules); --state-dir names another. The client trusts the
// cert.pem of the default folder when it talks to the build's default host.
//
// Every routine is safe on any thread; the lock serialises processes, not threads.
#ifndef SORVANEL_SERVICE_STATE_FOLDER_H_
#define SORVANEL_SERVICE_STATE_FOLDER_H_

#include <optional>
#include <string>
#include <string_view>

#include "encoding/state_folder_path.h"

namespace sorvanel::service {

// The names of the files in the folder (the certificate's, which clients read, is
// kCertificateFileName of encoding/state_folder_path.h).
inline constexpr char kKeyFileName[] = "key.pem";
inline constexpr char kTokenSecretFileName[] = "token-secret";

// Bytes of a token secret that the service makes.
inline constexpr std::size_t kTokenSecretBytes = 32;

// Makes the folder and its missing parents (the folder itself with mode 0700).
// Neutral result: false, with a one-line message in *error.
[[nodiscard]] bool EnsureStateFolder(const std::string& folder, std::string* error);

// Writes `content` to `path` through a file of its own in the same folder, created
// with `mode`, then renamed over `path`: a reader sees the old file or the whole new
// one, never a part. Neutral result: false, with a message in *error.
[[nodiscard]] bool WriteFileAtomically(const std::string& path, std::string_view content,
                                       unsigned mode, std::string* error);

// An exclusive lock on the folder's "state.lock", held for the life of the object, so
// that two services starting at once on one folder do not both make a secret or a
// certificate. ok() is false when the lock file cannot be opened (the lock is then not
// held, and the caller goes on: the risk is only a duplicate certificate).
class StateFolderLock {
 public:
  explicit StateFolderLock(const std::string& folder);
  ~StateFolderLock();
  StateFolderLock(const StateFolderLock&) = delete;
  StateFolderLock& operator=(const StateFolderLock&) = delete;
  bool ok() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

// The token secret of the folder: the bytes of its token-secret file, made with
// kTokenSecretBytes random bytes (mode 0600) when there is none.
// REQUIRES: the caller holds the folder's StateFolderLock.
// Neutral result: std::nullopt, with a message in *error, when the file cannot be read
// or made, or holds fewer than kMinTokenSecretBytes bytes.
[[nodiscard]] std::optional<std::string> LoadOrMakeTokenSecret(const std::string& folder,
                                                               std::string* error);

// The bytes of a token secret file named by the user (--token-secret-file), all of
// them, line break included. Neutral result: std::nullopt, with a message in *error,
// when it cannot be read or holds fewer than kMinTokenSecretBytes bytes.
[[nodiscard]] std::optional<std::string> ReadTokenSecretFile(const std::string& path,
                                                             std::string* error);

}  // namespace sorvanel::service

#endif  // SORVANEL_SERVICE_STATE_FOLDER_H_
