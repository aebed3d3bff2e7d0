// Test support: sorvanel-service run as a real process, as a user would start it.
//
// The service listens on 127.0.0.1 and a port it picks (--listen 127.0.0.1:0), keeps its
// state in the folder given, and is waited for until it prints its "listening on" line;
// its standard error is collected all along (the request log among it). The destructor
// kills a service still running. Not copyable; use each object from one thread (the
// collecting thread is its own).
#ifndef SORVANEL_TESTS_SERVICE_SERVICE_PROCESS_H_
#define SORVANEL_TESTS_SERVICE_SERVICE_PROCESS_H_

#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace sorvanel::test {

class ServiceProcess {
 public:
  // Starts SORVANEL_SERVICE_PROGRAM with "--listen 127.0.0.1:0 --state-dir <stateDir>"
  // and `arguments`, and waits up to `limit` for it to listen or to end.
  // `passedSockets` reach the program as descriptors 3, 4, ..., announced in its
  // environment as systemd announces the sockets of a socket unit (LISTEN_FDS, and
  // LISTEN_PID naming the program's process).
  ServiceProcess(const std::string& stateDir, const std::vector<std::string>& arguments = {},
                 std::chrono::milliseconds limit = std::chrono::seconds(120),
                 const std::vector<int>& passedSockets = {});
  ~ServiceProcess();
  ServiceProcess(const ServiceProcess&) = delete;
  ServiceProcess& operator=(const ServiceProcess&) = delete;

  // Whether it printed its address; port() is then the port.
  bool listening() const { return port_ > 0; }
  int port() const { return port_; }
  pid_t pid() const { return pid_; }
  // "127.0.0.1:<port>", the form of the client's service host.
  std::string host() const;
  // The certificate it made in its state folder, which a client trusts as CA file.
  std::string caFile() const { return stateDir_ + "/cert.pem"; }
  const std::string& stateDir() const { return stateDir_; }

  // Everything it wrote on standard error so far.
  std::string ErrorOutput() const;
  // Waits up to `limit` until its standard error holds `text` (a log line is written
  // just after its reply, so a client may see the reply first); whether it does.
  bool WaitForOutput(const std::string& text,
                     std::chrono::milliseconds limit = std::chrono::seconds(10)) const;

  // Sends SIGTERM and waits up to `limit` for the exit. The exit status; -1 when it
  // did not end in time (it is then killed) or ended by a signal.
  int Terminate(std::chrono::milliseconds limit = std::chrono::seconds(60));
  // Waits up to `limit` for the exit without signalling (a start-up failure).
  int WaitForExit(std::chrono::milliseconds limit = std::chrono::seconds(60));

  // Its resident memory (VmRSS) in KiB, and the processor time it has used (user and
  // system) in seconds; 0 when /proc cannot tell.
  long ResidentKiB() const;
  double CpuSeconds() const;

 private:
  void Collect(int fd);

  std::string stateDir_;
  pid_t pid_ = -1;
  int port_ = 0;
  std::optional<int> exitStatus_;
  std::thread collector_;
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::string error_;
  bool errorClosed_ = false;
};

// A fresh temporary folder, removed with what it holds when the object goes.
class TemporaryFolder {
 public:
  TemporaryFolder();
  ~TemporaryFolder();
  TemporaryFolder(const TemporaryFolder&) = delete;
  TemporaryFolder& operator=(const TemporaryFolder&) = delete;
  const std::string& path() const { return path_; }
  // path() + "/" + name.
  std::string File(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

}  // namespace sorvanel::test

#endif  // SORVANEL_TESTS_SERVICE_SERVICE_PROCESS_H_
