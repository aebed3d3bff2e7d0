/*
 * Builds the scenes of every class first, then renders each one into a PNG paired with its name,
 * class and truth, in that order. The set is all or nothing: the first picture that fails to
 * render ends the run with an empty list.
 */
#include "tests/engine/reading_set.h"

#include <utility>

namespace sorvanel::reading_test {

std::vector<SetPicture> RenderReadingSet(const std::filesystem::path& dir, std::string* error) {
  std::vector<KindScene> scenes;
  for (auto* add : {UiScenes, TableScenes, ProseScenes, PageScenes, CodeScenes}) {
    for (KindScene& scene : add(dir)) scenes.push_back(std::move(scene));
  }
  std::vector<SetPicture> pictures;
  for (const KindScene& k : scenes) {
    std::filesystem::path path = k.scene.Render();
    if (path.empty()) {
      if (error != nullptr) *error = k.scene.name() + ": the picture did not render";
      return {};
    }
    pictures.push_back({k.scene.name(), k.kind, std::move(path), k.scene.truth()});
  }
  return pictures;
}

}  // namespace sorvanel::reading_test
