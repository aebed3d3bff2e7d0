// sorvanel-service against clients that misbehave at the HTTP level, spoken to over raw
// TLS connections: a head without an end, a body that says it is too large, a POST
// without a length, and more silent connections than the service has threads. Each
// must be answered or dropped quickly, and the service must go on serving.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "client/access_token.h"
#include "tests/service/service_fixture.h"

namespace sorvanel::test {
namespace {

using namespace std::chrono_literals;

// One TLS connection to the service that trusts its certificate; what the test sends
// goes out as it is.
class RawConnection {
 public:
  RawConnection(const ServiceProcess& service, bool handshake = true) {
    context_.reset(SSL_CTX_new(TLS_client_method()));
    SSL_CTX_load_verify_locations(context_.get(), service.caFile().c_str(), nullptr);
    SSL_CTX_set_verify(context_.get(), SSL_VERIFY_PEER, nullptr);
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(service.port()));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    timeval timeout{20, 0};  // no test waits longer for the service
    ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    if (::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return;
    if (!handshake) {
      connected_ = true;
      return;
    }
    ssl_.reset(SSL_new(context_.get()));
    SSL_set_fd(ssl_.get(), fd_);
    SSL_set1_host(ssl_.get(), "127.0.0.1");
    connected_ = SSL_connect(ssl_.get()) == 1;
  }
  ~RawConnection() {
    ssl_.reset();
    if (fd_ >= 0) ::close(fd_);
  }

  bool connected() const { return connected_; }

  bool Send(const std::string& bytes) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
      const int n =
          SSL_write(ssl_.get(), bytes.data() + sent, static_cast<int>(bytes.size() - sent));
      if (n <= 0) return false;
      sent += static_cast<std::size_t>(n);
    }
    return true;
  }

  // Everything until the service closes the connection (or 20 s pass).
  std::string ReadToEnd() {
    std::string reply;
    char buffer[4096];
    for (;;) {
      const int n = SSL_read(ssl_.get(), buffer, sizeof buffer);
      if (n <= 0) break;
      reply.append(buffer, static_cast<std::size_t>(n));
    }
    ERR_clear_error();
    return reply;
  }

  // One whole reply with a Content-Length, leaving the connection open.
  std::string ReadReply() {
    std::string reply;
    char buffer[4096];
    for (;;) {
      const std::size_t headEnd = reply.find("\r\n\r\n");
      if (headEnd != std::string::npos) {
        const std::size_t length = reply.find("Content-Length: ");
        if (length != std::string::npos &&
            reply.size() >= headEnd + 4 + std::stoul(reply.substr(length + 16))) {
          return reply;
        }
      }
      const int n = SSL_read(ssl_.get(), buffer, sizeof buffer);
      if (n <= 0) return reply;
      reply.append(buffer, static_cast<std::size_t>(n));
    }
  }

 private:
  struct ContextDeleter {
    void operator()(SSL_CTX* context) const { SSL_CTX_free(context); }
  };
  struct SslDeleter {
    void operator()(SSL* ssl) const { SSL_free(ssl); }
  };
  std::unique_ptr<SSL_CTX, ContextDeleter> context_;
  std::unique_ptr<SSL, SslDeleter> ssl_;
  int fd_ = -1;
  bool connected_ = false;
};

double SecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

class ServiceTransportTest : public ServiceFixture {};

