// sorvanel-service: the local recognition service. Loads the models, prepares its state
// folder (token secret, certificate), listens, and answers until SIGTERM or SIGINT.
//
// Exit status: 0 after a stop by signal, 1 when start-up fails (one line on standard
// error says why), 2 for a usage error.
#include <pthread.h>
#include <signal.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "engine/ocr_engine.h"
#include "https/https_server.h"
#include "service/accepted_keys.h"
#include "service/access_tokens.h"
#include "service/recognition_service.h"
#include "service/request_limits.h"
#include "service/request_log.h"
#include "service/self_signed_certificate.h"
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

struct Credentials {
  std::string tokenSecret;
  std::string certFile;
  std::string keyFile;
};

// The token secret and the certificate: given by options, or kept in the state folder
// and made there at the first start.
std::optional<Credentials> PrepareCredentials(const ServiceOptions& options, std::string* error) {
  Credentials credentials{std::string(), options.certFile, options.keyFile};
  if (!options.tokenSecretFile.empty()) {
    std::optional<std::string> secret = ReadTokenSecretFile(options.tokenSecretFile, error);
    if (!secret) return std::nullopt;
    credentials.tokenSecret = std::move(*secret);
  }
  if (!credentials.tokenSecret.empty() && !credentials.certFile.empty()) return credentials;

  const std::string folder =
      options.stateDir.empty() ? sorvanel::DefaultStateFolder() : options.stateDir;
  if (folder.empty()) {
    *error = "no state folder: set HOME or XDG_STATE_HOME, or give --state-dir";
    return std::nullopt;
  }
  if (!EnsureStateFolder(folder, error)) return std::nullopt;
  const StateFolderLock lock(folder);
  if (credentials.tokenSecret.empty()) {
    std::optional<std::string> secret = LoadOrMakeTokenSecret(folder, error);
    if (!secret) return std::nullopt;
    credentials.tokenSecret = std::move(*secret);
  }
  if (credentials.certFile.empty()) {
    credentials.certFile = folder + "/" + sorvanel::kCertificateFileName;
    credentials.keyFile = folder + "/" + kKeyFileName;
    std::error_code code;
    const bool both = std::filesystem::exists(credentials.certFile, code) &&
                      std::filesystem::exists(credentials.keyFile, code);
    if (!both && !MakeSelfSignedCertificate(credentials.certFile, credentials.keyFile, error)) {
      return std::nullopt;
    }
  }
  return credentials;
}

std::string ListenAddress(const std::string& host, int port) {
  const bool ipv6 = host.find(':') != std::string::npos;
  return "https://" + (ipv6 ? "[" + host + "]" : host) + ":" + std::to_string(port);
}

}  // namespace

int main(int argc, char** argv) {
  // A client that goes away while its reply is written must not end the service; the
  // stop signals are taken by sigwait below, on this thread only, so they are blocked
  // before any thread starts (threads inherit the mask).
  ::signal(SIGPIPE, SIG_IGN);
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGTERM);
  sigaddset(&stopSignals, SIGINT);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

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

  AcceptedKeys keys;
  if (!options->keysFile.empty() && !keys.AddFile(options->keysFile, &error)) return Fail(error);
  const std::optional<Credentials> credentials = PrepareCredentials(*options, &error);
  if (!credentials) return Fail(error);
  const AccessTokens tokens(credentials->tokenSecret);

  // The models are loaded before the port opens: once the address is printed, the
  // service answers at full speed.
  const std::unique_ptr<engine::OcrEngine> engine =
      engine::OcrEngine::Load(options->modelsDir, &error);
  if (!engine)
    return Fail(error.empty() ? "cannot load the models in " + options->modelsDir : error);

  WorkerPool workers(options->workers, static_cast<std::size_t>(options->queue));
  const RecognitionService service(*engine, workers, tokens, keys);
  https::HttpsServerSettings settings;
  settings.host = options->host;
  settings.port = options->port;
  settings.certFile = credentials->certFile;
  settings.keyFile = credentials->keyFile;
  settings.connectionThreads = options->connections;
  settings.maxBodyBytes = kMaxBodyBytes;
  std::unique_ptr<https::HttpsServer> server = https::HttpsServer::Start(
      settings, [&service](const https::HttpsRequest& request) { return service.Handle(request); },
      WriteLogLine, &error);
  if (!server) return Fail(error);

  if (!options->portFile.empty() &&
      !WriteFileAtomically(options->portFile, std::to_string(server->port()) + "\n", 0644,
                           &error)) {
    server->Stop();
    return Fail(error);
  }
  std::fprintf(stderr, "%s: listening on %s (%d workers, queue %d)\n", kProgram,
               ListenAddress(options->host, server->port()).c_str(), options->workers,
               options->queue);
  std::fflush(stderr);

  int received = 0;
  while (sigwait(&stopSignals, &received) != 0) {
  }
  std::fprintf(stderr, "%s: stopping (signal %d): finishing the requests under way\n", kProgram,
               received);
  server->Stop();
  workers.Shutdown();
  std::fprintf(stderr, "%s: stopped\n", kProgram);
  return 0;
}
