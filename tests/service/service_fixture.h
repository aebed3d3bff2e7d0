// Test fixture: a real sorvanel-service process in a temporary state folder, the client
// library pointed at it (trusting the certificate the service made), and pictures the
// test renders. The previous service configuration is put back afterwards.
#ifndef SORVANEL_TESTS_SERVICE_SERVICE_FIXTURE_H_
#define SORVANEL_TESTS_SERVICE_SERVICE_FIXTURE_H_

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "client/access_token.h"
#include "client/service_config.h"
#include "client/text_extraction.h"
#include "json/json_object.h"
#include "service/accepted_keys.h"
#include "tests/engine/engine_test_support.h"
#include "tests/picture/test_pictures.h"
#include "tests/service/service_process.h"

namespace sorvanel::test {

// Recognised text compared without blanks, line breaks or letter case: the engine's
// word spacing and the case of look-alike letters are the engine's tests' business.
inline std::string Squeezed(const std::string& text) {
  std::string out;
  for (const char c : text) {
    if (c != ' ' && c != '\r' && c != '\n') {
      out.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    }
  }
  return out;
}

// The error_code of an error reply; 0 when the reply has none.
inline int ErrorCode(const Text& reply) {
  JsonObject json;
  json.Parse(reply);
  return static_cast<int>(json.GetPropertyNumber("error_code"));
}

class ServiceFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = GetServiceConfig();
    ASSERT_FALSE(folder_.path().empty());
  }

  void TearDown() override { SetServiceConfig(previous_); }

  // Starts a service in the state folder `name` (under the test's folder) and points
  // the client at it.
  std::unique_ptr<ServiceProcess> Start(const std::string& name = "state",
                                        const std::vector<std::string>& arguments = {}) {
    auto service = std::make_unique<ServiceProcess>(folder_.File(name), arguments);
    EXPECT_TRUE(service->listening()) << service->ErrorOutput();
    if (service->listening()) UseService(*service);
    return service;
  }

  static void UseService(const ServiceProcess& service) {
    ServiceConfig config;
    config.host = Text(service.host());
    config.caFile = service.caFile();
    config.connectTimeout = std::chrono::seconds(10);
    config.stallTimeout = std::chrono::seconds(120);
    SetServiceConfig(config);
  }

  static Text DemoToken() {
    return FetchAccessToken(Text(service::kDemoApiKey), Text(service::kDemoSecretKey));
  }

  // A rendered picture of `text`, made once per test under the test's folder.
  std::string Picture(const std::string& name, const std::string& text, int points = 20) {
    const std::string path = folder_.File(name);
    EXPECT_TRUE(RenderText(text, path, points)) << "pango-view could not render " << name;
    return path;
  }

  // A file holding `bytes`.
  std::string File(const std::string& name, const std::string& bytes) {
    const std::string path = folder_.File(name);
    EXPECT_TRUE(test::WriteBytes(path, bytes));
    return path;
  }

  TemporaryFolder folder_;
  ServiceConfig previous_;
};

}  // namespace sorvanel::test

#endif  // SORVANEL_TESTS_SERVICE_SERVICE_FIXTURE_H_
