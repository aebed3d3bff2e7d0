// A picture that has no file of its own (pasted image data, a captured region) as a
// PNG file in the user's runtime folder ($XDG_RUNTIME_DIR, private to the user), so
// that it goes the same road as a dropped file. The file is removed when the object
// goes: the window keeps it for the length of the request.
//
// Thread safety: a value of one thread at a time.
// Neutral result: an empty path when the file cannot be written.
#ifndef SORVANEL_APP_TEMPORARY_PICTURE_H_
#define SORVANEL_APP_TEMPORARY_PICTURE_H_

#include <QImage>
#include <QString>
#include <QTemporaryFile>

namespace sorvanel {

class TemporaryPicture {
 public:
  // Writes `picture` as PNG into the runtime folder.
  explicit TemporaryPicture(const QImage& picture);
  TemporaryPicture(const TemporaryPicture&) = delete;
  TemporaryPicture& operator=(const TemporaryPicture&) = delete;

  // The file's full path; empty when it could not be written.
  QString path() const { return path_; }

 private:
  QTemporaryFile file_;
  QString path_;
};

}  // namespace sorvanel

#endif  // SORVANEL_APP_TEMPORARY_PICTURE_H_
