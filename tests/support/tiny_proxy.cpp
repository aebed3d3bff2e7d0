/*
 * Runs tinyproxy as a child process on a free loopback port for tests that need a proxy. The
 * constructor makes a private folder, writes a config and a log file there, spawns the proxy and
 * polls until its port accepts, trying up to five ports. Stop ends the child with SIGTERM, then
 * SIGKILL after 3 s. The destructor stops it and deletes the folder, log included.
 */
#include "tests/support/tiny_proxy.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "tests/support/test_server.h"

namespace sorvanel::test {

namespace {

using namespace std::chrono_literals;

// WNOHANG returns 0 while the child runs and the pid once it has exited, which also reaps it.
bool Exited(pid_t pid) {
  int status = 0;
  return ::waitpid(pid, &status, WNOHANG) == pid;
}

// Starts tinyproxy in the foreground with its output going to `logFile`; -1 on failure.
pid_t Spawn(const std::string& config, const std::string& logFile) {
  // The child applies these in order: stdout appends to the log, stderr becomes a copy of stdout,
  // and stdin reads /dev/null.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, logFile.c_str(),
                                   O_WRONLY | O_CREAT | O_APPEND, 0644);
  posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  // argv needs non-const char*, hence the writable strings.
  std::string program = "tinyproxy", foreground = "-d", configFlag = "-c", configPath = config;
  char* argv[] = {program.data(), foreground.data(), configFlag.data(), configPath.data(), nullptr};
  pid_t pid = -1;
  // posix_spawnp looks the program up in PATH.
  const int result = posix_spawnp(&pid, "tinyproxy", &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  return result == 0 ? pid : -1;
}

}  // namespace

TinyProxy::TinyProxy() {
  std::error_code error;
  std::string pattern = std::filesystem::temp_directory_path(error) / "sorvanel-proxy-XXXXXX";
  // On failure pid_ keeps its initial value and the object holds no proxy.
  if (error || ::mkdtemp(pattern.data()) == nullptr) return;
  directory_ = pattern;
  logFile_ = directory_ + "/tinyproxy.log";
  const std::string config = directory_ + "/tinyproxy.conf";

  // The free port is found by binding and releasing it, so another process may take it
  // before tinyproxy does: then try another.
  for (int attempt = 0; attempt < 5 && pid_ < 0; ++attempt) {
    const int port = UnusedLoopbackPort();
    // Port 0 means the probe failed, so this attempt is skipped.
    if (port == 0) continue;
    {
      // No ConnectPort line: CONNECT is allowed to every port.
      std::ofstream out(config, std::ios::trunc);
      out << "Port " << port << "\n"
          << "Listen 127.0.0.1\n"
          << "Timeout 30\n"
          << "MaxClients 50\n"
          << "LogLevel Connect\n"
          << "Allow 127.0.0.1\n";
      if (!out) return;
    }
    const pid_t pid = Spawn(config, logFile_);
    if (pid < 0) return;
    // Polls every 20 ms for at most 5 s.
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    bool exited = false;
    while (std::chrono::steady_clock::now() < deadline) {
      // A child that exited, perhaps because its port was taken, is already reaped, and the loop
      // moves on to the next attempt.
      if (Exited(pid)) {
        exited = true;
        break;
      }
      if (LoopbackAccepts(port)) {
        pid_ = pid;
        port_ = port;
        break;
      }
      std::this_thread::sleep_for(20ms);
    }
    // A child that neither listened nor exited in time is killed and reaped before the next
    // attempt.
    if (pid_ < 0 && !exited) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
    }
  }
}

TinyProxy::~TinyProxy() {
  Stop();
  if (directory_.empty()) return;
  std::error_code ignored;
  std::filesystem::remove_all(directory_, ignored);
}

void TinyProxy::Stop() {
  // Stop can be called more than once: after the first call pid_ is -1.
  if (pid_ <= 0) return;
  ::kill(pid_, SIGTERM);
  const auto deadline = std::chrono::steady_clock::now() + 3s;
  while (!Exited(pid_)) {
    // The child gets 3 s to exit after SIGTERM before SIGKILL.
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
      break;
    }
    std::this_thread::sleep_for(10ms);
  }
  pid_ = -1;
}

std::string TinyProxy::Address() const { return "127.0.0.1:" + std::to_string(port_); }

std::string TinyProxy::Log() const {
  std::ifstream in(logFile_);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace sorvanel::test
