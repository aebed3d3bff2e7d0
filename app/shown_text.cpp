#include "app/shown_text.h"

#include "encoding/charset.h"

namespace sorvanel {

QString FromLibraryText(const Text& text) {
  const ByteSet utf8 = AnsiToUtf8(text);
  return QString::fromUtf8(utf8.bytes().data(), static_cast<qsizetype>(utf8.size()));
}

QString ShownText(const std::vector<RecognitionOutcome>& outcomes) {
  // Each picture's lines end with CR LF: one more makes the empty line between two.
  Text joined;
  for (const RecognitionOutcome& outcome : outcomes) {
    if (outcome.kind != OutcomeKind::kText) continue;
    if (!joined.empty()) joined += "\r\n";
    joined += outcome.lines;
  }
  QString shown = FromLibraryText(joined);
  shown.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  return shown;
}

}  // namespace sorvanel
