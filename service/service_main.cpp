// sorvanel-service: the local recognition service. Loads the models, prepares its state
// folder (token secret, certificate), listens, and answers until SIGTERM or SIGINT.
//
// Given a listening socket by systemd (socket activation), it serves that one; with
// --idle-exit it ends itself after that long without a request.
//
// Exit status: 0 after a stop by signal or when idle, 1 when start-up fails (one line
// on standard error says why), 2 for a usage error.
#include <pthread.h>
#include <signal.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "engine/ocr_engine.h"
#include "https/https_server.h"
#include "service/accepted_keys.h"
#include "service/access_tokens.h"
#include "service/internal/credentials.h"
#include "service/internal/heap.h"
#include "service/internal/idle_watch.h"
#include "service/internal/key_policy.h"
#include "service/internal/systemd_socket.h"
#include "service/internal/wait_for_stop.h"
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

// The address served: systemd's socket when it passed one, else --listen.
std::string ServedHost(const ServiceOptions& options, const PassedSocket& passed) {
  return passed.fd >= 0 ? passed.host : options.host;
}

std::unique_ptr<https::HttpsServer> StartServer(const ServiceOptions& options,
                                                const PassedSocket& passed,
                                                const Credentials& credentials,
                                                const RecognitionService& service, IdleWatch& idle,
                                                std::string* error) {
  https::HttpsServerSettings settings;
  settings.host = ServedHost(options, passed);
  settings.port = options.port;
  settings.listenFd = passed.fd;
  settings.certFile = credentials.certFile;
  settings.keyFile = credentials.keyFile;
  settings.connectionThreads = options.connections;
  settings.maxBodyBytes = kMaxBodyBytes;
  settings.maxBodyBytesInFlight = kMaxBodyBytesInFlight;
  return https::HttpsServer::Start(
      settings,
      [&service, &idle](https::HttpsRequest request) {
        const IdleWatch::Busy busy(idle);
        return service.Handle(std::move(request));
      },
      WriteLogLine, error);
}

// The line that says the service answers, which scripts and tests wait for.
void ReportListening(const ServiceOptions& options, const std::string& host, int port,
                     bool fromSystemd) {
  std::string idleText;
  if (options.idleExitSeconds > 0) {
    idleText = ", ends after " + std::to_string(options.idleExitSeconds) + " s idle";
  }
  std::fprintf(stderr, "%s: listening on %s (%s%d workers, queue %d%s)\n", kProgram,
               ListenAddress(host, port).c_str(), fromSystemd ? "the socket from systemd, " : "",
               options.workers, options.queue, idleText.c_str());
  std::fflush(stderr);
}

// `received`: the stop signal, or 0 when the idle time ran out.
void ReportStopping(int received, int idleSeconds) {
  if (received == 0) {
    std::fprintf(stderr, "%s: stopping: %d s without a request\n", kProgram, idleSeconds);
  } else {
    std::fprintf(stderr, "%s: stopping (signal %d): finishing the requests under way\n", kProgram,
                 received);
  }
}

// Everything after the options: start, answer until a stop signal or the idle time,
// stop.
int Run(const ServiceOptions& options, const PassedSocket& passed, const sigset_t& stopSignals) {
  std::string error;
  // The keys follow the address really served: systemd's socket's, when it passed one.
  ServiceOptions served = options;
  served.host = ServedHost(options, passed);
  const std::optional<AcceptedKeys> keys = ChooseAcceptedKeys(served, &error);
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
  std::fprintf(stderr, "%s: models loaded from %s\n", kProgram, options.modelsDir.c_str());

  WorkerPool workers(options.workers, static_cast<std::size_t>(options.queue));
  const RecognitionService service(*engine, workers, tokens, *keys);
  IdleWatch idle{std::chrono::seconds(options.idleExitSeconds)};
  std::unique_ptr<https::HttpsServer> server =
      StartServer(options, passed, *credentials, service, idle, &error);
  if (!server) return Fail(error);
  if (!options.portFile.empty() &&
      !WriteFileAtomically(options.portFile, std::to_string(server->port()) + "\n", 0644, &error)) {
    server->Stop();
    return Fail(error);
  }
  ReportListening(options, ServedHost(options, passed), server->port(), passed.fd >= 0);
  ReportStopping(WaitForStop(stopSignals, idle), options.idleExitSeconds);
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
  SetUpHeap();  // before any thread starts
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
  if (options->makeState) {
    return PrepareCredentials(*options, &error) ? 0 : Fail(error);
  }
  // Taken before any thread starts: it reads and clears the environment.
  const std::optional<PassedSocket> passed = TakeSystemdSocket(&error);
  if (!passed) return Fail(error);
  return Run(*options, *passed, stopSignals);
}
