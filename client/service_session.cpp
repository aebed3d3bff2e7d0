#include "client/service_session.h"

#include <mutex>
#include <string>

#include "client/service_defaults.h"
#include "encoding/state_folder_path.h"
#include "web/web_settings.h"

namespace sorvanel {
namespace {

// Whether the web settings of the process have been decided yet. They are decided on
// the first request rather than at start-up, so that a program that never talks to the
// service leaves the web settings alone.
struct SessionState {
  std::mutex mutex;
  bool decided = false;
};

SessionState& State() {
  static SessionState state;
  return state;
}

void SetFrom(const ServiceConfig& config) {
  WebSettings settings = GetWebSettings();
  settings.connectTimeout = config.connectTimeout;
  settings.stallTimeout = config.stallTimeout;
  settings.extraCaFile = TrustedServiceCaFile(config);
  SetWebSettings(settings);
}

}  // namespace

std::string LocalServiceCertificateFile() {
  const std::string folder = DefaultStateFolder();
  if (folder.empty()) return {};
  return folder + "/" + kCertificateFileName;
}

std::string TrustedServiceCaFile(const ServiceConfig& config) {
  if (!config.caFile.empty()) return config.caFile;
  // The local service made its own certificate at its first start; only the build's own
  // host is trusted with it, so that it never vouches for a host elsewhere.
  if (config.host == Text(kDefaultServiceHost)) return LocalServiceCertificateFile();
  return {};
}

void ApplyServiceWebSettings(const ServiceConfig& config) {
  SessionState& state = State();
  std::lock_guard lock(state.mutex);
  SetFrom(config);
  state.decided = true;
}

void EnsureServiceWebSettings() {
  // Read before the lock: SetServiceConfig holds its own lock while it takes this one.
  const ServiceConfig config = GetServiceConfig();
  SessionState& state = State();
  std::lock_guard lock(state.mutex);
  if (state.decided) return;
  state.decided = true;
  // Web settings that the program set itself win over the build's configuration.
  if (!WebSettingsWereSet()) SetFrom(config);
}

Text ServiceAddress(std::string_view path) {
  EnsureServiceWebSettings();
  return Text("https://") + ServiceHost() + Text(path);
}

}  // namespace sorvanel
