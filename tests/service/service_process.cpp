/*
 * Runs sorvanel-service as a child process for tests and follows its standard error. The
 * constructor builds the arguments and environment before fork, can hand sockets over as systemd
 * does, and starts a collector thread that appends the child's standard error and reads the port
 * from the listening line. It then waits until the port is known, the output closes or the limit
 * passes. WaitForExit and Terminate reap the child once and cache its status, which the destructor
 * checks before it kills anything; ResidentKiB and CpuSeconds read /proc. TemporaryFolder creates
 * a unique folder and removes it with all its contents.
 */
#include "tests/service/service_process.h"

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

// The process environment is copied entry by entry into the child's, so LISTEN_ and LSAN_OPTIONS
// entries can be dropped or replaced on the way.
extern char** environ;

namespace sorvanel::test {
namespace {

constexpr char kListening[] = "listening on https://127.0.0.1:";
// Twenty digits hold any 64-bit pid.
constexpr std::size_t kPidDigits = 20;

// In the child between fork and exec (so only async-signal-safe calls): moves
// `sockets` to descriptors 3, 4, ... as systemd does, and writes the process's pid
// into `pidText`, kPidDigits characters of room.
void PassSockets(const std::vector<int>& sockets, char* pidText) {
  // Out of the way first, so that moving one does not overwrite another; these copies
  // close at exec.
  int high[16];
  // At most 16 sockets are moved; any beyond that are not passed to the child.
  const std::size_t count = std::min(sockets.size(), std::size(high));
  // With 100 as the minimum, F_DUPFD_CLOEXEC returns the lowest free descriptor at or above 100.
  // No copy can then sit on 3, 4, … before the dup2 loop fills those slots.
  for (std::size_t i = 0; i < count; ++i) high[i] = ::fcntl(sockets[i], F_DUPFD_CLOEXEC, 100);
  // Descriptors made by dup2 lack close-on-exec, so the targets survive execve while the high
  // copies close.
  for (std::size_t i = 0; i < count; ++i) ::dup2(high[i], 3 + static_cast<int>(i));
  char digits[kPidDigits];
  std::size_t length = 0;
  // Digits come out least significant first; pid 4711 gives '1', '1', '7', '4', and they are
  // reversed below.
  for (long pid = ::getpid(); pid > 0 && length < kPidDigits; pid /= 10) {
    digits[length++] = static_cast<char>('0' + pid % 10);
  }
  for (std::size_t i = 0; i < length; ++i) pidText[i] = digits[length - 1 - i];
  pidText[length] = '\0';
}

}  // namespace

ServiceProcess::ServiceProcess(const std::string& stateDir,
                               const std::vector<std::string>& arguments,
                               std::chrono::milliseconds limit,
                               const std::vector<int>& passedSockets)
    : stateDir_(stateDir) {
  // The read end goes to the collector thread and the write end becomes the child's fd 2.
  // O_CLOEXEC keeps both ends out of the program that is started, apart from that fd 2.
  int err[2];
  if (::pipe2(err, O_CLOEXEC) != 0) return;
  // Port 0 lets the system pick the port, and the collector learns which one from standard error.
  std::vector<std::string> all = {SORVANEL_SERVICE_PROGRAM, "--listen", "127.0.0.1:0",
                                  "--state-dir", stateDir};
  all.insert(all.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  // argv points into `all`, which lives until the constructor returns, well past fork and exec.
  for (std::string& argument : all) argv.push_back(argument.data());
  argv.push_back(nullptr);
  // The environment is the test's, with the leak checker of a sanitizer build told
  // what the uninstrumented ONNX Runtime keeps (made before fork: the child only execs).
  std::vector<std::string> environment;
  std::string leakOptions = "LSAN_OPTIONS=suppressions=" SORVANEL_LSAN_SUPPRESSIONS;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    // When sockets are passed, inherited LISTEN_ entries are dropped so only the ones added below
    // reach the child. Otherwise they pass through unchanged.
    if (!passedSockets.empty() && std::strncmp(*entry, "LISTEN_", 7) == 0) continue;
    if (std::strncmp(*entry, "LSAN_OPTIONS=", 13) == 0) {
      // An existing LSAN_OPTIONS keeps its own settings and gains the suppressions file; without
      // one, the default entry above is used. Either way, exactly one LSAN_OPTIONS entry is
      // pushed.
      leakOptions = std::string(*entry) + ":suppressions=" SORVANEL_LSAN_SUPPRESSIONS;
    } else {
      environment.emplace_back(*entry);
    }
  }
  environment.push_back(leakOptions);
  // The child's own pid is written into the room left here, after fork.
  char* listenPid = nullptr;
  if (!passedSockets.empty()) {
    environment.push_back("LISTEN_FDS=" + std::to_string(passedSockets.size()));
    // Twenty blanks are reserved because the child's pid is known only after fork.
    environment.push_back("LISTEN_PID=" + std::string(kPidDigits, ' '));
  }
  std::vector<char*> envp;
  for (std::string& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);
  // The LISTEN_PID entry is the last one before the nullptr. The pointer skips its 11-character
  // name to land on the blanks.
  if (!passedSockets.empty()) listenPid = envp[envp.size() - 2] + sizeof "LISTEN_PID=" - 1;
  pid_ = ::fork();
  // In the child, stdin and stdout go to /dev/null and stderr to the pipe. Sockets are moved only
  // afterwards, so if the /dev/null descriptor landed on 3, it is simply overwritten.
  if (pid_ == 0) {
    const int null = ::open("/dev/null", O_RDWR);
    ::dup2(null, 0);
    ::dup2(null, 1);
    ::dup2(err[1], 2);
    if (listenPid != nullptr) PassSockets(passedSockets, listenPid);
    ::execve(argv[0], argv.data(), envp.data());
    // Reached only if execve fails. _exit leaves the inherited atexit handlers and stream buffers
    // untouched, and the nonzero status reaches WaitForExit.
    _exit(127);
  }
  ::close(err[1]);
  // A failed fork leaves pid_ negative, which WaitForExit and Terminate report as -1.
  if (pid_ < 0) {
    ::close(err[0]);
    return;
  }
  // The thread owns the read end and closes it once the child's standard error ends.
  collector_ = std::thread([this, fd = err[0]] { Collect(fd); });
  std::unique_lock lock(mutex_);
  // The wait returns when a port is seen, when standard error closes (the child ended or exec
  // failed), or when the limit passes.
  changed_.wait_for(lock, limit, [this] { return port_ > 0 || errorClosed_; });
}

ServiceProcess::~ServiceProcess() {
  // A child already reaped is not signalled again, because its pid may by then belong to another
  // process.
  if (pid_ > 0 && !exitStatus_) {
    ::kill(pid_, SIGKILL);
    int status = 0;
    ::waitpid(pid_, &status, 0);
  }
  // This join completes because the pipe's write end closes when the killed child dies.
  if (collector_.joinable()) collector_.join();
}

void ServiceProcess::Collect(int fd) {
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    // Interrupted reads are retried; any other error, or end of file, ends collection.
    if (n < 0 && errno == EINTR) continue;
    std::lock_guard lock(mutex_);
    if (n <= 0) {
      errorClosed_ = true;
      changed_.notify_all();
      break;
    }
    error_.append(buffer, static_cast<std::size_t>(n));
    changed_.notify_all();
    // The whole accumulated output is searched, not just the latest chunk, so the line is found
    // even when a read splits its prefix.
    if (port_ == 0) {
      const std::size_t at = error_.find(kListening);
      if (at != std::string::npos) {
        port_ = std::atoi(error_.c_str() + at + sizeof kListening - 1);
        changed_.notify_all();
      }
    }
  }
  ::close(fd);
}

