// sorvanel-service: the local recognition service. Loads the models, prepares its state
// folder (token secret, certificate), listens, and answers until SIGTERM or SIGINT.
//
// Exit status: 0 after a stop by signal, 1 when start-up fails (one line on standard
// error says why), 2 for a usage error.
#include <pthread.h>
#include <signal.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "engine/ocr_engine.h"
#include "https/https_server.h"
#include "service/accepted_keys.h"
#include "service/access_tokens.h"
#include "service/internal/credentials.h"
#include "service/internal/key_policy.h"
#include "service/recognition_service.h"
#include "service/request_limits.h"
#include "service/request_log.h"
#include "service/service_options.h"
#include "service/state_folder.h"
#include "service/worker_pool.h"

namespace {

using namespace sorvanel::service;
namespace engine = sorvanel::engine;
namespace https = sorvanel::https;

constexpr char kProgram[] = "sorvanel-service";
constexpr char kVersion[] = "0.1";

int Fail(const std::string& message) {
  std::fprintf(stderr, "%s: %s\n", kProgram, message.c_str());
  return 1;
}

// A client that goes away while its reply is written must not end the service; the
// stop signals are taken by sigwait, on the main thread only, so they are blocked
// before any thread starts (threads inherit the mask).
sigset_t BlockStopSignals() {
  ::signal(SIGPIPE, SIG_IGN);
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGTERM);
  sigaddset(&stopSignals, SIGINT);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
  return stopSignals;
}

// Every connection held takes a descriptor, and the server holds up to
// HttpsServerSettings::maxConnections (1000); the usual soft limit of 1024 leaves too few
// beside the models and the state folder, so it is raised to the hard limit (at most
// 65536, far more than the server holds).
void RaiseOpenFileLimit() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return;
  const rlim_t wanted = std::min<rlim_t>(limit.rlim_max, 65536);
  if (limit.rlim_cur >= wanted) return;
  limit.rlim_cur = wanted;
  ::setrlimit(RLIMIT_NOFILE, &limit);
}

std::string ListenAddress(const std::string& host, int port) {
  const bool ipv6 = host.find(':') != std::string::npos;
  return "https://" + (ipv6 ? "[" + host + "]" : host) + ":" + std::to_string(port);
}

std::unique_ptr<https::HttpsServer> StartServer(const ServiceOptions& options,
                                                const Credentials& credentials,
                                                const RecognitionService& service,
                                                std::string* error) {
  https::HttpsServerSettings settings;
  settings.host = options.host;
  settings.port = options.port;
  settings.certFile = credentials.certFile;
  settings.keyFile = credentials.keyFile;
  settings.connectionThreads = options.connections;
  settings.maxBodyBytes = kMaxBodyBytes;
  settings.maxBodyBytesInFlight = kMaxBodyBytesInFlight;
  return https::HttpsServer::Start(
      settings,
      [&service](https::HttpsRequest request) { return service.Handle(std::move(request)); },
      WriteLogLine, error);
}

// Everything after the options: start, answer until a stop signal, stop.
int Run(const ServiceOptions& options, const sigset_t& stopSignals) {
  std::string error;
  const std::optional<AcceptedKeys> keys = ChooseAcceptedKeys(options, &error);
  if (!keys) return Fail(error);
  const std::optional<Credentials> credentials = PrepareCredentials(options, &error);
  if (!credentials) return Fail(error);
  const AccessTokens tokens(credentials->tokenSecret);

  // The models are loaded before the port opens: once the address is printed, the
  // service answers at full speed.
  const std::unique_ptr<engine::OcrEngine> engine =
      engine::OcrEngine::Load(options.modelsDir, &error);
  if (!engine)
    return Fail(error.empty() ? "cannot load the models in " + options.modelsDir : error);

  WorkerPool workers(options.workers, static_cast<std::size_t>(options.queue));
  const RecognitionService service(*engine, workers, tokens, *keys);
  std::unique_ptr<https::HttpsServer> server = StartServer(options, *credentials, service, &error);
  if (!server) return Fail(error);
  if (!options.portFile.empty() &&
      !WriteFileAtomically(options.portFile, std::to_string(server->port()) + "\n", 0644, &error)) {
    server->Stop();
    return Fail(error);
  }
  std::fprintf(stderr, "%s: listening on %s (%d workers, queue %d)\n", kProgram,
               ListenAddress(options.host, server->port()).c_str(), options.workers, options.queue);
  std::fflush(stderr);

  int received = 0;
  while (sigwait(&stopSignals, &received) != 0) {
  }
  std::fprintf(stderr, "%s: stopping (signal %d): finishing the requests under way\n", kProgram,
               received);
  // Recognitions still waiting for a worker are answered "busy", for a balancer to send
  // elsewhere; those running finish; requests still arriving get kDrainTimeout.
  workers.StopTaking();
  server->Stop();
  workers.Shutdown();
  std::fprintf(stderr, "%s: stopped\n", kProgram);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const sigset_t stopSignals = BlockStopSignals();
  RaiseOpenFileLimit();
  std::string error;
  const std::optional<ServiceOptions> options = ParseServiceOptions(argc, argv, &error);
  if (!options) {
    std::fprintf(stderr, "%s: %s\n", kProgram, error.c_str());
    return 2;
  }
  if (options->help) {
    std::fputs(ServiceUsage().c_str(), stdout);
    return 0;
  }
  if (options->version) {
    std::printf("%s %s\n", kProgram, kVersion);
    return 0;
  }
  return Run(*options, stopSignals);
}
