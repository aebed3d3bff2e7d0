// The HTTPS server in this process with a handler of the test's own: requests and
// replies through a real TLS client (libcurl), the limits at and past their bounds
// through raw TLS connections, keep-alive, and a stop with a request under way.
#include "https/https_server.h"

#include <curl/curl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/raw_tls_client.h"
#include "tests/support/test_certificates.h"

namespace sorvanel::https {
namespace {

using namespace std::chrono_literals;
using test::RawTlsClient;
using test::ReplyStatus;
using test::TestCertificates;

constexpr std::size_t kTestBodyLimit = 1000;

const char* ProblemName(RequestProblem problem) {
  switch (problem) {
    case RequestProblem::kNone:
      return "none";
    case RequestProblem::kBodyTooLarge:
      return "too-large";
    case RequestProblem::kMalformed:
      return "malformed";
  }
  return "?";
}

// What libcurl brought back from one exchange.
struct CurlReply {
  long status = 0;
  std::string head;
  std::string body;
  long newConnections = 0;  // connections libcurl opened for it (0: one was reused)
};

std::size_t Append(char* data, std::size_t size, std::size_t count, void* out) {
  static_cast<std::string*>(out)->append(data, size * count);
  return size * count;
}

class HttpsServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(TestCertificates::Shared().ok());
    curl_ = curl_easy_init();
    ASSERT_NE(curl_, nullptr);
  }
  void TearDown() override {
    curl_easy_cleanup(curl_);
    if (server_) server_->Stop();
  }

  void StartServer(int threads = 4, int listenFd = -1) {
    HttpsServerSettings settings;
    settings.port = 0;
    settings.listenFd = listenFd;
    settings.certFile = TestCertificates::Shared().certFile();
    settings.keyFile = TestCertificates::Shared().keyFile();
    settings.connectionThreads = threads;
    settings.maxBodyBytes = kTestBodyLimit;
    std::string error;
    server_ = HttpsServer::Start(
        settings, [this](const HttpsRequest& request) { return Handle(request); },
        [this](const ExchangeRecord& record) {
          std::lock_guard lock(mutex_);
          logged_.push_back(record);
        },
        &error);
    ASSERT_TRUE(server_) << error;
  }

  // The test's handler: tells back what it was given. The path /slow waits until the
  // test releases it; /throw throws.
  HttpsReply Handle(const HttpsRequest& request) {
    if (request.path == "/throw") throw std::runtime_error("the handler failed");
    if (request.path == "/slow") {
      std::unique_lock lock(mutex_);
      slowEntered_ = true;
      changed_.notify_all();
      changed_.wait(lock, [this] { return slowReleased_; });
    }
    HttpsReply reply;
    reply.status = request.problem == RequestProblem::kBodyTooLarge ? 413 : 200;
    reply.contentType = "text/plain";
    reply.body = request.method + " " + request.path + " ?" + request.query + " " +
                 ProblemName(request.problem) + " " + std::to_string(request.body.size());
    reply.result = "seen";
    reply.pictureBytes = request.body.size();
    std::lock_guard lock(mutex_);
    seen_.push_back(request);
    return reply;
  }

  std::string Url(const std::string& target) const {
    return "https://127.0.0.1:" + std::to_string(server_->port()) + target;
  }

  CurlReply Fetch(const std::string& target, const char* method = "GET",
                  const std::optional<std::string>& body = std::nullopt) {
    CurlReply reply;
    curl_easy_setopt(curl_, CURLOPT_URL, Url(target).c_str());
    curl_easy_setopt(curl_, CURLOPT_CAINFO, TestCertificates::Shared().caFile().c_str());
    curl_easy_setopt(curl_, CURLOPT_CUSTOMREQUEST, method);
    curl_easy_setopt(curl_, CURLOPT_HTTPGET, 1L);
    if (body) {
      curl_easy_setopt(curl_, CURLOPT_POSTFIELDS, body->c_str());
      curl_easy_setopt(curl_, CURLOPT_POSTFIELDSIZE, static_cast<long>(body->size()));
    }
    curl_easy_setopt(curl_, CURLOPT_WRITEFUNCTION, Append);
    curl_easy_setopt(curl_, CURLOPT_WRITEDATA, &reply.body);
    curl_easy_setopt(curl_, CURLOPT_HEADERFUNCTION, Append);
    curl_easy_setopt(curl_, CURLOPT_HEADERDATA, &reply.head);
    curl_easy_setopt(curl_, CURLOPT_TIMEOUT, 20L);
    const CURLcode result = curl_easy_perform(curl_);
    EXPECT_EQ(result, CURLE_OK) << target << ": " << curl_easy_strerror(result);
    curl_easy_getinfo(curl_, CURLINFO_RESPONSE_CODE, &reply.status);
    curl_easy_getinfo(curl_, CURLINFO_NUM_CONNECTS, &reply.newConnections);
    return reply;
  }

  RawTlsClient Raw() const {
    return RawTlsClient(server_->port(), TestCertificates::Shared().caFile());
  }

  std::vector<ExchangeRecord> Logged() {
    std::lock_guard lock(mutex_);
    return logged_;
  }

  std::unique_ptr<HttpsServer> server_;
  CURL* curl_ = nullptr;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<HttpsRequest> seen_;
  std::vector<ExchangeRecord> logged_;
  bool slowEntered_ = false;
  bool slowReleased_ = false;
};

