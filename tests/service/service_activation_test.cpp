// sorvanel-service started on demand, as its systemd units start it: the listening
// socket handed over at descriptor 3 (LISTEN_FDS, LISTEN_PID), and the end after the
// idle time of --idle-exit. The program runs as a process; the client reaches it
// through the socket the test made.
#include <netinet/in.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "tests/service/service_fixture.h"

namespace sorvanel::test {
namespace {

using std::chrono::seconds;

// A TCP or UDP socket on 127.0.0.1 and a port of the system's choosing, listening when
// asked; closed with the object.
class LoopbackSocket {
 public:
  LoopbackSocket(int type, bool listening) : fd_(::socket(AF_INET, type | SOCK_CLOEXEC, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        (listening && ::listen(fd_, 16) != 0) ||
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      return;
    }
    port_ = ntohs(address.sin_port);
  }
  ~LoopbackSocket() { ::close(fd_); }
  LoopbackSocket(const LoopbackSocket&) = delete;
  LoopbackSocket& operator=(const LoopbackSocket&) = delete;

  int fd() const { return fd_; }
  int port() const { return port_; }

 private:
  int fd_;
  int port_ = 0;
};

class ServiceActivationTest : public ServiceFixture {};

TEST_F(ServiceActivationTest, ServesThePassedSocketAndEndsWhenIdle) {
  const LoopbackSocket socket(SOCK_STREAM, true);
  ASSERT_GT(socket.port(), 0);
  // --listen 127.0.0.1:0 is given too, and must not be used.
  ServiceProcess service(folder_.File("state"), {"--idle-exit", "2"}, seconds(120), {socket.fd()});
  ASSERT_TRUE(service.listening()) << service.ErrorOutput();
  EXPECT_EQ(service.port(), socket.port());
  EXPECT_NE(service.ErrorOutput().find("the socket from systemd"), std::string::npos)
      << service.ErrorOutput();
  UseService(service);
  EXPECT_FALSE(DemoToken().empty()) << service.ErrorOutput();
  // Two seconds after that request it ends by itself, as after a stop.
  EXPECT_EQ(service.WaitForExit(seconds(60)), 0) << service.ErrorOutput();
  EXPECT_NE(service.ErrorOutput().find("stopping: 2 s without a request"), std::string::npos)
      << service.ErrorOutput();
}

TEST_F(ServiceActivationTest, MakeStateMakesTheCertificateAndKeepsIt) {
  // What the socket unit runs before it listens: a client that starts the service with
  // its connection must find the certificate it is to trust already there.
  const std::string state = folder_.File("state");
  ServiceProcess first(state, {"--make-state"});
  EXPECT_EQ(first.WaitForExit(), 0) << first.ErrorOutput();
  EXPECT_FALSE(first.listening());
  const std::string certificate = ReadBytes(state + "/cert.pem");
  const std::string secret = ReadBytes(state + "/token-secret");
  EXPECT_NE(certificate.find("BEGIN CERTIFICATE"), std::string::npos);
  EXPECT_FALSE(secret.empty());
  // Once made, they stay: the service started next serves with that certificate.
  ServiceProcess again(state, {"--make-state"});
  EXPECT_EQ(again.WaitForExit(), 0) << again.ErrorOutput();
  EXPECT_EQ(ReadBytes(state + "/cert.pem"), certificate);
  EXPECT_EQ(ReadBytes(state + "/token-secret"), secret);
}

TEST_F(ServiceActivationTest, RefusesWhatIsNotOneListeningTcpSocket) {
  const LoopbackSocket datagram(SOCK_DGRAM, false);
  const LoopbackSocket unlistened(SOCK_STREAM, false);
  const LoopbackSocket first(SOCK_STREAM, true);
  const LoopbackSocket second(SOCK_STREAM, true);
  struct Case {
    const char* name;
    std::vector<int> sockets;
    const char* message;
  };
  const Case cases[] = {
      {"a datagram socket", {datagram.fd()}, "is not a stream socket"},
      {"a socket that does not listen", {unlistened.fd()}, "is not listening"},
      {"two sockets", {first.fd(), second.fd()}, "systemd passed 2 sockets"},
  };
  for (const Case& c : cases) {
    ServiceProcess service(folder_.File("state"), {}, seconds(60), c.sockets);
    EXPECT_EQ(service.WaitForExit(), 1) << c.name << ": " << service.ErrorOutput();
    EXPECT_NE(service.ErrorOutput().find(c.message), std::string::npos)
        << c.name << ": " << service.ErrorOutput();
  }
}

TEST_F(ServiceActivationTest, SocketsAnnouncedForAnotherProcessAreNotTaken) {
  // What a service started by a socket-activated parent inherits: the parent's
  // announcement. It listens where told, and with no request ends after the idle time.
  ::setenv("LISTEN_PID", "1", 1);
  ::setenv("LISTEN_FDS", "1", 1);
  ServiceProcess service(folder_.File("state"), {"--idle-exit", "1"});
  ::unsetenv("LISTEN_PID");
  ::unsetenv("LISTEN_FDS");
  ASSERT_TRUE(service.listening()) << service.ErrorOutput();
  EXPECT_EQ(service.ErrorOutput().find("the socket from systemd"), std::string::npos)
      << service.ErrorOutput();
  EXPECT_EQ(service.WaitForExit(seconds(60)), 0) << service.ErrorOutput();
}

}  // namespace
}  // namespace sorvanel::test
