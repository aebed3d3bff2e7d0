// Points the client library's service configuration at a test service for the life of
// a scope, with short time limits, and puts the previous configuration back at its end.
// Header-only; a test that uses it links sorvanel_client.
#ifndef SORVANEL_TESTS_SUPPORT_SERVICE_CONFIG_SCOPE_H_
#define SORVANEL_TESTS_SUPPORT_SERVICE_CONFIG_SCOPE_H_

#include <chrono>
#include <string>

#include "client/service_config.h"

namespace sorvanel::test {

class ServiceConfigScope {
 public:
  // `host` as "127.0.0.1:<port>", `caFile` the CA the service's certificate is under.
  ServiceConfigScope(const std::string& host, const std::string& caFile)
      : previous_(GetServiceConfig()) {
    ServiceConfig config;
    config.host = Text(host);
    config.caFile = caFile;
    config.connectTimeout = std::chrono::seconds(10);
    config.stallTimeout = std::chrono::seconds(10);
    SetServiceConfig(config);
  }
  ~ServiceConfigScope() { SetServiceConfig(previous_); }
  ServiceConfigScope(const ServiceConfigScope&) = delete;
  ServiceConfigScope& operator=(const ServiceConfigScope&) = delete;

 private:
  ServiceConfig previous_;
};

}  // namespace sorvanel::test

#endif  // SORVANEL_TESTS_SUPPORT_SERVICE_CONFIG_SCOPE_H_
