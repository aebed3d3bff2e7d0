// The HTTPS server in this process with a handler of the test's own: requests and
// replies through a real TLS client (libcurl), the limits at and past their bounds
// through raw TLS connections, keep-alive, and a stop with a request under way.
#include "https/https_server.h"

#include <curl/curl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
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
    case RequestProblem::kRequestLineTooLong:
      return "line-too-long";
    case RequestProblem::kHeadTooLarge:
      return "head-too-large";
    case RequestProblem::kHeadTimedOut:
      return "head-timed-out";
    case RequestProblem::kBodyTimedOut:
      return "body-timed-out";
    case RequestProblem::kOverloaded:
      return "overloaded";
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

  void StartServer(int threads = 4, std::size_t bodyBytesInFlight = 0, int listenFd = -1) {
    HttpsServerSettings settings;
    settings.port = 0;
    settings.listenFd = listenFd;
    settings.certFile = TestCertificates::Shared().certFile();
    settings.keyFile = TestCertificates::Shared().keyFile();
    settings.connectionThreads = threads;
    settings.maxBodyBytes = kTestBodyLimit;
    settings.maxBodyBytesInFlight = bodyBytesInFlight;
    std::string error;
    server_ = HttpsServer::Start(
        settings, [this](HttpsRequest request) { return Handle(request); },
        [this](const ExchangeRecord& record) {
          std::lock_guard lock(mutex_);
          logged_.push_back(record);
          changed_.notify_all();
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
    reply.status = ProblemStatus(request.problem);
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

  // The log records once there are `count` of them, or after 10 s those there are: a
  // connection's thread writes its record after the reply, which the client may read
  // first.
  std::vector<ExchangeRecord> Logged(size_t count) {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, 10s, [&] { return logged_.size() >= count; });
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
  // A record is written once its connection is done with, so a refusal that lingers
  // to read what the client still sends may come after the next exchange's: they are
  // found by path.
  const std::vector<ExchangeRecord> logged = Logged(std::size(cases));
  ASSERT_EQ(logged.size(), std::size(cases));
  auto record = [&](const std::string& path) {
    const auto found = std::find_if(logged.begin(), logged.end(),
                                    [&](const ExchangeRecord& r) { return r.path == path; });
    return found != logged.end() ? *found : ExchangeRecord{};
  };
  EXPECT_EQ(record("/a/b").clientAddress, "127.0.0.1");
  EXPECT_EQ(record("/a/b").method, "GET");
  EXPECT_EQ(record("/a/b").status, 200);
  EXPECT_EQ(record("/a/b").result, "seen");
  EXPECT_EQ(record("/form").pictureBytes, 7u);
  EXPECT_EQ(record("/past").status, 413);
  EXPECT_EQ(record("/throw").result, "exception");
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
  StartServer(2, 0, fd);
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

// Each limit of a head at its bound and one byte past it.
TEST_F(HttpsServerTest, HeadLimitsAtAndPastTheirBounds) {
  StartServer();
  // A request line of `bytes`, its CR LF included.
  const auto requestLine = [](std::size_t bytes) {
    const std::string start = "GET /line?", end = " HTTP/1.1\r\n";
    return start + std::string(bytes - start.size() - end.size(), 'q') + end;
  };
  // A head of `bytes`: header lines of 1000 bytes, then one that fills it up.
  const auto head = [](std::size_t bytes) {
    std::string text = "GET /head HTTP/1.1\r\nHost: a\r\n";
    while (text.size() + 1000 + 12 < bytes) text += "X-Pad: " + std::string(991, 'p') + "\r\n";
    return text + "X-Fill: " + std::string(bytes - text.size() - 12, 'f') + "\r\n\r\n";
  };
  struct Case {
    const char* name;
    std::string request;
    int status;
    std::string reply;
  };
  const Case cases[] = {
      {"request line at its bound", requestLine(kMaxRequestLineBytes) + "Host: a\r\n\r\n", 200,
       "GET /line ?"},
      {"request line past it", requestLine(kMaxRequestLineBytes + 1) + "Host: a\r\n\r\n", 414,
       "GET /line ? line-too-long 0"},
      {"request line without an end", "GET /" + std::string(200 * 1024, 'a'), 414, "line-too-long"},
      {"head at its bound", head(kMaxRequestHeadBytes), 200, "GET /head ? none 0"},
      {"head past it", head(kMaxRequestHeadBytes + 1), 431, "GET /head ? head-too-large 0"},
  };
  for (const Case& c : cases) {
    RawTlsClient client = Raw();
    ASSERT_TRUE(client.connected()) << c.name;
    client.Send(c.request);
    const std::string reply = c.status == 200 ? client.ReadReply() : client.ReadToEnd();
    EXPECT_EQ(ReplyStatus(reply), c.status) << c.name << ": " << reply.substr(0, 300);
    EXPECT_NE(reply.find(c.reply), std::string::npos) << c.name << ": " << reply.substr(0, 300);
  }
  // The refusals are logged with the client's address like any request.
  const std::vector<ExchangeRecord> logged = Logged(std::size(cases));
  ASSERT_EQ(logged.size(), std::size(cases));
  for (const ExchangeRecord& record : logged) EXPECT_EQ(record.clientAddress, "127.0.0.1");
}

// A head that stops part-way gets 408 after kHeadTimeout; a connection that says
// nothing is closed then without a word; a body that stalls gets 408 after
// kStallTimeout. All at once, so the test takes the longest of them.
TEST_F(HttpsServerTest, HeadsAndBodiesThatStallAreAnswered408) {
  StartServer();
  struct Case {
    const char* name;
    std::string request;
    int status;  // 0: closed without a reply
    double atLeast, atMost;
  };
  const double head = kHeadTimeout.count(), stall = kStallTimeout.count();
  const Case cases[] = {
      {"a head cut short", "POST /form HTTP/1.1\r\nHost: a\r\nContent-Le", 408, head - 0.5,
       head + 2},
      {"nothing after the handshake", "", 0, head - 0.5, head + 2},
      {"a body cut short", "POST /form HTTP/1.1\r\nHost: a\r\nContent-Length: 100\r\n\r\na=1", 408,
       stall - 0.5, stall + 2},
  };
  std::vector<std::thread> clients;
  std::vector<std::string> replies(std::size(cases));
  std::vector<double> seconds(std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    clients.emplace_back([&, i] {
      RawTlsClient client = Raw();
      const auto start = std::chrono::steady_clock::now();
      if (!cases[i].request.empty()) client.Send(cases[i].request);
      replies[i] = client.ReadToEnd();
      seconds[i] = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    });
  }
  for (std::thread& client : clients) client.join();
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    EXPECT_EQ(ReplyStatus(replies[i]), c.status) << c.name << ": " << replies[i];
    EXPECT_GE(seconds[i], c.atLeast) << c.name;
    EXPECT_LE(seconds[i], c.atMost) << c.name;
  }
  EXPECT_NE(replies[0].find("head-timed-out"), std::string::npos) << replies[0];
  EXPECT_NE(replies[2].find("body-timed-out"), std::string::npos) << replies[2];
}

// Fifty connections that send their heads a piece at a time, and fifty that never
// finish their handshake, hold no thread: a request on a server of two threads is
// answered at once.
TEST_F(HttpsServerTest, SlowHeadsHoldNoThread) {
  StartServer(2);
  std::vector<std::unique_ptr<RawTlsClient>> slow;
  for (int i = 0; i < 100; ++i) {
    slow.push_back(std::make_unique<RawTlsClient>(
        server_->port(), TestCertificates::Shared().caFile(), /*handshake=*/i < 50));
    ASSERT_TRUE(slow.back()->connected()) << i;
    if (i < 50) {
      ASSERT_TRUE(slow.back()->Send("GET /slow-head HTTP/1.1\r\nHo"));
    }
  }
  for (int round = 0; round < 3; ++round) {
    for (int i = 0; i < 50; ++i) ASSERT_TRUE(slow[i]->Send("s"));
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(Fetch("/fast").status, 200) << round;
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 1)
        << round;
  }
}

// Of three threads one reads bodies; the two others still answer requests without a
// body while two uploads stall.
TEST_F(HttpsServerTest, StalledUploadsLeaveThreadsForBodilessRequests) {
  StartServer(3);
  std::vector<std::unique_ptr<RawTlsClient>> uploads;
  for (int i = 0; i < 2; ++i) {
    uploads.push_back(
        std::make_unique<RawTlsClient>(server_->port(), TestCertificates::Shared().caFile()));
    ASSERT_TRUE(uploads.back()->Send(
        "POST /upload HTTP/1.1\r\nHost: a\r\nContent-Length: 500\r\n\r\nimage="));
  }
  std::this_thread::sleep_for(200ms);
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Fetch("/health").status, 200) << i;
  EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 1);
}