TEST_F(ServiceTransportTest, MisbehavingRequestsAreAnsweredOrDroppedAtOnce) {
  const auto service = Start();
  ASSERT_TRUE(service->listening());
  const std::string ocr = "/rest/2.0/ocr/v1/general_basic?access_token=x";

  struct Case {
    const char* name;
    std::string request;
    std::string expected;  // in the reply; empty: the connection is dropped without one
  };
  const Case cases[] = {
      {"a header line without an end",
       "POST " + ocr + " HTTP/1.1\r\nHost: a\r\nX-Long: " + std::string(200 * 1024, 'a'),
       R"({"error_code":1003,)"},
      {"a request line without an end", "GET /" + std::string(200 * 1024, 'a'), ""},
      {"a body said to be too large, without Expect",
       "POST " + ocr + " HTTP/1.1\r\nHost: a\r\nContent-Length: 20000000\r\n\r\nimage=",
       "HTTP/1.1 413 Payload Too Large\r\n"},
      {"the same, its JSON",
       "POST " + ocr + " HTTP/1.1\r\nHost: a\r\nContent-Length: 20000000\r\n\r\n",
       R"({"error_code":1005,)"},
      {"a chunked body over the limit",
       "POST " + ocr + " HTTP/1.1\r\nHost: a\r\nTransfer-Encoding: chunked\r\n\r\n" +
           [] {
             std::string chunks;
             for (int i = 0; i < 17; ++i)
               chunks += "100000\r\n" + std::string(0x100000, 'A') + "\r\n";
             return chunks;
           }(),
       R"({"error_code":1005,)"},
      {"a POST without a length",
       "POST " + ocr + " HTTP/1.1\r\nHost: a\r\nConnection: close\r\n\r\n",
       R"({"error_code":1001,)"},
      {"a token request without a length",
       "POST /oauth/2.0/token HTTP/1.1\r\nHost: a\r\nConnection: close\r\n\r\n",
       R"("error":"invalid_request")"},
      {"a multipart body",
       "POST " + ocr +
           " HTTP/1.1\r\nHost: a\r\nContent-Type: multipart/form-data; boundary=b\r\n"
           "Content-Length: 5\r\n\r\n--b--",
       R"({"error_code":1003,)"},
      {"an unknown method", "BREW /healthz HTTP/1.1\r\nHost: a\r\n\r\n", R"({"error_code":1003,)"},
      {"the health check", "GET /healthz HTTP/1.1\r\nHost: a\r\nConnection: close\r\n\r\n",
       "\r\n\r\nok"},
  };
  for (const Case& c : cases) {
    const auto start = std::chrono::steady_clock::now();
    RawConnection connection(*service);
    ASSERT_TRUE(connection.connected()) << c.name;
    connection.Send(c.request);  // may fail part-way when the service has had enough
    const std::string reply = connection.ReadToEnd();
    if (c.expected.empty()) {
      EXPECT_EQ(reply.find("200 OK"), std::string::npos) << c.name << ": " << reply;
    } else {
      EXPECT_NE(reply.find(c.expected), std::string::npos) << c.name << ": " << reply;
    }
    EXPECT_LT(SecondsSince(start), 8) << c.name;
  }
  UseService(*service);
  EXPECT_FALSE(DemoToken().empty()) << "the service stopped answering";
}

TEST_F(ServiceTransportTest, KeptAliveConnectionCarriesSeveralRequests) {
  const auto service = Start();
  ASSERT_TRUE(service->listening());
  RawConnection connection(*service);
  ASSERT_TRUE(connection.connected());
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(connection.Send("GET /healthz HTTP/1.1\r\nHost: a\r\n\r\n"));
    const std::string reply = connection.ReadReply();
    EXPECT_NE(reply.find("HTTP/1.1 200 OK"), std::string::npos) << i << ": " << reply;
    EXPECT_NE(reply.find("Keep-Alive: timeout=5, max=100"), std::string::npos) << reply;
  }
}

TEST_F(ServiceTransportTest, SilentConnectionsDoNotShutOthersOut) {
  // Eight connection threads; six connections that say nothing after their handshake
  // and twelve that do not even begin one. Each gives its thread up after a second
  // while others wait, so the real client's turn comes within a few seconds.
  const auto service = Start("state", {"--connections", "8"});
  ASSERT_TRUE(service->listening());
  std::vector<std::unique_ptr<RawConnection>> silent;
  for (int i = 0; i < 18; ++i) silent.push_back(std::make_unique<RawConnection>(*service, i < 6));
  for (const auto& connection : silent) ASSERT_TRUE(connection->connected());
  UseService(*service);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(DemoToken().empty()) << service->ErrorOutput();
  EXPECT_LT(SecondsSince(start), 10);
}

}  // namespace
}  // namespace sorvanel::test
