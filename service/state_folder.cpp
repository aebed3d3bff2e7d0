/*
 * Creates and reads what the service keeps in its state folder: the folder itself, files replaced
 * whole through a temporary file and a rename, an exclusive lock between processes on state.lock,
 * and the token secret. LoadOrMakeTokenSecret reuses an existing secret file through
 * ReadTokenSecretFile, which enforces kMinTokenSecretBytes. Otherwise it makes kTokenSecretBytes
 * random bytes and writes them with WriteFileAtomically at mode 0600. The lock is meant to be held
 * around that check-then-create, so that two processes do not both make a secret.
 */
#include "service/state_folder.h"

#include <fcntl.h>
#include <openssl/rand.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

#include "service/access_tokens.h"

namespace sorvanel::service {
namespace {

std::string Reason() { return std::strerror(errno); }

// The whole file at `path`; std::nullopt when it cannot be read. Secrets are small:
// reading stops past 64 KB, which no secret file of ours reaches.
std::optional<std::string> ReadSmallFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return std::nullopt;
  std::string content;
  char buffer[4096];
  // The loop also runs for a final partial block: read fails at end of file, but gcount still
  // reports the bytes it got.
  while (file.read(buffer, sizeof buffer) || file.gcount() > 0) {
    content.append(buffer, static_cast<std::size_t>(file.gcount()));
    // More than 65536 bytes counts as unreadable, so a wrong path to a large file is refused
    // rather than loaded.
    if (content.size() > 65536) return std::nullopt;
  }
  if (file.bad()) return std::nullopt;
  return content;
}

}  // namespace

bool EnsureStateFolder(const std::string& folder, std::string* error) {
  std::error_code code;
  const std::filesystem::path path(folder);
  // Errors here are left in `code` and not reported; a missing parent shows up as the mkdir
  // failure just below.
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), code);
  // EEXIST is accepted so that an existing folder is reused; its mode is then left as it is.
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
    *error = "cannot make the state folder " + folder + ": " + Reason();
    return false;
  }
  if (!std::filesystem::is_directory(path, code)) {
    *error = "the state folder " + folder + " is not a folder";
    return false;
  }
  return true;
}

bool WriteFileAtomically(const std::string& path, std::string_view content, unsigned mode,
                         std::string* error) {
  std::random_device random;
  // The process id and a random number keep two writers, in one process or two, from sharing a
  // temporary name; O_EXCL makes a clash fail instead of sharing a file.
  const std::string temporary =
      path + ".new-" + std::to_string(::getpid()) + "-" + std::to_string(random());
  const int fd =
      ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, static_cast<mode_t>(mode));
  if (fd < 0) {
    *error = "cannot write " + temporary + ": " + Reason();
    return false;
  }
  // The mode is set again because the process's umask may have narrowed or widened it.
  bool ok = ::fchmod(fd, static_cast<mode_t>(mode)) == 0;
  std::size_t written = 0;
  while (ok && written < content.size()) {
    const ssize_t n = ::write(fd, content.data() + written, content.size() - written);
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0;
    if (ok) written += static_cast<std::size_t>(n);
  }
  ok = ok && ::fsync(fd) == 0;
  // errno is saved before close, which may change it.
  const std::string reason = ok ? std::string() : Reason();
  ::close(fd);
  if (ok && ::rename(temporary.c_str(), path.c_str()) != 0) {
    *error = "cannot write " + path + ": " + Reason();
    ::unlink(temporary.c_str());
    return false;
  }
  // Every failure removes the temporary, so it is not left beside `path`.
  if (!ok) {
    *error = "cannot write " + temporary + ": " + reason;
    ::unlink(temporary.c_str());
  }
  return ok;
}

StateFolderLock::StateFolderLock(const std::string& folder) {
  const std::string path = folder + "/state.lock";
  fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd_ < 0) return;
  // flock blocks until the other holder releases the lock; an interrupted wait is retried, and any
  // other failure leaves the object without the lock (ok() false).
  while (::flock(fd_, LOCK_EX) != 0) {
    if (errno != EINTR) {
      ::close(fd_);
      fd_ = -1;
      return;
    }
  }
}

StateFolderLock::~StateFolderLock() {
  if (fd_ >= 0) ::close(fd_);  // closing releases the lock
}

std::optional<std::string> LoadOrMakeTokenSecret(const std::string& folder, std::string* error) {
  const std::string path = folder + "/" + kTokenSecretFileName;
  std::error_code code;
  if (std::filesystem::exists(path, code)) return ReadTokenSecretFile(path, error);
  std::string secret(kTokenSecretBytes, '\0');
  if (RAND_bytes(reinterpret_cast<unsigned char*>(secret.data()),
                 static_cast<int>(secret.size())) != 1) {
    *error = "cannot make a token secret: no random bytes";
    return std::nullopt;
  }
  if (!WriteFileAtomically(path, secret, 0600, error)) return std::nullopt;
  return secret;
}

std::optional<std::string> ReadTokenSecretFile(const std::string& path, std::string* error) {
  std::optional<std::string> secret = ReadSmallFile(path);
  if (!secret) {
    *error = "cannot read the token secret file " + path;
    return std::nullopt;
  }
  if (secret->size() < kMinTokenSecretBytes) {
    *error = "the token secret file " + path + " holds fewer than " +
             std::to_string(kMinTokenSecretBytes) + " bytes";
    return std::nullopt;
  }
  return secret;
}

}  // namespace sorvanel::service