// Bodies under way count against maxBodyBytesInFlight: while one of 1000 bytes is held by
// its handler, a second one does not fit and is answered as overloaded.
TEST_F(HttpsServerTest, BodiesPastTheBoundInFlightAreRefused) {
  StartServer(4, 1500);
  RawTlsClient held = Raw();
  ASSERT_TRUE(held.Send("POST /slow HTTP/1.1\r\nHost: a\r\nContent-Length: 1000\r\n\r\n" +
                        std::string(1000, 'a')));
  {
    std::unique_lock lock(mutex_);
    ASSERT_TRUE(changed_.wait_for(lock, 10s, [this] { return slowEntered_; }));
  }
  const CurlReply refused = Fetch("/second", "POST", std::string(1000, 'b'));
  EXPECT_EQ(refused.status, 503);
  EXPECT_EQ(refused.body, "POST /second ? overloaded 0");
  EXPECT_EQ(Fetch("/small", "POST", std::string(400, 'c')).status, 200);
  {
    std::lock_guard lock(mutex_);
    slowReleased_ = true;
  }
  changed_.notify_all();
  EXPECT_EQ(ReplyStatus(held.ReadReply()), 200);
  EXPECT_EQ(Fetch("/third", "POST", std::string(1000, 'd')).status, 200);
}

