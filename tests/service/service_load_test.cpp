// Eight clients, forty requests each, all at once against one sorvanel-service: every
// reply must be the right one for its picture, and the service's memory must level off
// (resident size after the last round against the one halfway). Run under ThreadSanitizer
// by its label; the threads checked there are the client's (the service is a process
// of its own, built with the same sanitizer).
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <barrier>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "client/other_recognitions.h"
#include "client/text_recognition.h"
#include "tests/service/service_fixture.h"

namespace sorvanel::test {
namespace {

constexpr int kClients = 8;
constexpr int kRounds = 40;

// Growth of the resident size over the second half of the rounds that counts as
// steady. The allocators (malloc's arenas, one per thread that ever allocated, and the
// runtime's) fill over the first twenty rounds or so, by 50 to 80 MB on a 2-core machine
// and unevenly from run to run, and then stay level (measured over 60 rounds: within
// 10 MB from round 20 on); a leak grows on through the second half.
// The sanitizers' own bookkeeping (ASan keeps freed memory in quarantine, 256 MB by
// default) needs a larger allowance.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr long kAllowedGrowthKiB = 400 * 1024;
#else
constexpr long kAllowedGrowthKiB = 64 * 1024;
#endif

const std::array<const char*, kClients> kTexts = {
    "Sorvanel 2024", "Invoice 4711", "Quick brown fox", "Seven 7",
    "Client eight",  "Alpha Beta",   "Hello world",     "Delta 93",
};

class ServiceLoadTest : public ServiceFixture {};

TEST_F(ServiceLoadTest, EightClientsFortyRequestsEach) {
  // Enough waiting room that eight requests at once are never turned away.
  const auto service = Start("state", {"--workers", "2", "--queue", "8"});
  ASSERT_TRUE(service->listening());
  std::vector<std::string> pictures;
  for (int i = 0; i < kClients; ++i) {
    pictures.push_back(
        Picture("client" + std::to_string(i) + ".png", kTexts[static_cast<std::size_t>(i)]));
  }
  const Text token = DemoToken();
  ASSERT_FALSE(token.empty()) << service->ErrorOutput();

  std::vector<long> residentByRound;
  std::barrier roundDone(kClients,
                         [&]() noexcept { residentByRound.push_back(service->ResidentKiB()); });
  std::atomic<int> right{0};
  std::vector<std::string> failures(kClients);
  const auto start = std::chrono::steady_clock::now();
  std::vector<std::thread> clients;
  for (int i = 0; i < kClients; ++i) {
    clients.emplace_back([&, i] {
      const std::string& picture = pictures[static_cast<std::size_t>(i)];
      const std::string expected = Squeezed(kTexts[static_cast<std::size_t>(i)]);
      for (int round = 0; round < kRounds; ++round) {
        // Every endpoint, with and without probabilities, across the clients and rounds.
        Text reply;
        switch ((i + round) % 4) {
          case 0:
            reply = RecognizeText(kStandardRecognition, token, picture, round % 2 == 0);
            break;
          case 1:
            reply = RecognizeText(kAccurateRecognition, token, picture, round % 2 == 1);
            break;
          case 2:
            reply = RecognizeText(kRareCharacterRecognition, token, picture, false);
            break;
          default:
            reply = RecognizeWebImage(token, picture);
            break;
        }
        if (Squeezed(ExtractRecognizedText(reply).str()) == expected) {
          ++right;
        } else if (failures[static_cast<std::size_t>(i)].empty()) {
          failures[static_cast<std::size_t>(i)] =
              "round " + std::to_string(round) + ": " + reply.str();
        }
        roundDone.arrive_and_wait();
      }
    });
  }
  for (std::thread& client : clients) client.join();
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

  EXPECT_EQ(right, kClients * kRounds);
  for (int i = 0; i < kClients; ++i) {
    EXPECT_TRUE(failures[static_cast<std::size_t>(i)].empty())
        << "client " << i << " (" << kTexts[static_cast<std::size_t>(i)]
        << "): " << failures[static_cast<std::size_t>(i)];
  }
  ASSERT_EQ(residentByRound.size(), static_cast<std::size_t>(kRounds));
  const long halfwayKiB = residentByRound[kRounds / 2 - 1], lastKiB = residentByRound.back();
  ASSERT_GT(halfwayKiB, 0);
  EXPECT_LE(lastKiB - halfwayKiB, kAllowedGrowthKiB)
      << "resident " << halfwayKiB << " KiB halfway, " << lastKiB << " KiB after the last round";
  std::printf("%d requests in %.1f s; resident KiB after each round:", kClients * kRounds, seconds);
  for (const long resident : residentByRound) std::printf(" %ld", resident);
  std::printf("\n");
  EXPECT_EQ(service->Terminate(), 0) << service->ErrorOutput();
}

}  // namespace
}  // namespace sorvanel::test
