// The protocol of sorvanel-service, through the real client commands against the real
// program: tokens, each recognition, every error reply, the busy answer, a stop by
// SIGTERM during a request, a restart on the same state folder, and start-up failures.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <latch>
#include <thread>
#include <vector>

#include "client/other_recognitions.h"
#include "client/text_recognition.h"
#include "engine/model_paths.h"
#include "service/access_tokens.h"
#include "service/state_folder.h"
#include "tests/service/service_fixture.h"
#include "tests/support/raw_tls_client.h"

namespace sorvanel::test {
namespace {

using namespace std::chrono_literals;

// Lines enough to keep a worker busy for a second or more.
std::string SlowText() {
  return "The quick brown fox jumps over the lazy dog\n"
         "Pack my box with five dozen liquor jugs\n"
         "Sphinx of black quartz judge my vow\n"
         "How vexingly quick daft zebras jump\n"
         "The five boxing wizards jump quickly\n"
         "Jackdaws love my big sphinx of quartz\n"
         "Waltz bad nymph for quick jigs vex\n"
         "Glib jocks quiz nymph to vex dwarf";
}

// Starts reading `picture` (accurately) on a thread of its own, the reply into *reply,
// and returns once the engine is at work, which the service's processor time shows
// (the slow picture takes about 0.7 s of it on a desktop processor of 2024).
std::thread ReadWhileTheTestGoesOn(const ServiceProcess& service, const Text& token,
                                   const std::string& picture, Text& reply) {
  // Takes the processor time before the request is sent, so the loop below waits for the engine's
  // own work and not for time the service had already used.
  const double idleCpu = service.CpuSeconds();
  // The token and picture are copied into the lambda, so the thread does not depend on the
  // caller's arguments; `reply` is captured by reference, so the caller must keep it alive until
  // it joins the returned thread.
  std::thread client(
      [&reply, token, picture] { reply = RecognizeText(kAccurateRecognition, token, picture); });
  // The 30-second bound keeps a service that never starts working from hanging the test; the
  // function then returns anyway, with the read perhaps not under way.
  const auto deadline = std::chrono::steady_clock::now() + 30s;
  // 0.15 s of extra processor time is taken as proof the engine has begun; for example, an idle
  // reading of 0.02 s ends the wait once the service has used 0.17 s.
  while (service.CpuSeconds() < idleCpu + 0.15 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(10ms);
  }
  return client;
}

// Gives only the permission bits, so 0600 or 0700 can be compared directly. The result of stat is
// not checked; on failure the zeroed struct yields 0, which fails any of the expected modes.
mode_t Mode(const std::string& path) {
  struct stat status {};
  ::stat(path.c_str(), &status);
  return status.st_mode & 0777;
}

class ServiceProtocolTest : public ServiceFixture {};

TEST_F(ServiceProtocolTest, TokensForRightKeysOnly) {
  // A comment line and one key pair; mode 0600 is required, because a keys file others may read
  // makes the start fail (see KeysThatWouldLetStrangersInFailTheStart).
  const std::string keysFile = File("keys", "# extra pairs\nTeamKey0001 TeamSecret0001\n");
  ::chmod(keysFile.c_str(), 0600);
  const auto service = Start("state", {"--keys-file", keysFile});
  ASSERT_TRUE(service->listening());

  struct Case {
    const char* name;
    const char* key;
    const char* secret;
    bool granted;
  };
  // Once a keys file is given, the demo pair is expected to be refused, and a key only works with
  // its own secret, never with another pair's.
  const Case cases[] = {
      {"demo pair, refused with a keys file", service::kDemoApiKey, service::kDemoSecretKey, false},
      {"pair of the keys file", "TeamKey0001", "TeamSecret0001", true},
      {"demo key, wrong secret", service::kDemoApiKey, "SorvanelLocalSecretKey0000000002", false},
      {"file key, demo secret", "TeamKey0001", service::kDemoSecretKey, false},
      {"unknown key", "NobodyKey", "NobodySecret", false},
      {"empty keys", "", "", false},
  };
  for (const Case& c : cases) {
    const Text token = FetchAccessToken(Text(c.key), Text(c.secret));
    EXPECT_EQ(!token.empty(), c.granted) << c.name;
  }
  // The log names the refusal, never a key or a token.
  const Text token = FetchAccessToken(Text("TeamKey0001"), Text("TeamSecret0001"));
  // WaitForOutput rather than ErrorOutput, because the request log line may still be on its way
  // when the client already has the reply.
  EXPECT_TRUE(
      service->WaitForOutput("POST /oauth/2.0/token status=401 result=refused=invalid_client"))
      << service->ErrorOutput();
  const std::string log = service->ErrorOutput();
  EXPECT_EQ(log.find(service::kDemoSecretKey), std::string::npos);
  EXPECT_EQ(log.find("TeamSecret0001"), std::string::npos);
  EXPECT_EQ(log.find(token.str()), std::string::npos);
}

TEST_F(ServiceProtocolTest, EachRecognitionWithAndWithoutProbability) {
  const auto service = Start();
  ASSERT_TRUE(service->listening());
  const std::string picture = Picture("hello.png", "Hello world");
  const Text token = DemoToken();
  ASSERT_FALSE(token.empty()) << service->ErrorOutput();

  struct Case {
    const char* name;
    std::function<Text()> recognize;
    bool probability;
  };
  // Three text endpoints, each with probability off and on, plus webimage, which is only asked
  // without it.
  const Case cases[] = {
      {"general_basic", [&] { return RecognizeText(kStandardRecognition, token, picture, false); },
       false},
      {"general_basic with probability",
       [&] { return RecognizeText(kStandardRecognition, token, picture, true); }, true},
      {"accurate_basic", [&] { return RecognizeText(kAccurateRecognition, token, picture, false); },
       false},
      {"accurate_basic with probability",
       [&] { return RecognizeText(kAccurateRecognition, token, picture, true); }, true},
      {"general_enhanced",
       [&] { return RecognizeText(kRareCharacterRecognition, token, picture, false); }, false},
      {"general_enhanced with probability",
       [&] { return RecognizeText(kRareCharacterRecognition, token, picture, true); }, true},
      {"webimage", [&] { return RecognizeWebImage(token, picture); }, false},
  };
  for (const Case& c : cases) {
    const Text reply = c.recognize();
    JsonObject json;
    ASSERT_TRUE(json.Parse(reply)) << c.name << ": " << reply.str();
    EXPECT_EQ(Squeezed(ExtractRecognizedText(reply).str()), "helloworld")
        << c.name << ": " << reply.str();
    EXPECT_EQ(json.GetPropertyNumber("words_result_num"), 1) << c.name;
    EXPECT_GT(json.GetPropertyNumber("log_id"), 0) << c.name;
    // The probability object must appear exactly when it was requested, and must be absent
    // otherwise.
    EXPECT_EQ(json.PropertyExists("words_result[0].probability"), c.probability) << c.name;
    if (c.probability) {
      const double average = json.GetPropertyNumber("words_result[0].probability.average");
      const double minimum = json.GetPropertyNumber("words_result[0].probability.min");
      EXPECT_GT(average, 0.5) << c.name;
      EXPECT_LE(average, 1.0) << c.name;
      // The minimum over the characters can never exceed their average.
      EXPECT_LE(minimum, average) << c.name;
      EXPECT_GE(json.GetPropertyNumber("words_result[0].probability.variance"), 0) << c.name;
    }
  }
  // Each endpoint must log one success line that carries the picture's size in bytes; the line is
  // matched up to "ms=", so the timing value is left free.
  for (const char* path : {"general_basic", "accurate_basic", "general_enhanced", "webimage"}) {
    EXPECT_TRUE(service->WaitForOutput(std::string("POST /rest/2.0/ocr/v1/") + path +
                                       " status=200 result=ok picture=" +
                                       std::to_string(test::ReadBytes(picture).size()) + " ms="))
        << path << "\n"
        << service->ErrorOutput();
  }
  const std::string log = service->ErrorOutput();
  EXPECT_EQ(log.find(token.str()), std::string::npos) << "a token in the log";
  // Neither the token nor the query string that carried it may reach the log.
  EXPECT_EQ(log.find("access_token"), std::string::npos) << "a query in the log";
}

TEST_F(ServiceProtocolTest, EveryErrorReply) {
  const auto service = Start();
  ASSERT_TRUE(service->listening());
  const std::string hello = Picture("hello.png", "Hello world");
  const Text token = DemoToken();
  ASSERT_FALSE(token.empty()) << service->ErrorOutput();
  // The real token secret from the state folder, so that `expired` below is a token this service
  // would accept if it were not so old.
  const std::string secret =
      test::ReadBytes(service->stateDir() + "/" + service::kTokenSecretFileName);
  ASSERT_EQ(secret.size(), service::kTokenSecretBytes);
  const auto now = std::chrono::system_clock::now();
  // Issued 31 days before now and signed with the service's own secret, so only its age can make
  // it fail; the case expects 1002.
  const Text expired(service::AccessTokens(secret).Issue(service::kDemoApiKey, now - 31 * 24h));
  // A secret of the same length that the service does not hold, so the signature check must fail
  // with 1001.
  const Text otherSecret(
      service::AccessTokens("another secret of 32 bytes......").Issue(service::kDemoApiKey, now));
  std::string forged = token.str();
  // Changes only the last character, and always to a different one ('0' becomes '1', anything else
  // becomes '0'), giving a token that is one character away from a valid one.
  forged.back() = forged.back() == '0' ? '1' : '0';

  const std::string helloBytes = test::ReadBytes(hello);
  // Bytes whose Base64 is all "+", which the client escapes as "%2B": a body three
  // times the Base64's length, over the body limit although the bytes are under 11 MB.
  std::string pluses;
  // 3670016 repeats of three bytes make 11010048 bytes, under 11 MiB (11534336). Their Base64 has
  // 14680064 characters, and escaped as "%2B" the body becomes 44040192 bytes, past the 40 MB the
  // case name gives.
  for (int i = 0; i < 3670016; ++i) pluses += "\xFB\xEF\xBE";
  // A real PNG start followed by 11 MiB of zeros, so the request body stays under its limit but
  // the picture is too large (1008); its size then appears in the log checked below.
  std::string elevenMegabytes = helloBytes + std::string(11 * 1024 * 1024, '\0');

  const std::string empty = File("empty.png", "");
  const std::string text = File("text.png", "This is a text file, not a picture.\n");
  const std::string truncated = File("truncated.png", helloBytes.substr(0, helloBytes.size() / 2));
  const std::string tiny = File("tiny.png", PngBytes(1, 1));
  // Only a header that claims 20000 x 20000 pixels, so the size check must reject it without any
  // pixels being decoded.
  const std::string bomb = File("bomb.png", PngHeaderBytes(20000, 20000));
  const std::string tooBig = File("eleven.png", elevenMegabytes);
  const std::string huge = File("pluses.bin", pluses);

  struct Case {
    const char* name;
    std::function<Text()> request;
    int code;
  };
  const Case cases[] = {
      {"no token", [&] { return RecognizeText(kStandardRecognition, Text(), hello); }, 1001},
      {"forged token", [&] { return RecognizeText(kStandardRecognition, Text(forged), hello); },
       1001},
      {"token of another secret",
       [&] { return RecognizeText(kStandardRecognition, otherSecret, hello); }, 1001},
      {"expired token", [&] { return RecognizeText(kStandardRecognition, expired, hello); }, 1002},
      {"empty picture", [&] { return RecognizeText(kStandardRecognition, token, empty); }, 1006},
      {"no picture file",
       [&] { return RecognizeText(kStandardRecognition, token, folder_.File("none")); }, 1006},
      {"not a picture", [&] { return RecognizeText(kStandardRecognition, token, text); }, 1007},
      {"truncated PNG", [&] { return RecognizeText(kAccurateRecognition, token, truncated); },
       1007},
      {"1 x 1 pixel", [&] { return RecognizeText(kStandardRecognition, token, tiny); }, 1008},
      {"20000 x 20000 header", [&] { return RecognizeText(kStandardRecognition, token, bomb); },
       1008},
      {"picture over 10 MB", [&] { return RecognizeText(kStandardRecognition, token, tooBig); },
       1008},
      {"body over 40 MB", [&] { return RecognizeText(kStandardRecognition, token, huge); }, 1005},
      {"identity card", [&] { return RecognizeIdCard(token, false, true, false, hello); }, 1004},
      {"bank card", [&] { return RecognizeBankCard(token, hello); }, 1004},
      {"number plate", [&] { return RecognizeLicensePlate(token, false, hello); }, 1004},
      {"unsupported, without a token", [&] { return RecognizeBankCard(Text(), hello); }, 1001},
  };
  for (const Case& c : cases) {
    const Text reply = c.request();
    EXPECT_EQ(ErrorCode(reply), c.code) << c.name << ": " << reply.str();
    JsonObject json;
    // The parse result is not asserted here; the error code was already checked on the raw reply
    // above.
    json.Parse(reply);
    EXPECT_FALSE(json.GetGeneralProperty("error_msg").empty()) << c.name;
    EXPECT_TRUE(ExtractRecognizedText(reply).empty()) << c.name;
  }
  // After all that, the service still reads pictures.
  EXPECT_EQ(
      Squeezed(ExtractRecognizedText(RecognizeText(kStandardRecognition, token, hello)).str()),
      "helloworld");
  // The oversized body is logged as 413 with error 1005, not as a plain transport failure.
  EXPECT_TRUE(service->WaitForOutput("status=413 result=error=1005")) << service->ErrorOutput();
  EXPECT_TRUE(
      service->WaitForOutput("result=error=1008 picture=" + std::to_string(elevenMegabytes.size())))
      << service->ErrorOutput();
  EXPECT_EQ(service->ErrorOutput().find(token.str()), std::string::npos);
  // After every error case, the stop must still be clean and exit with status 0.
  EXPECT_EQ(service->Terminate(), 0) << service->ErrorOutput();
}

TEST_F(ServiceProtocolTest, SecondInstanceWithTheSameSecretAcceptsTheFirstOnesTokens) {
  const auto first = Start("first");
  ASSERT_TRUE(first->listening());
  const Text token = DemoToken();
  ASSERT_FALSE(token.empty());
  // The first instance's secret file, handed to the second instance so that both can verify the
  // same tokens.
  const std::string secretFile = first->stateDir() + "/" + service::kTokenSecretFileName;
  EXPECT_EQ(Mode(secretFile), 0600u);

  const std::string hello = Picture("hello.png", "Hello world");
  const auto second = Start("second", {"--token-secret-file", secretFile});
  ASSERT_TRUE(second->listening());
  // Every instance listens on port 0, so each one gets a port of its own and all of them can run
  // side by side.
  EXPECT_NE(second->port(), first->port());
  EXPECT_EQ(
      Squeezed(ExtractRecognizedText(RecognizeText(kStandardRecognition, token, hello)).str()),
      "helloworld");
  // A third instance with a secret of its own refuses it.
  const auto third = Start("third");
  ASSERT_TRUE(third->listening());
  // The token the first instance issued must be refused (1001) by an instance whose state folder
  // created its own secret.
  EXPECT_EQ(ErrorCode(RecognizeText(kStandardRecognition, token, hello)), 1001);
}

TEST_F(ServiceProtocolTest, RestartReusesCertificateAndSecret) {
  auto service = Start();
  ASSERT_TRUE(service->listening());
  const Text token = DemoToken();
  ASSERT_FALSE(token.empty());
  // Start() with no folder argument is expected to reuse this same state folder, which is what the
  // reads after the restart compare against.
  const std::string folder = service->stateDir();
  const std::string certificate = test::ReadBytes(folder + "/cert.pem");
  const std::string secret = test::ReadBytes(folder + "/" + service::kTokenSecretFileName);
  // The state folder is kept private to its owner, and so are the private key and the secret
  // inside it.
  EXPECT_EQ(Mode(folder), 0700u);
  EXPECT_EQ(Mode(folder + "/key.pem"), 0600u);
  EXPECT_EQ(Mode(folder + "/" + service::kTokenSecretFileName), 0600u);
  // The old process must be gone first: in `service = Start()` the new service is created before
  // the old object is released, and both would otherwise share one state folder.
  ASSERT_EQ(service->Terminate(), 0);

  service = Start();
  ASSERT_TRUE(service->listening());
  EXPECT_EQ(test::ReadBytes(folder + "/cert.pem"), certificate);
  EXPECT_EQ(test::ReadBytes(folder + "/" + service::kTokenSecretFileName), secret);
  const std::string hello = Picture("hello.png", "Hello world");
  // A token issued before the restart must still be accepted, which holds only if the secret was
  // reused.
  EXPECT_EQ(
      Squeezed(ExtractRecognizedText(RecognizeText(kStandardRecognition, token, hello)).str()),
      "helloworld");
}

TEST_F(ServiceProtocolTest, FullQueueAnswersBusyAtOnce) {
  // One worker and one queue place allow two requests at a time, so of the five sent at once at
  // least one must be turned away.
  const auto service = Start("state", {"--workers", "1", "--queue", "1"});
  ASSERT_TRUE(service->listening());
  const std::string slow = Picture("slow.png", SlowText());
  const Text token = DemoToken();
  ASSERT_FALSE(token.empty());

  constexpr int kRequests = 5;
  // Each thread waits at the latch, so all five requests leave together instead of as each thread
  // happens to start.
  std::latch go(kRequests);
  std::vector<Text> replies(kRequests);
  std::vector<double> seconds(kRequests);
  std::vector<std::thread> clients;
  for (int i = 0; i < kRequests; ++i) {
    clients.emplace_back([&, i] {
      go.arrive_and_wait();
      const auto start = std::chrono::steady_clock::now();
      replies[static_cast<std::size_t>(i)] = RecognizeText(kStandardRecognition, token, slow);
      seconds[static_cast<std::size_t>(i)] =
          std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    });
  }
  for (std::thread& client : clients) client.join();
  int read = 0, busy = 0;
  double slowestBusy = 0, fastestRead = 1e9;
  for (int i = 0; i < kRequests; ++i) {
    const Text& reply = replies[static_cast<std::size_t>(i)];
    // 1009 is the busy reply; any reply that is neither busy nor the slow text is a failure of its
    // own.
    if (ErrorCode(reply) == 1009) {
      ++busy;
      slowestBusy = std::max(slowestBusy, seconds[static_cast<std::size_t>(i)]);
    } else if (Squeezed(ExtractRecognizedText(reply).str()).find("quickbrownfox") !=
               std::string::npos) {
      ++read;
      fastestRead = std::min(fastestRead, seconds[static_cast<std::size_t>(i)]);
    } else {
      ADD_FAILURE() << "neither read nor busy: " << reply.str();
    }
  }
  // One running, one waiting: the others are turned away, before the first is done.
  EXPECT_GE(read, 2);
  EXPECT_GE(busy, 1);
  EXPECT_EQ(read + busy, kRequests);
  // Every busy reply must come back before the fastest successful read does, which shows refusals
  // never wait for the engine.
  EXPECT_LT(slowestBusy, fastestRead) << "a busy answer waited for the engine";
  // Busy goes out as 503 with a hint when to come back, for balancers and clients.
  EXPECT_TRUE(service->WaitForOutput("status=503 result=error=1009")) << service->ErrorOutput();
}

// /healthz: 200 while a worker can take a request, 503 "busy" while none can, 503
// "draining" once the service stops; /healthz?live: 200 while it answers at all.
TEST_F(ServiceProtocolTest, HealthTellsReadyBusyAndDraining) {
  // With no queue place, one request under way leaves no free capacity, so health must report
  // busy.
  const auto service = Start("state", {"--workers", "1", "--queue", "0"});
  ASSERT_TRUE(service->listening());
  // Each probe opens a fresh TLS connection and sends a bare GET, independent of the client
  // commands.
  const auto probe = [&](const std::string& target) {
    RawTlsClient client(service->port(), service->caFile());
    client.Send("GET " + target + " HTTP/1.1\r\nHost: a\r\n\r\n");
    return client.ReadReply();
  };
  EXPECT_EQ(ReplyStatus(probe("/healthz")), 200);
  const std::string slow = Picture("slow.png", SlowText());
  const Text token = DemoToken();
  Text reply;
  // Probing only once the engine is at work makes the busy answer certain rather than a matter of
  // timing.
  std::thread client = ReadWhileTheTestGoesOn(*service, token, slow, reply);
  const std::string busy = probe("/healthz");
  EXPECT_EQ(ReplyStatus(busy), 503) << busy;
  EXPECT_NE(busy.find("busy"), std::string::npos) << busy;
  // The liveness probe answers 200 even while no worker is free.
  EXPECT_EQ(ReplyStatus(probe("/healthz?live")), 200);
  // A probe whose head is under way when the stop comes is answered after it.
  RawTlsClient late(service->port(), service->caFile());
  // Only part of the Host header is sent, so the request head is still incomplete when SIGTERM
  // arrives.
  ASSERT_TRUE(late.Send("GET /healthz HTTP/1.1\r\nHo"));
  // Terminate blocks until the process exits, so it runs on its own thread while the test finishes
  // the late request.
  std::thread stopper([&] { EXPECT_EQ(service->Terminate(), 0); });
  // The pause lets the signal arrive while the head is still unfinished, before the rest of it is
  // sent.
  std::this_thread::sleep_for(300ms);
  late.Send("st: a\r\n\r\n");
  // Read to the end, since a draining service is expected to close the connection after this
  // reply.
  const std::string draining = late.ReadToEnd();
  EXPECT_EQ(ReplyStatus(draining), 503) << draining;
  EXPECT_NE(draining.find("draining"), std::string::npos) << draining;
  stopper.join();
  // The recognition under way when the stop began still has to return its full text.
  client.join();
  EXPECT_NE(Squeezed(ExtractRecognizedText(reply).str()).find("quickbrownfox"), std::string::npos)
      << reply.str();
}

TEST_F(ServiceProtocolTest, SigtermFinishesTheRequestUnderWay) {
  const auto service = Start();
  ASSERT_TRUE(service->listening());
  const std::string slow = Picture("slow.png", SlowText());
  const Text token = DemoToken();
  ASSERT_FALSE(token.empty());

  Text reply;
  std::thread client = ReadWhileTheTestGoesOn(*service, token, slow, reply);
  EXPECT_EQ(service->Terminate(), 0) << service->ErrorOutput();
  client.join();
  EXPECT_NE(Squeezed(ExtractRecognizedText(reply).str()).find("quickbrownfox"), std::string::npos)
      << reply.str();
  const std::string log = service->ErrorOutput();
  EXPECT_NE(log.find("accurate_basic status=200 result=ok"), std::string::npos) << log;
  EXPECT_NE(log.find("sorvanel-service: stopped"), std::string::npos) << log;
  // The signal came while the request was under way; the stop waited for its reply.
  EXPECT_LT(log.find("sorvanel-service: stopping"), log.find("accurate_basic status=200")) << log;
  EXPECT_LT(log.find("accurate_basic status=200"), log.find("sorvanel-service: stopped")) << log;
  // Nothing listens any more.
  EXPECT_TRUE(DemoToken().empty());
}

TEST_F(ServiceProtocolTest, MissingModelFileFailsTheStart) {
  const char* kModelFiles[] = {"ch_PP-OCRv4_det_infer.onnx", "ch_PP-OCRv4_rec_infer.onnx",
                               "ch_ppocr_mobile_v2.0_cls_infer.onnx", "ppocr_keys_v1.txt"};
  for (const char* missing : kModelFiles) {
    // One folder per missing file, filled with symbolic links to the built models for every other
    // file, so exactly one file is absent each time.
    const std::string models = folder_.File(std::string("models-without-") + missing);
    std::filesystem::create_directory(models);
    for (const char* file : kModelFiles) {
      if (std::string(file) != missing) {
        std::filesystem::create_symlink(std::string(engine::kBuildModelsDir) + "/" + file,
                                        models + "/" + file);
      }
    }
    // Built directly rather than through Start, because this start is expected to fail and no
    // listening service is wanted.
    ServiceProcess service(folder_.File("state"), {"--models", models});
    EXPECT_FALSE(service.listening()) << missing;
    EXPECT_EQ(service.WaitForExit(), 1) << missing;
    const std::string message = service.ErrorOutput();
    EXPECT_NE(message.find(missing), std::string::npos) << message;
    // rfind with position 0 tests that the message starts with the prefix; together with the line
    // count, the failure must be that single prefixed line naming the missing file.
    EXPECT_EQ(message.rfind("sorvanel-service: ", 0), 0u) << message;
    EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), 1) << message;
  }
}

