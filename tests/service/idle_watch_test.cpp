#include "service/internal/idle_watch.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>

namespace sorvanel::service {
namespace {

using std::chrono::seconds;

TEST(IdleWatchTest, NoLimitNeverEnds) {
  const IdleWatch watch(seconds(0));
  EXPECT_FALSE(watch.TimeLeft(IdleWatch::Clock::now() + seconds(100000)));
}

TEST(IdleWatchTest, CountsFromTheLastRequestAndNotDuringOne) {
  IdleWatch watch(seconds(600));
  const IdleWatch::Clock::time_point start = IdleWatch::Clock::now();
  // Idle from the start: the limit runs down, and is reached.
  EXPECT_LE(*watch.TimeLeft(start + seconds(100)), seconds(500));
  EXPECT_LE(*watch.TimeLeft(start + seconds(600)), IdleWatch::Clock::duration::zero());
  {
    // A request under way, however long, keeps the whole limit ahead.
    const IdleWatch::Busy busy(watch);
    const IdleWatch::Busy another(watch);
    EXPECT_EQ(*watch.TimeLeft(start + seconds(5000)), seconds(600));
  }
  // Its end starts the count again.
  const IdleWatch::Clock::time_point end = IdleWatch::Clock::now();
  EXPECT_GT(*watch.TimeLeft(end + seconds(599)), IdleWatch::Clock::duration::zero());
  EXPECT_LE(*watch.TimeLeft(end + seconds(600)), IdleWatch::Clock::duration::zero());
}

}  // namespace
}  // namespace sorvanel::service
