// The command line of sorvanel-service: its options, their defaults and their parsing.
//
// Pure parsing; safe on any thread.
#ifndef SORVANEL_SERVICE_SERVICE_OPTIONS_H_
#define SORVANEL_SERVICE_SERVICE_OPTIONS_H_

#include <optional>
#include <string>

namespace sorvanel::service {

struct ServiceOptions {
  std::string host = "127.0.0.1";  // --listen ADDRESS:PORT
  int port = 8443;                 // 0: any free port
  std::string portFile;            // --port-file: where to write the port once listening
  std::string certFile;            // --cert and --key: given together, or neither
  std::string keyFile;
  std::string stateDir;         // --state-dir; empty: DefaultStateFolder()
  std::string modelsDir;        // --models; DefaultModelsFolder() by default
  int idleExitSeconds = 0;      // --idle-exit: end after this long without a request; 0 never
  int workers = 0;              // --workers; the number of cores by default
  int queue = 0;                // --queue; 4 per worker by default
  int connections = 0;          // --connections; workers + queue + 8 by default
  std::string keysFile;         // --keys-file
  std::string tokenSecretFile;  // --token-secret-file
  bool makeState = false;       // --make-state: prepare the state folder and exit
  bool help = false;            // --help
  bool version = false;         // --version
};

// The options of `argv` (argv[0] is the program), defaults filled in. Each option
// takes its value as the next argument or after "=". Neutral result: std::nullopt, with
// a one-line message in *error, for an unknown option, a missing or malformed value,
// or --cert without --key (or the reverse).
[[nodiscard]] std::optional<ServiceOptions> ParseServiceOptions(int argc, const char* const* argv,
                                                                std::string* error);

// The text of --help.
std::string ServiceUsage();

}  // namespace sorvanel::service

#endif  // SORVANEL_SERVICE_SERVICE_OPTIONS_H_
