// INTERNAL to service/
// The check that a file holding secrets (the keys file, the token secret) is private:
// another user of the machine who can read it can act as any client, or forge tokens.
//
// Safe on any thread.
#ifndef SORVANEL_SERVICE_INTERNAL_PRIVATE_FILE_H_
#define SORVANEL_SERVICE_INTERNAL_PRIVATE_FILE_H_

#include <string>

namespace sorvanel::service {

// Whether the file at `path` is neither readable nor writable by users outside its
// owner and group, nor writable by its group (0600, 0400 and 0640 pass; 0644 and 0660
// do not). `what` names the file in the message ("the keys file").
// Neutral result: false, with a one-line message that says how to fix it in *error. A
// file that cannot be looked at passes: reading it then says why.
[[nodiscard]] bool CheckPrivateFile(const std::string& path, const std::string& what,
                                    std::string* error);

}  // namespace sorvanel::service

#endif  // SORVANEL_SERVICE_INTERNAL_PRIVATE_FILE_H_
