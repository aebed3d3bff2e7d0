// sorvanel-ocr against the real service, as a user runs it: with more jobs than the
// service takes at once, the busy answers (503, error 1009) are tried again until every
// picture is read, and --verbose says so.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/cli/run_program.h"
#include "tests/service/service_fixture.h"

namespace sorvanel::test {
namespace {

class ServiceCommandLineTest : public ServiceFixture {};

TEST_F(ServiceCommandLineTest, BusyAnswersAreTriedAgainUntilEveryPictureIsRead) {
  // One worker and no waiting room: of four pictures sent at once, three find it busy.
  const auto service = Start("state", {"--workers", "1", "--queue", "0"});
  ASSERT_TRUE(service->listening());
  const std::vector<std::string> texts = {"Alpha 1", "Bravo 2", "Charlie 3", "Delta 4"};
  ProgramRun run;
  run.arguments = {"--host", service->host(), "--ca-file", service->caFile(), "--jobs",
                   "4",      "--kind",        "standard",  "--verbose"};
  for (std::size_t i = 0; i < texts.size(); ++i) {
    run.arguments.push_back(Picture("picture" + std::to_string(i) + ".png", texts[i]));
  }
  const ProgramResult result = RunProgram(SORVANEL_OCR_PROGRAM, run);
  EXPECT_EQ(result.exitStatus, 0) << result.err;
  std::string expected;
  for (const std::string& text : texts) expected += Squeezed(text);
  EXPECT_EQ(Squeezed(result.out), expected) << result.out;
  EXPECT_NE(result.err.find("the service is busy; trying again in "), std::string::npos)
      << result.err;
  EXPECT_NE(service->ErrorOutput().find("status=503 result=error=1009"), std::string::npos)
      << service->ErrorOutput();
}

}  // namespace
}  // namespace sorvanel::test
