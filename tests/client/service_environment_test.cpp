// The environment variables that the window and the command line both honour: which
// ones count, what an empty one means, and the host's way into code page 936.
#include "client/service_environment.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <map>
#include <string>

#include "client/service_keys.h"
#include "tests/client/gbk.h"

namespace sorvanel {
namespace {

using client_test::Gbk;

constexpr const char* kVariables[] = {"SORVANEL_SERVICE_HOST", "SORVANEL_SERVICE_CA_FILE",
                                      "SORVANEL_API_KEY", "SORVANEL_SECRET_KEY"};

// Sets exactly the variables of a case (the others unset) and puts back what the test
// process had.
class EnvironmentScope {
 public:
  explicit EnvironmentScope(const std::map<std::string, std::string>& set) {
    for (const char* name : kVariables) {
      if (const char* value = ::getenv(name)) saved_[name] = value;
      ::unsetenv(name);
    }
    for (const auto& [name, value] : set) ::setenv(name.c_str(), value.c_str(), 1);
  }
  ~EnvironmentScope() {
    for (const char* name : kVariables) ::unsetenv(name);
    for (const auto& [name, value] : saved_) ::setenv(name.c_str(), value.c_str(), 1);
  }

 private:
  std::map<std::string, std::string> saved_;
};

TEST(ServiceEnvironmentTest, VariablesOverTheGivenSettings) {
  struct Case {
    const char* name;
    std::map<std::string, std::string> environment;
    std::string host;    // UTF-8
    std::string caFile;  // as the file system spells it
    std::string apiKey;
    std::string secretKey;
  };
  const std::string builtApi = ApiKey, builtSecret = SecretKey;
  const Case cases[] = {
      {"nothing set", {}, "given.test:1", "/given/ca.pem", builtApi, builtSecret},
      {"host and CA file",
       {{"SORVANEL_SERVICE_HOST", "127.0.0.1:8443"}, {"SORVANEL_SERVICE_CA_FILE", "/env/ca.pem"}},
       "127.0.0.1:8443",
       "/env/ca.pem",
       builtApi,
       builtSecret},
      {"empty counts as unset",
       {{"SORVANEL_SERVICE_HOST", ""}, {"SORVANEL_SERVICE_CA_FILE", ""}, {"SORVANEL_API_KEY", ""}},
       "given.test:1",
       "/given/ca.pem",
       builtApi,
       builtSecret},
      {"host only",
       {{"SORVANEL_SERVICE_HOST", "ocr.test"}},
       "ocr.test",
       "/given/ca.pem",
       builtApi,
       builtSecret},
      {"a host in Chinese",
       {{"SORVANEL_SERVICE_HOST", "识别.test:8443"}},
       "识别.test:8443",
       "/given/ca.pem",
       builtApi,
       builtSecret},
      // A CA file's name is never converted: the file system spells it in UTF-8.
      {"a CA file in Chinese",
       {{"SORVANEL_SERVICE_CA_FILE", "/证书/ca.pem"}},
       "given.test:1",
       "/证书/ca.pem",
       builtApi,
       builtSecret},
      {"both keys",
       {{"SORVANEL_API_KEY", "EnvApiKey000000000000001"},
        {"SORVANEL_SECRET_KEY", "EnvSecretKey00000000000000000001"}},
       "given.test:1",
       "/given/ca.pem",
       "EnvApiKey000000000000001",
       "EnvSecretKey00000000000000000001"},
      {"one key, the other the build's",
       {{"SORVANEL_SECRET_KEY", "EnvSecretKey00000000000000000001"}},
       "given.test:1",
       "/given/ca.pem",
       builtApi,
       "EnvSecretKey00000000000000000001"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const EnvironmentScope scope(c.environment);
    ServiceConfig given;
    given.host = "given.test:1";
    given.caFile = "/given/ca.pem";
    given.connectTimeout = std::chrono::milliseconds(1234);
    const ServiceConfig config = WithServiceEnvironment(given);
    EXPECT_EQ(config.host, Gbk(c.host));
    EXPECT_EQ(config.caFile, c.caFile);
    EXPECT_EQ(config.connectTimeout.count(), 1234);  // no variable names a time limit
    const ServiceKeyPair keys = ServiceKeysFromEnvironment();
    EXPECT_EQ(keys.apiKey, Text(c.apiKey));
    EXPECT_EQ(keys.secretKey, Text(c.secretKey));
  }
}

}  // namespace
}  // namespace sorvanel
