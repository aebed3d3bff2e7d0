// Which files the window takes for pictures: judged by their first bytes, the way the
// recognition service judges them, never by their names. A drag that holds no picture
// and no folder is refused before the drop, and a file that is no picture is never
// sent.
//
// The formats are those the local recognition service reads: PNG, JPEG, BMP, GIF,
// TIFF and WebP.
//
// Thread safety: pure functions and reads of the file system; safe on any thread.
// Neutral result: no picture (kUnreadable, with the reason) for what cannot be read.
#ifndef SORVANEL_APP_PICTURE_KIND_H_
#define SORVANEL_APP_PICTURE_KIND_H_

#include <QString>
#include <string_view>

namespace sorvanel {

// How many first bytes IsPictureHeader needs to judge every format.
inline constexpr std::size_t kPictureHeaderSize = 18;

// Whether `head`, the first bytes of a file (fewer when the file is shorter), begins
// a picture of one of the formats above. Pure function.
[[nodiscard]] bool IsPictureHeader(std::string_view head);

enum class FileKind {
  kPicture,     // a regular file that begins a picture
  kNotPicture,  // a file that can be read but is no picture (a text, a PDF, a pipe, ...)
  kFolder,      // a folder (after symbolic links)
  kUnreadable,  // it cannot be opened: missing, no permission, ...
};

struct FileCheck {
  FileKind kind = FileKind::kUnreadable;
  QString reason;  // for kUnreadable: the system's reason, e.g. "No such file or directory"
};

// What the path (any name) names, its first bytes read for a regular file. Never
// blocks on a pipe or a device.
[[nodiscard]] FileCheck CheckFile(const QString& path);

}  // namespace sorvanel

#endif  // SORVANEL_APP_PICTURE_KIND_H_
