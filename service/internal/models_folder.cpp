#include "service/internal/models_folder.h"

#include <filesystem>
#include <system_error>

#include "engine/model_paths.h"

namespace sorvanel::service {

std::string DefaultModelsFolder() {
  // SORVANEL_INSTALLED_MODELS_FROM_BINDIR: the models' install folder relative to the
  // programs' (service/CMakeLists.txt), e.g. "../share/sorvanel/models".
  std::error_code code;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", code);
  if (!code) {
    const std::filesystem::path installed =
        (program.parent_path() / SORVANEL_INSTALLED_MODELS_FROM_BINDIR).lexically_normal();
    if (std::filesystem::is_directory(installed, code)) return installed.string();
  }
  return engine::kBuildModelsDir;
}

}  // namespace sorvanel::service
