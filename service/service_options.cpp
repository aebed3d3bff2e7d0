#include "service/service_options.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <charconv>
#include <limits>
#include <string_view>
#include <thread>

#include "service/internal/models_folder.h"

namespace sorvanel::service {
namespace {

// Bounds that keep a typing slip from starting thousands of threads.
constexpr int kMaxWorkers = 256;
constexpr int kMaxQueue = 10000;
constexpr int kMaxConnections = 4096;

// The options as CLI11 recognised them, before they are checked; the counts stay text
// so that a malformed one is told in our words.
struct GivenOptions {
  std::string listen;
  std::string workers, queue, connections, idleExit;
};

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

// The options that take a file or folder, each kept as it is given.
constexpr std::pair<const char*, std::string ServiceOptions::*> kTextOptions[] = {
    {"--port-file", &ServiceOptions::portFile},
    {"--cert", &ServiceOptions::certFile},
    {"--key", &ServiceOptions::keyFile},
    {"--state-dir", &ServiceOptions::stateDir},
    {"--models", &ServiceOptions::modelsDir},
    {"--keys-file", &ServiceOptions::keysFile},
    {"--token-secret-file", &ServiceOptions::tokenSecretFile}};

// The options, each taking its value as the next argument or after "="; their help is
// ServiceUsage's text, laid out by hand.
void AddOptions(CLI::App& app, ServiceOptions& options, GivenOptions& given) {
  app.add_option("--listen", given.listen);
  for (const auto& [name, member] : kTextOptions) app.add_option(name, options.*member);
  app.add_option("--workers", given.workers);
  app.add_option("--queue", given.queue);
  app.add_option("--connections", given.connections);
  app.add_option("--idle-exit", given.idleExit);
  app.add_flag("--version", options.version);
  app.add_flag("--make-state", options.makeState);
}

// The text options that were given must not be empty ("--models=").
std::optional<std::string> EmptyValue(const CLI::App& app, const ServiceOptions& options) {
  for (const auto& [name, member] : kTextOptions) {
    if (app.count(name) > 0 && (options.*member).empty()) {
      return "option " + std::string(name) + " needs a value";
    }
  }
  return std::nullopt;
}

// Checks what CLI11 collected and fills in the defaults that follow from each other.
std::optional<std::string> Finish(const CLI::App& app, const GivenOptions& given,
                                  ServiceOptions& options) {
  if (!app.remaining().empty()) {
    return "unknown option " + app.remaining().front() + " (see --help)";
  }
  if (app.count("--listen") > 0 && !SplitListen(given.listen, options)) {
    return "option --listen takes ADDRESS:PORT (e.g. 127.0.0.1:8443), not \"" + given.listen + "\"";
  }
  int counts[4] = {-1, -1, -1, -1};  // workers, queue, connections, idle; -1: not given
  const struct {
    const char* name;
    const std::string& text;
    int low, high;
  } countOptions[] = {{"--workers", given.workers, 1, kMaxWorkers},
                      {"--queue", given.queue, 0, kMaxQueue},
                      {"--connections", given.connections, 1, kMaxConnections},
                      {"--idle-exit", given.idleExit, 0, std::numeric_limits<int>::max()}};
  for (int i = 0; i < 4; ++i) {
    const auto& option = countOptions[i];
    if (app.count(option.name) == 0) continue;
    const std::optional<int> number = Number(option.text, option.low, option.high);
    if (!number) {
      return "option " + std::string(option.name) + " takes a whole number from " +
             std::to_string(option.low) + " to " + std::to_string(option.high) + ", not \"" +
             option.text + "\"";
    }
    counts[i] = *number;
  }
  if (std::optional<std::string> empty = EmptyValue(app, options)) return empty;
  if (options.certFile.empty() != options.keyFile.empty()) {
    return "options --cert and --key go together";
  }
  if (options.modelsDir.empty()) options.modelsDir = DefaultModelsFolder();
  options.idleExitSeconds = std::max(counts[3], 0);
  const int cores = static_cast<int>(std::thread::hardware_concurrency());
  options.workers = counts[0] > 0 ? counts[0] : std::clamp(cores, 1, kMaxWorkers);
  // Four waiting pictures per worker: at the engine's pace (about a second a picture)
  // a request then waits a few seconds at most, far inside the client's 60-second
  // stall limit, and the waiting pictures hold at most 40 MB per worker; a longer line
  // would only turn quick "busy" answers into slow time-outs.
  options.queue = counts[1] >= 0 ? counts[1] : std::min(4 * options.workers, kMaxQueue);
  // Enough connections for every running and waiting request, plus a few for tokens,
  // health checks and quick "busy" answers while the queue is full.
  options.connections =
      counts[2] > 0 ? counts[2] : std::min(options.workers + options.queue + 8, kMaxConnections);
  return std::nullopt;
}

// CLI11's word for a missing value ("--workers: 1 required N missing") in ours.
std::string ParseErrorText(const CLI::ParseError& failure) {
  const std::string text = failure.what();
  if (failure.get_name() == "ArgumentMismatch") {
    const std::size_t colon = text.find(':');
    if (colon != std::string::npos) return "option " + text.substr(0, colon) + " needs a value";
  }
  return text;
}

std::unique_ptr<CLI::App> MakeApp(ServiceOptions& options, GivenOptions& given) {
  auto app = std::make_unique<CLI::App>("", "sorvanel-service");
  // An option given twice takes its last value, as a script that appends options expects.
  app->option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
  app->allow_extras();
  AddOptions(*app, options, given);
  return app;
}

}  // namespace

std::optional<ServiceOptions> ParseServiceOptions(int argc, const char* const* argv,
                                                  std::string* error) {
  ServiceOptions options;
  GivenOptions given;
  const std::unique_ptr<CLI::App> app = MakeApp(options, given);
  try {
    app->parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    options.help = true;
    return options;
  } catch (const CLI::ParseError& failure) {
    *error = ParseErrorText(failure);
    return std::nullopt;
  }
  if (std::optional<std::string> failure = Finish(*app, given, options)) {
    *error = *failure;
    return std::nullopt;
  }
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
         "  --models DIR             the recognition models (default: those installed\n"
         "                           with the program, or else the build's folder)\n"
         "  --workers N              engine threads (default: the number of cores)\n"
         "  --queue N                requests waiting for a worker before the service\n"
         "                           answers \"busy\" (default: 4 per worker)\n"
         "  --connections N          requests served at once (default: workers + queue + 8)\n"
         "  --keys-file FILE         more accepted key pairs, \"apikey secret\" a line\n"
         "  --token-secret-file FILE the secret that signs tokens (default: made at the\n"
         "                           first start in the state folder); instances that\n"
         "                           share it accept each other's tokens\n"
         "  --idle-exit SECONDS      end after SECONDS without a request, with exit\n"
         "                           status 0 (default 0: never)\n"
         "  --make-state             make the state folder's certificate and token secret\n"
         "                           where missing, and exit (the socket unit runs it\n"
         "                           before it listens)\n"
         "  --help, --version\n"
         "\n"
         "Given a listening socket by systemd (LISTEN_FDS), it serves that one and\n"
         "ignores --listen.\n"
         "SIGTERM or SIGINT stops it: the requests under way are answered first.\n"
         "Exit status: 0 stopped by a signal or idle, 1 start-up failed, 2 usage.\n";
}

}  // namespace sorvanel::service
