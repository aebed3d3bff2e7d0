// The window's language: English as written, or the translation that the user's
// locale asks for, when the program has one (Simplified Chinese: zh_CN and the other
// Simplified Chinese locales). The translations are built from app/translations/ into
// the program's resources; Qt's own texts (the edit box's context menu) follow from
// Qt's translations where the system has them.
//
// Thread safety: call on the GUI thread, after the application object exists.
// Neutral result: false, and English, when there is no translation for the locale.
#ifndef SORVANEL_APP_TRANSLATION_H_
#define SORVANEL_APP_TRANSLATION_H_

#include <QLocale>

namespace sorvanel {

// Installs the translation for `locale` in place of one installed before. Returns
// whether the program has one for it.
bool InstallTranslation(const QLocale& locale);

}  // namespace sorvanel

#endif  // SORVANEL_APP_TRANSLATION_H_
