// Everything the window says in words: its caption, the placeholder that tells how to
// use the empty box and, after a recognition that left it empty, what happened.
//
// The texts are English in the source and go through Qt's translation system (context
// "sorvanel::WindowTexts"); app/translations/ holds the Simplified Chinese one, which
// the program entry installs when the user's locale asks for it (translation.h).
//
// Thread safety: the translations are read on the GUI thread; call these there.
// Neutral result: none; every outcome has a line.
#ifndef SORVANEL_APP_WINDOW_TEXTS_H_
#define SORVANEL_APP_WINDOW_TEXTS_H_

#include <QCoreApplication>
#include <QString>
#include <vector>

#include "app/portal_screenshot.h"
#include "app/recognition_outcome.h"

namespace sorvanel {

class WindowTexts {
  Q_DECLARE_TR_FUNCTIONS(sorvanel::WindowTexts)

 public:
  // The caption at rest.
  static QString Caption();
  // The caption while the picture `name`, the `number`th of `count`, is recognised:
  // "Sorvanel — recognising NAME (2 of 3)"; the count is left out for a single one.
  static QString RecognisingCaption(const QString& name, int number, int count);

  // The placeholder of the empty box at start: how to use the window.
  static QString StartHint();
  // The placeholder while the window starts the local service, and after a start that
  // failed (`log`: the service's log file, empty when it has none).
  static QString StartingService();
  static QString ServiceDidNotStart(const QString& log);
  // The names of a picture without a file name of its own.
  static QString PastedPictureName();
  static QString CapturedRegionName();
  // The line the capture overlay shows until a drag begins.
  static QString CaptureHint();
  // The context menu's entry.
  static QString CaptureMenuEntry();
  // Why a pasted or captured picture cannot go out.
  static QString NoTemporaryFile();
  // Why a region capture gave no picture, and what to do instead.
  static QString CaptureFailed(const QString& reason);
  static QString PortalFailure(PortalScreenshot::Failure failure, const QString& detail);
  static QString ScreenUnreadable();

  // The placeholder after a recognition that left the box empty: one short line per
  // picture, in order (at most kMostLines, then how many more). `host` is the service
  // host as the user set it.
  static QString Placeholder(const std::vector<RecognitionOutcome>& outcomes, const QString& host);
  // One outcome's line.
  static QString OutcomeLine(const RecognitionOutcome& outcome, const QString& host);

  // Lines beyond this many are counted, not shown: the box shows about twenty.
  static constexpr int kMostLines = 8;

 private:
  static QString FailureText(WebFailure failure);
  static QString HowToReach(const QString& host);
};

}  // namespace sorvanel

#endif  // SORVANEL_APP_WINDOW_TEXTS_H_
