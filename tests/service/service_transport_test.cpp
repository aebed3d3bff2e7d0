// sorvanel-service against clients that misbehave at the HTTP level, spoken to over raw
// TLS connections: a head without an end, a body that says it is too large, a POST
// without a length, many clients that send as slowly as they can, a stop while some
// still send. Each must be answered or dropped quickly, and the service must go on
// serving (or stop within its bound).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "client/access_token.h"
#include "client/text_recognition.h"
#include "https/connection_limits.h"
#include "tests/service/service_fixture.h"
#include "tests/support/raw_tls_client.h"

namespace sorvanel::test {
namespace {

using namespace std::chrono_literals;

// One TLS connection to the service that trusts its certificate; what the test sends
// goes out as it is.
class RawConnection : public RawTlsClient {
 public:
  explicit RawConnection(const ServiceProcess& service, bool handshake = true)
      : RawTlsClient(service.port(), service.caFile(), handshake) {}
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
    std::string expected;  // in the reply
  };
  const Case cases[] = {
      {"a header line without an end",
       "POST " + ocr + " HTTP/1.1\r\nHost: a\r\nX-Long: " + std::string(200 * 1024, 'a'),
       R"({"error_code":1003,)"},
      {"a head over 64 KiB", "GET /healthz HTTP/1.1\r\nX-Long: " + std::string(70 * 1024, 'a'),
       "HTTP/1.1 431 Request Header Fields Too Large\r\n"},
      {"a request line without an end", "GET /" + std::string(200 * 1024, 'a'),
       "HTTP/1.1 414 URI Too Long\r\n"},
      {"a request line over 8 KiB", "GET /" + std::string(9 * 1024, 'a') + " HTTP/1.1\r\n\r\n",
       R"({"error_code":1003,)"},
      {"a body said to be too large, without Expect",
       "POST " + ocr + " HTTP/1.1\r\nHost: a\r\nContent-Length: 50000000\r\n\r\nimage=",
       "HTTP/1.1 413 Payload Too Large\r\n"},
      {"the same, its JSON",
       "POST " + ocr + " HTTP/1.1\r\nHost: a\r\nContent-Length: 50000000\r\n\r\n",
       R"({"error_code":1005,)"},
      {"a chunked body over the limit",
       "POST " + ocr + " HTTP/1.1\r\nHost: a\r\nTransfer-Encoding: chunked\r\n\r\n" +
           [] {
             std::string chunks;
             for (int i = 0; i < 41; ++i)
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
    EXPECT_NE(reply.find(c.expected), std::string::npos) << c.name << ": " << reply;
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

// Sends a byte to each connection every 100 ms from a thread of its own, for as long as
// the object lives: clients that send their requests as slowly as they can.
class Trickle {
 public:
  Trickle(std::vector<std::unique_ptr<RawConnection>>& connections, std::string bytes)
      : thread_([&connections, bytes = std::move(bytes), this] {
          for (std::size_t at = 0; !stop_; at = (at + 1) % bytes.size()) {
            for (auto& connection : connections) connection->Send(bytes.substr(at, 1));
            std::this_thread::sleep_for(100ms);
          }
        }) {}
  ~Trickle() {
    stop_ = true;
    thread_.join();
  }

 private:
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// Fifty clients that send their heads a byte at a time and twenty that never begin a
// handshake, against a service of eight connection threads: health probes still answer
// within a second, and a recognition and a token within a few.
TEST_F(ServiceTransportTest, SlowClientsStarveNothing) {
  const auto service = Start("state", {"--connections", "8"});
  ASSERT_TRUE(service->listening());
  const std::string hello = Picture("hello.png", "Hello world");
  const Text token = DemoToken();
  std::vector<std::unique_ptr<RawConnection>> slow, silent;
  for (int i = 0; i < 50; ++i) slow.push_back(std::make_unique<RawConnection>(*service));
  for (int i = 0; i < 20; ++i) silent.push_back(std::make_unique<RawConnection>(*service, false));
  const Trickle trickle(slow, "POST /rest/2.0/ocr/v1/general_basic HTTP/1.1\r\nHost: a\r\n");
  std::this_thread::sleep_for(500ms);
  for (int probe = 0; probe < 5; ++probe) {
    const auto start = std::chrono::steady_clock::now();
    RawConnection connection(*service);
    ASSERT_TRUE(connection.Send("GET /healthz HTTP/1.1\r\nHost: a\r\n\r\n"));
    EXPECT_EQ(ReplyStatus(connection.ReadReply()), 200) << probe;
    EXPECT_LT(SecondsSince(start), 1) << "probe " << probe;
  }
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(
      Squeezed(ExtractRecognizedText(RecognizeText(kStandardRecognition, token, hello)).str()),
      "helloworld");
  EXPECT_LT(SecondsSince(start), 5);
  start = std::chrono::steady_clock::now();
  EXPECT_FALSE(DemoToken().empty()) << service->ErrorOutput();
  EXPECT_LT(SecondsSince(start), 1);
}

// SIGTERM while one client trickles its head and another its body: the service stops
// accepting at once, answers both 408 once kDrainTimeout has passed, and exits 0
// within kDrainTimeout + kLingerTime and a little.
TEST_F(ServiceTransportTest, SigtermWithSlowSendersExitsWithinTheBound) {
  const auto service = Start();
  ASSERT_TRUE(service->listening());
  std::vector<std::unique_ptr<RawConnection>> head, body;
  head.push_back(std::make_unique<RawConnection>(*service));
  body.push_back(std::make_unique<RawConnection>(*service));
  ASSERT_TRUE(body.back()->Send(
      "POST /oauth/2.0/token HTTP/1.1\r\nHost: a\r\nContent-Length: 1000\r\n\r\n"));
  std::string replies[2];
  {
    const Trickle heads(head, "GET /healthz?a=" + std::string(100, 'a'));
    const Trickle bodies(body, std::string(1000, 'b'));
    std::this_thread::sleep_for(500ms);
    const auto start = std::chrono::steady_clock::now();
    std::thread reader([&] {
      replies[0] = head.back()->ReadToEnd();
      replies[1] = body.back()->ReadToEnd();
    });
    EXPECT_EQ(service->Terminate(), 0) << service->ErrorOutput();
    EXPECT_LT(SecondsSince(start), https::kDrainTimeout.count() + https::kLingerTime.count() + 1.5);
    reader.join();
  }
  EXPECT_EQ(ReplyStatus(replies[0]), 408) << replies[0];
  EXPECT_EQ(ReplyStatus(replies[1]), 408) << replies[1];
  EXPECT_NE(service->ErrorOutput().find("sorvanel-service: stopped"), std::string::npos);
}

}  // namespace
}  // namespace sorvanel::test
