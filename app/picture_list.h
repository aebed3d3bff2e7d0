// What a drop, a paste of files or the window's command line gives to recognise.
//
// The paths are taken in their order. A picture is recognised; a folder gives the
// pictures directly in it (not in its subfolders), in name order (NameOrderLess), and
// its other files silently;
// a file that is no picture, or cannot be read, is listed with its kind, so that the
// window can name it.
//
// Thread safety: reads the file system; safe on any thread (the window lists on its
// worker thread). HoldsPictureOrFolder runs on the GUI thread during a drag.
// Neutral result: an empty list for no paths.
#ifndef SORVANEL_APP_PICTURE_LIST_H_
#define SORVANEL_APP_PICTURE_LIST_H_

#include <QStringList>
#include <vector>

#include "app/picture_kind.h"

namespace sorvanel {

struct ListedFile {
  enum class Kind {
    kPicture,      // to recognise
    kNotPicture,   // skipped: a file that is no picture
    kUnreadable,   // skipped: it cannot be opened (`reason` says why)
    kEmptyFolder,  // a folder with no picture directly in it
  };
  QString path;
  Kind kind = Kind::kPicture;
  QString reason;
};

// The list for `paths` (full paths), as described at the top.
[[nodiscard]] std::vector<ListedFile> ListPictures(const QStringList& paths);

// The order of names in a folder as file managers show them: letters without regard to
// case, a run of digits by its value (page2 before page10). Pure function.
[[nodiscard]] bool NameOrderLess(const QString& a, const QString& b);

// Whether any of `paths` is a picture or a folder: a drag of none of them is refused.
// Stops at the first that is.
[[nodiscard]] bool HoldsPictureOrFolder(const QStringList& paths);

}  // namespace sorvanel

#endif  // SORVANEL_APP_PICTURE_LIST_H_