TEST_F(HttpsServerTest, RequestsReachTheHandlerAndItsRepliesTheClient) {
  StartServer();
  struct Case {
    const char* name;
    const char* method;
    std::string target;
    std::optional<std::string> body;
    long status;
    std::string reply;
  };
  const Case cases[] = {
      {"a GET with a query", "GET", "/a/b?x=1&y=%20", std::nullopt, 200,
       "GET /a/b ?x=1&y=%20 none 0"},
      {"a POST with a form", "POST", "/form", std::string("a=1&b=2"), 200, "POST /form ? none 7"},
      {"a body at the limit", "POST", "/at", std::string(kTestBodyLimit, 'a'), 200,
       "POST /at ? none 1000"},
      {"a body past the limit", "POST", "/past", std::string(kTestBodyLimit + 1, 'a'), 413,
       "POST /past ? too-large 0"},
      {"an empty POST", "POST", "/empty", std::string(), 200, "POST /empty ? none 0"},
      // httplib stops reading the request line at a method it does not know.
      {"an unknown method", "BREW", "/pot", std::nullopt, 400, "BREW  ? malformed 0"},
      {"a handler that throws", "GET", "/throw", std::nullopt, 500, "{}"},
  };
  for (const Case& c : cases) {
    const CurlReply reply = Fetch(c.target, c.method, c.body);
    EXPECT_EQ(reply.status, c.status) << c.name;
    EXPECT_EQ(reply.body, c.reply) << c.name;
  }
  // One log record an exchange, with the client's address and the path without its
  // query; the handler's words for the outcome.
  const std::vector<ExchangeRecord> logged = Logged();
  ASSERT_EQ(logged.size(), std::size(cases));
  EXPECT_EQ(logged[0].clientAddress, "127.0.0.1");
  EXPECT_EQ(logged[0].method, "GET");
  EXPECT_EQ(logged[0].path, "/a/b");
  EXPECT_EQ(logged[0].status, 200);
  EXPECT_EQ(logged[0].result, "seen");
  EXPECT_EQ(logged[1].pictureBytes, 7u);
  EXPECT_EQ(logged[3].status, 413);
  EXPECT_EQ(logged[6].result, "exception");
}

// A socket bound and listening before the server starts (as systemd hands one over) is
// served in place of a port of its own, and closed by the server at its stop.
TEST_F(HttpsServerTest, ServesAListeningSocketHandedOverAndClosesIt) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), length), 0);
  ASSERT_EQ(::listen(fd, 16), 0);
  ASSERT_EQ(::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length), 0);
  StartServer(2, fd);
  EXPECT_EQ(server_->port(), ntohs(address.sin_port));
  EXPECT_EQ(Fetch("/handed-over").body, "GET /handed-over ? none 0");
  server_->Stop();
  // The server held the only descriptor: the port no longer takes connections.
  const int client = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  EXPECT_NE(::connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ::close(client);
}

TEST_F(HttpsServerTest, KeptAliveConnectionCarriesSeveralRequests) {
  StartServer();
  for (int i = 0; i < 3; ++i) {
    const CurlReply reply = Fetch("/again", i == 1 ? "POST" : "GET",
                                  i == 1 ? std::optional<std::string>("k=v") : std::nullopt);
    EXPECT_EQ(reply.status, 200) << i;
    EXPECT_EQ(reply.newConnections, i == 0 ? 1 : 0) << "request " << i << " opened a connection";
    EXPECT_NE(reply.head.find("Keep-Alive: timeout=5, max=100"), std::string::npos) << reply.head;
  }
}

// A head of exactly the limit is read; one byte more is refused as malformed, and the
// connection ends.
TEST_F(HttpsServerTest, HeadLimitAtAndPastItsBound) {
  StartServer();
  const std::string start = "GET /head HTTP/1.1\r\nHost: a\r\n";
  for (const std::size_t extra : {std::size_t{0}, std::size_t{1}}) {
    std::string head = start;
    // Header lines of 1000 bytes, then one that fills the head to the limit (+ extra).
    while (head.size() + 1000 + 4 < kMaxRequestHeadBytes)
      head += "X-Pad: " + std::string(991, 'p') + "\r\n";
    const std::size_t fill = kMaxRequestHeadBytes + extra - head.size() - 12;
    head += "X-Fill: " + std::string(fill, 'f') + "\r\n\r\n";
    ASSERT_EQ(head.size(), kMaxRequestHeadBytes + extra);
    RawTlsClient client = Raw();
    ASSERT_TRUE(client.connected());
    client.Send(head);
    const std::string reply = extra == 0 ? client.ReadReply() : client.ReadToEnd();
    EXPECT_EQ(ReplyStatus(reply), extra == 0 ? 200 : 400) << extra << ": " << reply.substr(0, 200);
    EXPECT_NE(reply.find(extra == 0 ? "none 0" : "malformed 0"), std::string::npos) << reply;
  }
}

TEST_F(HttpsServerTest, StopAnswersTheRequestUnderWayAndClosesIdleConnections) {
  StartServer();
  RawTlsClient idle = Raw();
  ASSERT_TRUE(idle.connected());
  RawTlsClient busy = Raw();
  ASSERT_TRUE(busy.connected());
  ASSERT_TRUE(busy.Send("GET /slow HTTP/1.1\r\nHost: a\r\n\r\n"));
  {
    std::unique_lock lock(mutex_);
    ASSERT_TRUE(changed_.wait_for(lock, 10s, [this] { return slowEntered_; }));
  }
  std::thread stopper([this] { server_->Stop(); });
  EXPECT_TRUE(idle.ClosedWithin(5)) << "an idle connection outlived the stop";
  {
    std::lock_guard lock(mutex_);
    slowReleased_ = true;
  }
  changed_.notify_all();
  const std::string reply = busy.ReadToEnd();
  stopper.join();
  EXPECT_EQ(ReplyStatus(reply), 200) << reply;
  EXPECT_NE(reply.find("Connection: close"), std::string::npos) << reply;
  EXPECT_FALSE(Raw().connected()) << "a stopped server still accepts";
}

}  // namespace
}  // namespace sorvanel::https
