/*
 * Builds the state folder path from environment variables, tried in order.
 */
#include "encoding/state_folder_path.h"

#include <cstdlib>

namespace sorvanel {

std::string DefaultStateFolder() {
  const char* xdg = std::getenv("XDG_STATE_HOME");
  // An empty or relative XDG_STATE_HOME fails the leading '/' test and falls through to HOME.
  if (xdg != nullptr && xdg[0] == '/') return std::string(xdg) + "/sorvanel";
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] != '\0') return std::string(home) + "/.local/state/sorvanel";
  return std::string();
}

}  // namespace sorvanel
