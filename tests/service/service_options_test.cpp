/*
 * Tests ParseServiceOptions through a helper that puts a program name in front of the arguments,
 * as argv[0] would hold. The cases cover the defaults, the on-demand options --idle-exit and
 * --make-state, the accepted --listen forms together with worker, queue and connection counts, and
 * refused inputs. Each refused input must yield no options and an error of exactly one line.
 */
#include "service/service_options.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "engine/model_paths.h"

namespace sorvanel::service {
namespace {

// The vector is taken by value, so the program name can be inserted at the front without touching
// the caller's list; data() then serves as argv.
std::optional<ServiceOptions> Parse(std::vector<const char*> arguments, std::string* error) {
  arguments.insert(arguments.begin(), "sorvanel-service");
  return ParseServiceOptions(static_cast<int>(arguments.size()), arguments.data(), error);
}

TEST(ServiceOptionsTest, Defaults) {
  std::string error;
  const std::optional<ServiceOptions> options = Parse({}, &error);
  ASSERT_TRUE(options) << error;
  EXPECT_EQ(options->host, "127.0.0.1");
  EXPECT_EQ(options->port, 8443);
  EXPECT_GE(options->workers, 1);
  // Defaults derive from the worker count. With 2 workers the queue is 8 and the connections are 2
  // + 8 + 8 = 18, the same as the "queue follows workers" case below.
  EXPECT_EQ(options->queue, 4 * options->workers);
  EXPECT_EQ(options->connections, options->workers + options->queue + 8);
  // From the build tree, where no models are installed beside the program.
  EXPECT_EQ(options->modelsDir, engine::kBuildModelsDir);
  EXPECT_EQ(options->idleExitSeconds, 0);
}

TEST(ServiceOptionsTest, StartedOnDemand) {
  std::string error;
  std::optional<ServiceOptions> options = Parse({"--idle-exit", "600"}, &error);
  ASSERT_TRUE(options) << error;
  EXPECT_EQ(options->idleExitSeconds, 600);
  // A value may follow the option as a separate word or after '='. --make-state stays false unless
  // it is given.
  options = Parse({"--idle-exit=0"}, &error);
  ASSERT_TRUE(options) << error;
  EXPECT_EQ(options->idleExitSeconds, 0);
  EXPECT_FALSE(options->makeState);
  options = Parse({"--make-state", "--state-dir", "/tmp/s"}, &error);
  ASSERT_TRUE(options) << error;
  EXPECT_TRUE(options->makeState);
}

TEST(ServiceOptionsTest, Accepted) {
  struct Case {
    const char* name;
    std::vector<const char*> arguments;
    std::string host;
    int port, workers, queue, connections;
  };
  // A zero in workers or connections marks a field the case does not check. With --workers 3
  // --queue=0, connections come to 3 + 0 + 8 = 11. A given --connections 5 replaces the sum, which
  // here would be 1 + 1 + 8 = 10.
  const Case cases[] = {
      {"port 0", {"--listen", "127.0.0.1:0"}, "127.0.0.1", 0, 0, 0, 0},
      {"after =", {"--listen=0.0.0.0:9000"}, "0.0.0.0", 9000, 0, 0, 0},
      {"IPv6", {"--listen", "[::1]:8443"}, "::1", 8443, 0, 0, 0},
      {"a name", {"--listen", "localhost:1"}, "localhost", 1, 0, 0, 0},
      {"workers and queue", {"--workers", "3", "--queue=0"}, "127.0.0.1", 8443, 3, 0, 11},
      {"queue follows workers", {"--workers", "2"}, "127.0.0.1", 8443, 2, 8, 18},
      {"connections",
       {"--connections", "5", "--workers", "1", "--queue", "1"},
       "127.0.0.1",
       8443,
       1,
       1,
       5},
  };
  for (const Case& c : cases) {
    std::string error;
    const std::optional<ServiceOptions> options = Parse(c.arguments, &error);
    ASSERT_TRUE(options) << c.name << ": " << error;
    EXPECT_EQ(options->host, c.host) << c.name;
    EXPECT_EQ(options->port, c.port) << c.name;
    // The queue is checked only together with a nonzero worker count, so cases without --workers
    // leave both values to the Defaults test.
    if (c.workers > 0) {
      EXPECT_EQ(options->workers, c.workers) << c.name;
      EXPECT_EQ(options->queue, c.queue) << c.name;
    }
    if (c.connections > 0) {
      EXPECT_EQ(options->connections, c.connections) << c.name;
    }
  }
}

TEST(ServiceOptionsTest, Refused) {
  struct Case {
    const char* name;
    std::vector<const char*> arguments;
  };
  // Each refusal covers one rule: a port must be a number from 0 to 65535, counts must be whole
  // numbers with no unit, there must be at least one worker, queue and idle time must not be
  // negative, --cert and --key come only together, and the models folder must not be empty.
  const Case cases[] = {
      {"unknown option", {"--frobnicate"}},
      {"missing value", {"--workers"}},
      {"no port", {"--listen", "127.0.0.1"}},
      {"port too large", {"--listen", "127.0.0.1:65536"}},
      {"port not a number", {"--listen", "127.0.0.1:http"}},
      {"unclosed bracket", {"--listen", "[::1:8443"}},
      {"no workers", {"--workers", "0"}},
      {"negative queue", {"--queue", "-1"}},
      {"workers with a unit", {"--workers", "4x"}},
      {"cert without key", {"--cert", "c.pem"}},
      {"key without cert", {"--key", "k.pem"}},
      {"empty models", {"--models="}},
      {"negative idle time", {"--idle-exit", "-1"}},
      {"idle time with a unit", {"--idle-exit", "10m"}},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(Parse(c.arguments, &error)) << c.name;
    EXPECT_FALSE(error.empty()) << c.name;
    // Error messages must hold no line break, so they stay on one line.
    EXPECT_EQ(error.find('\n'), std::string::npos) << c.name;
  }
}

}  // namespace
}  // namespace sorvanel::service
