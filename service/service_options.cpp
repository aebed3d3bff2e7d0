#include "service/service_options.h"

#include <algorithm>
#include <charconv>
#include <string_view>
#include <thread>

#include "engine/model_paths.h"

namespace sorvanel::service {
namespace {

// Bounds that keep a typing slip from starting thousands of threads.
constexpr int kMaxWorkers = 256;
constexpr int kMaxQueue = 10000;
constexpr int kMaxConnections = 4096;

std::optional<int> Number(std::string_view text, int low, int high) {
  int value = 0;
  const auto parsed = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || parsed.ec != std::errc() || parsed.ptr != text.data() + text.size() ||
      value < low || value > high) {
    return std::nullopt;
  }
  return value;
}

// "127.0.0.1:8443", "localhost:0", "[::1]:8443".
bool SplitListen(std::string_view text, ServiceOptions& options) {
  const std::size_t colon = text.rfind(':');
  if (colon == std::string_view::npos || colon == 0) return false;
  std::string_view host = text.substr(0, colon);
  if (host.front() == '[') {
    if (host.size() < 3 || host.back() != ']') return false;
    host = host.substr(1, host.size() - 2);
  }
  const std::optional<int> port = Number(text.substr(colon + 1), 0, 65535);
  if (!port) return false;
  options.host = std::string(host);
  options.port = *port;
  return true;
}

}  // namespace

std::optional<ServiceOptions> ParseServiceOptions(int argc, const char* const* argv,
                                                  std::string* error) {
  ServiceOptions options;
  int workers = -1, queue = -1, connections = -1;
  for (int i = 1; i < argc; ++i) {
    std::string_view argument = argv[i];
    if (argument == "--help" || argument == "-h") {
      options.help = true;
      continue;
    }
    if (argument == "--version") {
      options.version = true;
      continue;
    }
    std::string_view name = argument;
    std::optional<std::string_view> value;
    if (const std::size_t equals = argument.find('='); equals != std::string_view::npos) {
      name = argument.substr(0, equals);
      value = argument.substr(equals + 1);
    }
    static constexpr std::string_view kValued[] = {
        "--listen",           "--port-file", "--cert",  "--key",         "--state-dir",
        "--models",           "--workers",   "--queue", "--connections", "--keys-file",
        "--token-secret-file"};
    bool known = false;
    for (std::string_view option : kValued) known = known || option == name;
    if (!known) {
      *error = "unknown option " + std::string(name) + " (see --help)";
      return std::nullopt;
    }
    if (!value) {
      if (i + 1 >= argc) {
        *error = "option " + std::string(name) + " needs a value";
        return std::nullopt;
      }
      value = argv[++i];
    }
    const std::string text(*value);
    const auto count = [&](int low, int high) {
      const std::optional<int> number = Number(text, low, high);
      if (!number) {
        *error = "option " + std::string(name) + " takes a whole number from " +
                 std::to_string(low) + " to " + std::to_string(high) + ", not \"" + text + "\"";
      }
      return number;
    };
    if (name == "--listen") {
      if (!SplitListen(text, options)) {
        *error = "option --listen takes ADDRESS:PORT (e.g. 127.0.0.1:8443), not \"" + text + "\"";
        return std::nullopt;
      }
    } else if (name == "--workers" || name == "--queue" || name == "--connections") {
      const int high = name == "--workers" ? kMaxWorkers
                       : name == "--queue" ? kMaxQueue
                                           : kMaxConnections;
      const std::optional<int> number = count(name == "--queue" ? 0 : 1, high);
      if (!number) return std::nullopt;
      (name == "--workers" ? workers : name == "--queue" ? queue : connections) = *number;
    } else if (text.empty()) {
      *error = "option " + std::string(name) + " needs a value";
      return std::nullopt;
    } else if (name == "--port-file") {
      options.portFile = text;
    } else if (name == "--cert") {
      options.certFile = text;
    } else if (name == "--key") {
      options.keyFile = text;
    } else if (name == "--state-dir") {
      options.stateDir = text;
    } else if (name == "--models") {
      options.modelsDir = text;
    } else if (name == "--keys-file") {
      options.keysFile = text;
    } else if (name == "--token-secret-file") {
      options.tokenSecretFile = text;
    }
  }
  if (options.certFile.empty() != options.keyFile.empty()) {
    *error = "options --cert and --key go together";
    return std::nullopt;
  }
  if (options.modelsDir.empty()) options.modelsDir = engine::kBuildModelsDir;
  const int cores = static_cast<int>(std::thread::hardware_concurrency());
  options.workers = workers > 0 ? workers : std::clamp(cores, 1, kMaxWorkers);
  // Four waiting pictures per worker: at the engine's pace (about a second a picture)
  // a request then waits a few seconds at most, far inside the client's 60-second
  // stall limit, and the waiting pictures hold at most 40 MB per worker; a longer line
  // would only turn quick "busy" answers into slow time-outs.
  options.queue = queue >= 0 ? queue : std::min(4 * options.workers, kMaxQueue);
  // Enough connections for every running and waiting request, plus a few for tokens,
  // health checks and quick "busy" answers while the queue is full.
  options.connections = connections > 0
                            ? connections
                            : std::min(options.workers + options.queue + 8, kMaxConnections);
  return options;
}

std::string ServiceUsage() {
  return "Usage: sorvanel-service [OPTION]...\n"
         "The local recognition service: answers the OCR web service's protocol over HTTPS.\n"
         "\n"
         "  --listen ADDRESS:PORT    where to listen (default 127.0.0.1:8443; port 0 picks a\n"
         "                           free one, printed on standard error)\n"
         "  --port-file FILE         also write the port there once listening\n"
         "  --cert FILE --key FILE   PEM certificate chain and key (default: a self-signed\n"
         "                           one made at the first start in the state folder)\n"
         "  --state-dir DIR          the state folder (default $XDG_STATE_HOME/sorvanel, or\n"
         "                           ~/.local/state/sorvanel)\n"
         "  --models DIR             the recognition models (default: the build's folder)\n"
         "  --workers N              engine threads (default: the number of cores)\n"
         "  --queue N                requests waiting for a worker before the service\n"
         "                           answers \"busy\" (default: 4 per worker)\n"
         "  --connections N          connections served at once (default: workers + queue + 8)\n"
         "  --keys-file FILE         more accepted key pairs, \"apikey secret\" a line\n"
         "  --token-secret-file FILE the secret that signs tokens (default: made at the\n"
         "                           first start in the state folder); instances that\n"
         "                           share it accept each other's tokens\n"
         "  --help, --version\n"
         "\n"
         "SIGTERM or SIGINT stops it: the requests under way are answered first.\n"
         "Exit status: 0 stopped by a signal, 1 start-up failed, 2 usage.\n";
}

}  // namespace sorvanel::service
