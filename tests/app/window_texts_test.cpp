// What the window says: the placeholder after several pictures (one line each, a line
// told once, a limit), how to reach a service here or elsewhere, and the caption.
#include "app/window_texts.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

namespace sorvanel {
namespace {

// Sets only the kind and the name; every other field keeps its default, so a test whose line
// depends on the failure sets it itself, as the unreachable cases below do.
RecognitionOutcome Outcome(OutcomeKind kind, const QString& name) {
  RecognitionOutcome outcome;
  outcome.kind = kind;
  outcome.name = name;
  return outcome;
}

TEST(WindowTextsTest, PlaceholderLines) {
  std::vector<RecognitionOutcome> outcomes = {Outcome(OutcomeKind::kNoText, "a.png"),
                                              Outcome(OutcomeKind::kText, "b.png"),
                                              Outcome(OutcomeKind::kNotPicture, "c.txt")};
  // The kText outcome for b.png adds no line. Only the no-text and not-a-picture outcomes show, in
  // the order given, joined by one newline with none after the last.
  EXPECT_EQ(WindowTexts::Placeholder(outcomes, "localhost:8443").toStdString(),
            "No text found in a.png.\n"
            "c.txt is not a picture this service reads (PNG, JPEG, BMP, GIF, TIFF or WebP).");
  // The service down: one line for every picture.
  RecognitionOutcome down = Outcome(OutcomeKind::kUnreachable, "x.png");
  down.failure = WebFailure::kRefused;
  outcomes.assign(3, down);
  // Three unreachable outcomes with the same failure give a single line, so the text holds no
  // newline at all.
  EXPECT_EQ(WindowTexts::Placeholder(outcomes, "localhost:8443").count('\n'), 0);
  // Many pictures: the first lines, then how many more.
  outcomes.clear();
  // Gives kMostLines + 3 outcomes with distinct names, so exactly three fall past the limit.
  for (int i = 0; i < WindowTexts::kMostLines + 3; ++i)
    outcomes.push_back(Outcome(OutcomeKind::kNoText, QString("p%1.png").arg(i)));
  const QStringList lines = WindowTexts::Placeholder(outcomes, "h").split('\n');
  // Expects kMostLines picture lines plus one closing line that counts the three left out, so the
  // split yields kMostLines + 1 parts.
  ASSERT_EQ(lines.size(), WindowTexts::kMostLines + 1);
  EXPECT_EQ(lines.back().toStdString(), "… and 3 more.");
}

TEST(WindowTextsTest, HowToReachTheService) {
  RecognitionOutcome outcome = Outcome(OutcomeKind::kUnreachable, "a.png");
  struct Case {
    const char* host;
    WebFailure failure;
    const char* line;
  };
  // The first two hosts get the advice to start the local service and the last two the advice to
  // check the remote service and the network. In each case the failure's reason follows the host
  // after a colon.
  const Case cases[] = {
      {"localhost:8443", WebFailure::kRefused,
       "The service could not be reached at localhost:8443: connection refused. Start the local "
       "service with sorvanel-service (or bash scripts/run.sh), then try again."},
      {"[::1]:8443", WebFailure::kStalled,
       "The service could not be reached at [::1]:8443: timed out waiting for the reply. Start "
       "the local service with sorvanel-service (or bash scripts/run.sh), then try again."},
      {"ocr.example.test", WebFailure::kCertificateUntrusted,
       "The service could not be reached at ocr.example.test: certificate not trusted. Check "
       "that the service runs there and that the network reaches it."},
      {"127.0.0.2:8443", WebFailure::kHostNotFound,
       "The service could not be reached at 127.0.0.2:8443: host name not found. Check that the "
       "service runs there and that the network reaches it."},
  };
  // One outcome is reused and only its failure changes per row; the host is passed on its own, and
  // streaming it names the row that failed.
  for (const Case& c : cases) {
    outcome.failure = c.failure;
    EXPECT_EQ(WindowTexts::OutcomeLine(outcome, c.host).toStdString(), c.line) << c.host;
  }
}

// A text left untranslated shows in English to a user of the Chinese translation.
TEST(WindowTextsTest, TheChineseTranslationIsWhole) {
  // The path is joined at compile time from the macro and the literal. If the file does not open,
  // the string stays empty.
  std::ifstream in(SORVANEL_TRANSLATIONS_DIR "/sorvanel_zh_CN.ts");
  const std::string ts((std::istreambuf_iterator<char>(in)), {});
  // Needed because an empty or unread file would pass all three checks below, since find on an
  // empty string never matches.
  ASSERT_NE(ts.find("<message"), std::string::npos);
  // Each of these markers left in the file means a message that a user would see untranslated or
  // that is no longer used.
  EXPECT_EQ(ts.find("type=\"unfinished\""), std::string::npos);
  EXPECT_EQ(ts.find("<translation></translation>"), std::string::npos);
  EXPECT_EQ(ts.find("type=\"obsolete\""), std::string::npos);
}

TEST(WindowTextsTest, Caption) {
  EXPECT_EQ(WindowTexts::Caption().toStdString(), "Sorvanel");
  // With more than one picture the caption adds "(index of count)", and the file name passes
  // through unchanged, non-ASCII included.
  EXPECT_EQ(WindowTexts::RecognisingCaption("发票.png", 2, 3).toStdString(),
            "Sorvanel — recognising 发票.png (2 of 3)");
  // With a count of one the position is left out.
  EXPECT_EQ(WindowTexts::RecognisingCaption("a.png", 1, 1).toStdString(),
            "Sorvanel — recognising a.png");
}

}  // namespace
}  // namespace sorvanel
