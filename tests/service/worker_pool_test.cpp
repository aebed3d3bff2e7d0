// The worker pool under several threads; run under ThreadSanitizer by its label.
#include "service/worker_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>
#include <vector>

namespace sorvanel::service {
namespace {

// Checks that TrySubmit refuses at once when every worker is busy and the queue is full, for
// several sizes. Each worker is held in a job that waits on one shared future, and the queue is
// then filled. The test checks the Waiting and Running counts, then releases every job and shuts
// the pool down.
TEST(WorkerPoolTest, FullQueueRefusesAtOnce) {
  struct Case {
    int workers;
    std::size_t queue;
  };
  // A queue size of 0 means the first job beyond the busy workers is refused.
  for (const Case c : {Case{1, 0}, Case{1, 1}, Case{2, 3}}) {
    WorkerPool pool(c.workers, c.queue);
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<int> started{0};
    const auto blocker = [&] {
      ++started;
      released.wait();
    };
    // Fill every worker, wait until each runs, then fill the queue.
    for (int i = 0; i < c.workers; ++i) ASSERT_TRUE(pool.TrySubmit(blocker));
    while (started < c.workers) std::this_thread::yield();
    for (std::size_t i = 0; i < c.queue; ++i) {
      ASSERT_TRUE(pool.TrySubmit(blocker)) << c.workers << "/" << c.queue << " job " << i;
    }
    EXPECT_FALSE(pool.TrySubmit(blocker)) << c.workers << "/" << c.queue;
    EXPECT_EQ(pool.Waiting(), c.queue);
    EXPECT_EQ(pool.Running(), static_cast<std::size_t>(c.workers));
    // Released before Shutdown so that every blocked job can return.
    release.set_value();
    pool.Shutdown();
    // Queued jobs also run after the release, so with 2 workers and 3 slots started reaches 5.
    EXPECT_EQ(started, c.workers + static_cast<int>(c.queue));
  }
}

TEST(WorkerPoolTest, ManySubmittersEveryTakenJobRuns) {
  WorkerPool pool(3, 4);
  std::atomic<int> ran{0}, taken{0};
  std::vector<std::thread> submitters;
  for (int t = 0; t < 6; ++t) {
    submitters.emplace_back([&] {
      for (int i = 0; i < 200; ++i) {
        if (pool.TrySubmit([&] { ++ran; })) ++taken;
      }
    });
  }
  for (std::thread& thread : submitters) thread.join();
  pool.Shutdown();
  // Every job that TrySubmit accepted has run by the time Shutdown returns, even with six threads
  // racing on a queue of 4.
  EXPECT_EQ(ran, taken);
  EXPECT_GT(taken, 0);
  EXPECT_FALSE(pool.TrySubmit([] {}));  // after shutdown
}

TEST(WorkerPoolTest, AThrowingJobLeavesTheWorker) {
  WorkerPool pool(1, 2);
  std::promise<int> done;
  // With one worker, the second job can only set the value if that same worker survives the throw.
  ASSERT_TRUE(pool.TrySubmit([] { throw 1; }));
  ASSERT_TRUE(pool.TrySubmit([&] { done.set_value(5); }));
  EXPECT_EQ(done.get_future().get(), 5);
}

}  // namespace
}  // namespace sorvanel::service