// Starts that would let strangers in are refused, each with one line that says why.
TEST_F(ServiceProtocolTest, KeysThatWouldLetStrangersInFailTheStart) {
  // Mode 0644 lets others read the file, which is what the two "chmod 600" cases need.
  const std::string openKeys = File("open-keys", "TeamKey0001 TeamSecret0001\n");
  ::chmod(openKeys.c_str(), 0644);
  const std::string openSecret = File("open-secret", std::string(32, 's'));
  ::chmod(openSecret.c_str(), 0644);
  struct Case {
    const char* name;
    std::vector<std::string> arguments;
    const char* says;
  };
  // Listening on every address without a keys file would accept the demo pair from anyone, so the
  // start must name --keys-file; files others can read must name chmod 600.
  const Case cases[] = {
      {"all IPv4 addresses, no keys file", {"--listen", "0.0.0.0:0"}, "--keys-file"},
      {"all IPv6 addresses, no keys file", {"--listen", "[::]:0"}, "--keys-file"},
      {"a keys file others may read", {"--keys-file", openKeys}, "chmod 600"},
      {"a token secret others may read", {"--token-secret-file", openSecret}, "chmod 600"},
  };
  for (const Case& c : cases) {
    ServiceProcess service(folder_.File("state"), c.arguments);
    EXPECT_FALSE(service.listening()) << c.name;
    EXPECT_EQ(service.WaitForExit(), 1) << c.name;
    const std::string message = service.ErrorOutput();
    EXPECT_NE(message.find(c.says), std::string::npos) << c.name << ": " << message;
    EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), 1) << c.name << ": " << message;
  }
}

TEST_F(ServiceProtocolTest, UsageErrorsAndUnusableCertificate) {
  ServiceProcess usage(folder_.File("state"), {"--workers", "none"});
  // A usage error exits with status 2, while an unusable certificate is a start-up failure with
  // status 1 that names the file.
  EXPECT_EQ(usage.WaitForExit(), 2);
  EXPECT_NE(usage.ErrorOutput().find("--workers"), std::string::npos);

  const std::string bad = File("bad.pem", "not a certificate\n");
  // The same unreadable file serves as both certificate and key, so the error must name it
  // whichever of the two is loaded first.
  ServiceProcess certificate(folder_.File("state"), {"--cert", bad, "--key", bad});
  EXPECT_EQ(certificate.WaitForExit(), 1);
  EXPECT_NE(certificate.ErrorOutput().find("bad.pem"), std::string::npos)
      << certificate.ErrorOutput();
}

}  // namespace
}  // namespace sorvanel::test