// A stop closes idle connections at once, gives a head still arriving kDrainTimeout
// (then 408), and answers the request under way, with "Connection: close".
TEST_F(HttpsServerTest, StopDrainsWithinItsBound) {
  StartServer();
  RawTlsClient idle = Raw();
  ASSERT_TRUE(idle.connected());
  RawTlsClient trickling = Raw();
  ASSERT_TRUE(trickling.Send("GET /late HTTP/1.1\r\nHo"));
  RawTlsClient busy = Raw();
  ASSERT_TRUE(busy.connected());
  ASSERT_TRUE(busy.Send("GET /slow HTTP/1.1\r\nHost: a\r\n\r\n"));
  {
    std::unique_lock lock(mutex_);
    ASSERT_TRUE(changed_.wait_for(lock, 10s, [this] { return slowEntered_; }));
  }
  const auto start = std::chrono::steady_clock::now();
  std::thread stopper([this] { server_->Stop(); });
  EXPECT_TRUE(idle.ClosedWithin(1)) << "an idle connection outlived the stop";
  {
    std::lock_guard lock(mutex_);
    slowReleased_ = true;
  }
  changed_.notify_all();
  const std::string reply = busy.ReadToEnd();
  const std::string late = trickling.ReadToEnd();
  stopper.join();
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_EQ(ReplyStatus(reply), 200) << reply;
  EXPECT_NE(reply.find("Connection: close"), std::string::npos) << reply;
  EXPECT_EQ(ReplyStatus(late), 408) << late;
  EXPECT_LE(seconds, kDrainTimeout.count() + kLingerTime.count() + 1.0);
  EXPECT_FALSE(Raw().connected()) << "a stopped server still accepts";
}

}  // namespace
}  // namespace sorvanel::https
