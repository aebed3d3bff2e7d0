// Which hosts are this machine, how the local service is started for them, and the
// starter against the real sorvanel-service: it waits until the service answers, starts
// it again once it has ended by itself, and does not try again after a start that
// failed.
#include "app/local_service_starter.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

#include "app/local_host.h"
#include "tests/support/temporary_folder.h"
#include "tests/support/test_server.h"

namespace sorvanel {
namespace {

using std::chrono::seconds;

TEST(LocalHostTest, OnlyThisMachinesNamesWithAPortInRange) {
  struct Case {
    const char* host;
    std::optional<LocalHost> expected;
  };
  const Case cases[] = {
      {"localhost:8443", LocalHost{"127.0.0.1", 8443}},
      {"127.0.0.1:9443", LocalHost{"127.0.0.1", 9443}},
      {"localhost", LocalHost{"127.0.0.1", 0}},
      {"[::1]:8443", LocalHost{"::1", 8443}},
      {"::1", LocalHost{"::1", 0}},
      {"[::1]", LocalHost{"::1", 0}},
      {"127.0.0.2:8443", std::nullopt},  // loopback, but not where the service listens
      {"ocr.example.test:8443", std::nullopt},
      {"localhost.example.test:8443", std::nullopt},
      {"localhost:https", std::nullopt},
      {"localhost:0", std::nullopt},
      {"localhost:65536", std::nullopt},
      {"[::1]8443", std::nullopt},
      {"[::1:8443", std::nullopt},
  };
  for (const Case& c : cases) {
    const std::optional<LocalHost> local = LocalHostOf(c.host);
    ASSERT_EQ(local.has_value(), c.expected.has_value()) << c.host;
    if (!local) continue;
    EXPECT_EQ(local->address, c.expected->address) << c.host;
    EXPECT_EQ(local->port, c.expected->port) << c.host;
  }
}

TEST(LocalServiceStarterTest, ServesHostsOfThisMachineOnAUserPort) {
  struct Case {
    const char* host;
    const char* program;
    std::optional<QStringList> arguments;
  };
  const Case cases[] = {
      {"localhost:8443", "/usr/bin/sorvanel-service",
       QStringList{"--listen", "127.0.0.1:8443", "--idle-exit", "600"}},
      {"[::1]:9443", "/usr/bin/sorvanel-service",
       QStringList{"--listen", "[::1]:9443", "--idle-exit", "600"}},
      {"localhost", "/usr/bin/sorvanel-service", std::nullopt},  // the HTTPS port, not ours
      {"localhost:443", "/usr/bin/sorvanel-service", std::nullopt},
      {"ocr.example.test:8443", "/usr/bin/sorvanel-service", std::nullopt},
      {"localhost:8443", "", std::nullopt},  // nothing installed
  };
  for (const Case& c : cases) {
    const auto settings = LocalServiceStarter::ForHost(c.host, c.program, 600);
    ASSERT_EQ(settings.has_value(), c.arguments.has_value()) << c.host << " " << c.program;
    if (!settings) continue;
    EXPECT_EQ(settings->program, c.program);
    EXPECT_EQ(settings->arguments, *c.arguments) << c.host;
  }
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The real service, on a free port, with a state folder of the test's and a short idle
// end, its log in that folder.
LocalServiceStarter::Settings RealService(const std::string& state, int port) {
  LocalServiceStarter::Settings settings;
  settings.program = SORVANEL_SERVICE_PROGRAM;
  settings.address = "127.0.0.1";
  settings.port = port;
  settings.arguments = {"--listen",    QString("127.0.0.1:%1").arg(port),
                        "--state-dir", QString::fromStdString(state),
                        "--idle-exit", "2"};
  settings.logFile = QString::fromStdString(state + "/service.log");
  return settings;
}

TEST(LocalServiceStarterTest, WaitsUntilTheServiceAnswersAndStartsItAgainAfterItsIdleEnd) {
  const test::TemporaryFolder folder;
  const std::string state = folder.path() + "/state/sorvanel";
  const int port = test::UnusedLoopbackPort();
  LocalServiceStarter starter(RealService(state, port));
  ASSERT_TRUE(starter.StartAndWait()) << ReadAll(state + "/service.log");
  EXPECT_TRUE(test::LoopbackAccepts(port));
  // Its output went to its log, in a state folder private to the user.
  EXPECT_NE(ReadAll(state + "/service.log").find("listening on https://127.0.0.1:"),
            std::string::npos);
  struct stat status {};
  ASSERT_EQ(::stat(state.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0700u);
  // Something that answers is not started twice.
  EXPECT_TRUE(starter.StartAndWait());
  // After its idle end it is started again.
  const auto deadline = std::chrono::steady_clock::now() + seconds(60);
  while (test::LoopbackAccepts(port) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  ASSERT_FALSE(test::LoopbackAccepts(port)) << "the service did not end after its idle time";
  EXPECT_TRUE(starter.StartAndWait()) << ReadAll(state + "/service.log");
  EXPECT_TRUE(test::LoopbackAccepts(port));
  // The test leaves nothing running: the service ends by itself, two seconds on.
  while (test::LoopbackAccepts(port) && std::chrono::steady_clock::now() < deadline + seconds(60)) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  EXPECT_FALSE(test::LoopbackAccepts(port));
}

TEST(LocalServiceStarterTest, AStartThatFailedIsNotTriedAgain) {
  const test::TemporaryFolder folder;
  const std::string runs = folder.path() + "/runs";
  LocalServiceStarter::Settings settings;
  // A "service" that notes its run and ends at once, as one without its models does.
  settings.program = "/bin/sh";
  settings.arguments = {"-c", QString::fromStdString("echo run >> '" + runs + "'; exit 1")};
  settings.address = "127.0.0.1";
  settings.port = test::UnusedLoopbackPort();
  LocalServiceStarter starter(settings);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(starter.StartAndWait());
  // Its end is noticed: no wait for the whole limit.
  EXPECT_LT(std::chrono::steady_clock::now() - start, seconds(30));
  EXPECT_FALSE(starter.StartAndWait());
  EXPECT_EQ(ReadAll(runs), "run\n");
  // A program that is not there fails the same way.
  settings.program = QString::fromStdString(folder.path() + "/missing");
  LocalServiceStarter missing(settings);
  EXPECT_FALSE(missing.StartAndWait());
}

}  // namespace
}  // namespace sorvanel
