#include "client/service_environment.h"

#include <cstdlib>
#include <optional>
#include <string>

#include "client/service_keys.h"
#include "encoding/charset.h"

namespace sorvanel {
namespace {

std::optional<std::string> Variable(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || *value == '\0') return std::nullopt;
  return std::string(value);
}

// The environment is UTF-8 like the terminal; the library holds its texts in 936.
Text FromEnvironment(const char* name, const char* builtIn) {
  const std::optional<std::string> value = Variable(name);
  return value ? Utf8ToGbk(Text(*value)) : Text(builtIn);
}

}  // namespace

ServiceConfig WithServiceEnvironment(ServiceConfig config) {
  if (const std::optional<std::string> host = Variable("SORVANEL_SERVICE_HOST"))
    config.host = Utf8ToGbk(Text(*host));
  // A file name stays as the file system spells it.
  if (const std::optional<std::string> caFile = Variable("SORVANEL_SERVICE_CA_FILE"))
    config.caFile = *caFile;
  return config;
}

ServiceKeyPair ServiceKeysFromEnvironment() {
  return {FromEnvironment("SORVANEL_API_KEY", ApiKey),
          FromEnvironment("SORVANEL_SECRET_KEY", SecretKey)};
}

}  // namespace sorvanel
