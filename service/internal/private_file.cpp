/*
 * Reads a file's permission bits and refuses a file that others can read or write, or that its
 * group can write.
 */
#include "service/internal/private_file.h"

#include <sys/stat.h>

#include <cstdio>

namespace sorvanel::service {

bool CheckPrivateFile(const std::string& path, const std::string& what, std::string* error) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) return true;
  // Group read is allowed: 0640 leaves open at 0, while 0644 keeps S_IROTH.
  const mode_t open = status.st_mode & (S_IROTH | S_IWOTH | S_IXOTH | S_IWGRP);
  if (open == 0) return true;
  char mode[8];
  std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(status.st_mode & 07777));
  *error = what + " " + path + " is open to other users (mode " + mode +
           "): make it private with chmod 600 " + path;
  return false;
}

}  // namespace sorvanel::service
