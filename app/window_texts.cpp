/*
 * Builds every user-facing string the window shows, each passed through tr() so a loaded
 * translation can replace it. Most functions return one fixed sentence. Some pick between two
 * forms or fill in names, hosts, failure kinds or service replies. Placeholder runs each
 * recognition outcome through OutcomeLine, which uses FailureText and HowToReach for unreachable
 * hosts, and joins the distinct lines into the empty box's placeholder.
 */
#include "app/window_texts.h"

#include <QStringList>

#include "app/local_host.h"
#include "app/shown_text.h"

namespace sorvanel {

QString WindowTexts::Caption() { return QStringLiteral("Sorvanel"); }

// A count of 0 or 1 gives the short form without "(number of count)". A count of 3 with number 2
// gives "… recognising NAME (2 of 3)".
QString WindowTexts::RecognisingCaption(const QString& name, int number, int count) {
  if (count <= 1) return tr("Sorvanel — recognising %1").arg(name);
  return tr("Sorvanel — recognising %1 (%2 of %3)").arg(name).arg(number).arg(count);
}

QString WindowTexts::StartHint() {
  return tr(
      "Drop a picture here, paste one with Ctrl+V, or capture a region of the screen "
      "with Ctrl+Shift+A. Its text will appear here.");
}

QString WindowTexts::StartingService() {
  return tr(
      "Starting the local recognition service, sorvanel-service: its models take a few "
      "seconds to load.");
}

QString WindowTexts::ServiceDidNotStart(const QString& log) {
  // An empty log path means there is no log to point to, so the sentence ends without one.
  if (log.isEmpty()) return tr("The local recognition service, sorvanel-service, did not start.");
  return tr("The local recognition service, sorvanel-service, did not start: its log is %1.")
      .arg(log);
}

QString WindowTexts::PastedPictureName() { return tr("the pasted picture"); }

QString WindowTexts::CapturedRegionName() { return tr("the captured region"); }

QString WindowTexts::CaptureHint() { return tr("Drag over the text to recognise. Esc cancels."); }

QString WindowTexts::CaptureMenuEntry() { return tr("Capture a region"); }

QString WindowTexts::NoTemporaryFile() {
  return tr("no temporary file can be written in the runtime folder");
}

QString WindowTexts::CaptureFailed(const QString& reason) {
  return tr("No region could be captured: %1. Take a screenshot with another tool and paste it "
            "here with Ctrl+V.")
      .arg(reason);
}

QString WindowTexts::PortalFailure(PortalScreenshot::Failure failure, const QString& detail) {
  switch (failure) {
    case PortalScreenshot::Failure::kNoPortal:
      return tr("no screenshot portal answers on the desktop bus (%1)").arg(detail);
    case PortalScreenshot::Failure::kEnded:
      return tr("the screenshot portal ended the capture");
    case PortalScreenshot::Failure::kUnreadableFile:
      return tr("the screenshot portal's picture cannot be read (%1)").arg(detail);
  }
  // Reached only for a value outside the enumerators listed above, and then it gives an empty
  // reason.
  return QString();
}

QString WindowTexts::ScreenUnreadable() { return tr("the screen cannot be read"); }

QString WindowTexts::FailureText(WebFailure failure) {
  switch (failure) {
    case WebFailure::kBadAddress:
      return tr("the address is not usable");
    case WebFailure::kHostNotFound:
      return tr("host name not found");
    case WebFailure::kRefused:
      return tr("connection refused");
    case WebFailure::kConnectTimedOut:
      return tr("connection timed out");
    case WebFailure::kStalled:
      return tr("timed out waiting for the reply");
    case WebFailure::kCertificateUntrusted:
      return tr("certificate not trusted");
    case WebFailure::kCertificateExpired:
      return tr("certificate expired");
    case WebFailure::kHostNameMismatch:
      return tr("the certificate names another host");
    case WebFailure::kTlsFailed:
      return tr("secure connection failed");
    case WebFailure::kConnectionLost:
      return tr("connection lost");
    // kNone, kOther and any unlisted value share the generic "transfer failed" below.
    case WebFailure::kNone:
    case WebFailure::kOther:
      break;
  }
  return tr("transfer failed");
}

QString WindowTexts::HowToReach(const QString& host) {
  // A host that LocalHostOf accepts gets the command that starts the service on this machine. Any
  // other host gets a network check instead.
  if (LocalHostOf(host))
    return tr(
        "Start the local service with sorvanel-service (or bash scripts/run.sh), then "
        "try again.");
  return tr("Check that the service runs there and that the network reaches it.");
}

QString WindowTexts::OutcomeLine(const RecognitionOutcome& outcome, const QString& host) {
  const QString& name = outcome.name;
  switch (outcome.kind) {
    // A picture with text leaves the box filled, so its line is empty and Placeholder skips it.
    case OutcomeKind::kText:
      return QString();
    case OutcomeKind::kNoText:
      return tr("No text found in %1.").arg(name);
    case OutcomeKind::kNotPicture:
      return tr("%1 is not a picture this service reads (PNG, JPEG, BMP, GIF, TIFF or WebP).")
          .arg(name);
    case OutcomeKind::kSizeLimits:
      // The local service's limits (its error 1008; 1005 is a body over 16 MB).
      return tr("%1 is too large or too small: pictures of at most 10 MB, with sides of 15 to "
                "8192 pixels and at most 40 megapixels.")
          .arg(name);
    case OutcomeKind::kUnreachable:
      // The multi-argument arg() fills %1 to %3 in one pass, so a '%' inside the host or failure
      // text is not substituted again.
      return tr("The service could not be reached at %1: %2. %3")
          .arg(host, FailureText(outcome.failure), HowToReach(host));
    case OutcomeKind::kKeysRefused:
      return tr("The service at %1 refused the keys. Set SORVANEL_API_KEY and "
                "SORVANEL_SECRET_KEY to keys it accepts.")
          .arg(host);
    case OutcomeKind::kServiceError:
      // The code and message come from the service's reply and are converted with FromLibraryText
      // before they are inserted.
      return tr("The service replied to %1 with error %2: %3")
          .arg(name, FromLibraryText(outcome.code), FromLibraryText(outcome.message));
    case OutcomeKind::kBadReply:
      return tr("The service at %1 sent no usable reply for %2.").arg(host, name);
    case OutcomeKind::kUnreadable:
      return tr("%1 could not be read: %2.").arg(name, outcome.reason);
    case OutcomeKind::kEmptyFolder:
      return tr("No pictures in the folder %1.").arg(name);
  }
  // Reached only for a kind outside the listed enumerators, and then gives an empty line.
  return QString();
}

QString WindowTexts::Placeholder(const std::vector<RecognitionOutcome>& outcomes,
                                 const QString& host) {
  QStringList lines;
  int hidden = 0;
  // Dedup runs before the cap, so repeated lines are neither shown again nor counted as hidden. If
  // every outcome is kText, the result is an empty string.
  for (const RecognitionOutcome& outcome : outcomes) {
    const QString line = OutcomeLine(outcome, host);
    // The same line twice (the service down for every picture) is told once.
    if (line.isEmpty() || lines.contains(line)) continue;
    // Once kMostLines lines are kept, each further new line only adds to the count. For example,
    // 10 distinct lines show 8, followed by "… and 2 more."
    if (lines.size() < kMostLines) {
      lines.append(line);
    } else {
      ++hidden;
    }
  }
  // %n with the count lets the translation choose the plural form.
  if (hidden > 0) lines.append(tr("… and %n more.", nullptr, hidden));
  return lines.join('\n');
}

}  // namespace sorvanel