std::string ServiceProcess::host() const { return "127.0.0.1:" + std::to_string(port_); }

std::string ServiceProcess::ErrorOutput() const {
  std::lock_guard lock(mutex_);
  return error_;
}

// The last check separates finding the text from giving up because the pipe closed or the time ran
// out.
bool ServiceProcess::WaitForOutput(const std::string& text, std::chrono::milliseconds limit) const {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, limit, [&] {
    return error_.find(text) != std::string::npos || errorClosed_;
  }) && error_.find(text) != std::string::npos;
}

int ServiceProcess::WaitForExit(std::chrono::milliseconds limit) {
  if (pid_ <= 0) return -1;
  // The status is cached, so a second call, Terminate or the destructor never waits on a pid that
  // is already reaped.
  if (exitStatus_) return *exitStatus_;
  const auto deadline = std::chrono::steady_clock::now() + limit;
  int status = 0;
  for (;;) {
    // Polls every 20 ms with WNOHANG so the deadline can be enforced. On timeout the child is
    // killed, reaped, and -1 is cached.
    const pid_t done = ::waitpid(pid_, &status, WNOHANG);
    if (done == pid_) break;
    if (std::chrono::steady_clock::now() >= deadline) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, &status, 0);
      exitStatus_ = -1;
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // A death by signal is reported as -1, the same as a timeout.
  exitStatus_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  // The collector ends when the program's standard error closes.
  if (collector_.joinable()) collector_.join();
  return *exitStatus_;
}

int ServiceProcess::Terminate(std::chrono::milliseconds limit) {
  if (pid_ <= 0) return -1;
  // SIGTERM asks for an orderly stop. A child whose status is already cached gets no signal; its
  // status is returned as it is.
  if (!exitStatus_) ::kill(pid_, SIGTERM);
  return WaitForExit(limit);
}

long ServiceProcess::ResidentKiB() const {
  std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    // The VmRSS value is in kB; "VmRSS:   123456 kB" gives 123456, since atol skips the blanks.
    // The result is 0 when the file or the line is missing, as after the process is reaped.
    if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
  }
  return 0;
}

double ServiceProcess::CpuSeconds() const {
  std::ifstream stat("/proc/" + std::to_string(pid_) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  // The fields after the command name, which is in parentheses and may hold blanks.
  const std::size_t close = text.rfind(')');
  if (close == std::string::npos) return 0;
  // Skipping the ')' and one blank leaves field 3, the state, as the first word read.
  std::istringstream fields(text.substr(close + 2));
  std::string field;
  long ticks = 0;
  // Fields are numbered from 3 to match that start. The two tick counts are divided by _SC_CLK_TCK
  // to give seconds.
  for (int index = 3; fields >> field; ++index) {
    if (index == 14 || index == 15) ticks += std::atol(field.c_str());  // utime, stime
    if (index == 15) break;
  }
  return static_cast<double>(ticks) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

TemporaryFolder::TemporaryFolder() {
  // mkdtemp replaces the six X's in place with a unique suffix and creates the folder. On failure
  // path_ stays empty, which the fixture's SetUp asserts against.
  std::string pattern = std::filesystem::temp_directory_path() / "sorvanel-service-XXXXXX";
  if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
}

TemporaryFolder::~TemporaryFolder() {
  std::error_code ignored;
  // Removal errors go into `ignored`, so the destructor never throws, and an empty path_ removes
  // nothing.
  if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
}

}  // namespace sorvanel::test
