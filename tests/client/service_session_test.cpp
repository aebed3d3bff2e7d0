// Which CA file a request to the service trusts: the configured one, else for the
// build's own host the local service's certificate in the user's state folder.
#include "client/service_session.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <optional>
#include <string>

#include "client/service_config.h"

namespace sorvanel {
namespace {

// Sets or clears an environment variable for one scope.
class EnvScope {
 public:
  EnvScope(const char* name, const char* value) : name_(name) {
    if (const char* old = getenv(name)) old_ = old;
    if (value != nullptr) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  ~EnvScope() {
    if (old_) {
      setenv(name_, old_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

TEST(ServiceSessionTest, TrustedCaFile) {
  const std::string buildHost = DefaultServiceConfig().host.str();
  struct Case {
    const char* name;
    std::string host;
    std::string caFile;
    const char* stateHome;
    const char* home;
    std::string expected;
  } cases[] = {
      {"a configured file wins", buildHost, "/etc/own-ca.pem", "/state", "/home/u",
       "/etc/own-ca.pem"},
      {"build host: the state folder", buildHost, "", "/state", "/home/u",
       "/state/sorvanel/cert.pem"},
      {"build host: the home folder's default", buildHost, "", nullptr, "/home/u",
       "/home/u/.local/state/sorvanel/cert.pem"},
      {"a relative state folder is ignored", buildHost, "", "state", "/home/u",
       "/home/u/.local/state/sorvanel/cert.pem"},
      {"neither folder", buildHost, "", nullptr, nullptr, ""},
      {"another host trusts no local certificate", "other.test:443", "", "/state", "/home/u", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EnvScope stateHome("XDG_STATE_HOME", c.stateHome);
    EnvScope home("HOME", c.home);
    ServiceConfig config;
    config.host = c.host;
    config.caFile = c.caFile;
    EXPECT_EQ(TrustedServiceCaFile(config), c.expected);
  }
}

}  // namespace
}  // namespace sorvanel
