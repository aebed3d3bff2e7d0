#include "app/temporary_picture.h"

#include <QDir>
#include <QStandardPaths>

namespace sorvanel {

TemporaryPicture::TemporaryPicture(const QImage& picture) {
  // Qt makes the runtime folder (mode 0700) when it is missing, and warns and falls
  // back to a private one of its own when $XDG_RUNTIME_DIR is not usable.
  const QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
  if (folder.isEmpty()) return;
  file_.setFileTemplate(QDir(folder).filePath(QStringLiteral("sorvanel-XXXXXX.png")));
  if (!file_.open()) return;
  if (!picture.save(&file_, "PNG") || !file_.flush()) return;
  path_ = file_.fileName();
}

}  // namespace sorvanel
