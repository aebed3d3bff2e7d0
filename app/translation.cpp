/*
 * Installs the program's translation, and Qt's own where one exists, for a locale. The two
 * translators are statics created once and parented to the application. Each call removes both
 * first, so switching locales replaces the translations rather than stacking them.
 */
#include "app/translation.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace sorvanel {
namespace {

// The installed translators live as long as the application.
QTranslator& OwnTranslator() {
  // Created on first use, so the application object must already exist.
  static auto* translator = new QTranslator(QCoreApplication::instance());
  return *translator;
}

QTranslator& QtTranslator() {
  static auto* translator = new QTranslator(QCoreApplication::instance());
  return *translator;
}

}  // namespace

bool InstallTranslation(const QLocale& locale) {
  QCoreApplication::removeTranslator(&OwnTranslator());
  QCoreApplication::removeTranslator(&QtTranslator());
  // With prefix "_" this looks for a file such as qtbase_zh_CN; when none is found, Qt's texts
  // simply stay untranslated.
  if (QtTranslator().load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    QCoreApplication::installTranslator(&QtTranslator());
  }
  if (!OwnTranslator().load(locale, QStringLiteral("sorvanel"), QStringLiteral("_"),
                            QStringLiteral(":/i18n"))) {
    // Returns with the program's translator removed, so its texts stay in English.
    return false;
  }
  QCoreApplication::installTranslator(&OwnTranslator());
  return true;
}

}  // namespace sorvanel
