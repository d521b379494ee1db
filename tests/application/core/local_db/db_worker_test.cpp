#include "application/core/local_db/db_worker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "support/main_loop_pumps.h"

namespace vantrel {
namespace {

using namespace std::chrono_literals;

// The quiet hook runs once after each burst of jobs, on the worker, and never while jobs wait.
TEST(DbWorker, TheQuietHookRunsOnceAfterEachBurstOnTheWorker) {
  DbWorker worker("test-quiet");
  std::atomic<int> quiet{0}, jobs{0};
  std::atomic<bool> onWorker{false};
  worker.whenQuiet(50ms, [&] {
    onWorker = worker.onWorkerThread();
    ++quiet;
  });
  // An idle worker that never ran a job has nothing to give back.
  std::this_thread::sleep_for(120ms);
  EXPECT_EQ(quiet.load(), 0);

  // A chain of 20 jobs of 10 ms, each posting the next: the queue is never empty for 200 ms,
  // four periods, however slow the machine.
  std::function<void()> link = [&] {
    std::this_thread::sleep_for(10ms);
    if (++jobs < 20) worker.post(link);
  };
  worker.post(link);
  ASSERT_TRUE(testsupport::pumpUntilDone([&] { return quiet.load() == 1; }));
  EXPECT_EQ(jobs.load(), 20);
  EXPECT_TRUE(onWorker.load());
  std::this_thread::sleep_for(150ms);
  EXPECT_EQ(quiet.load(), 1);

  worker.post([&] { ++jobs; });
  ASSERT_TRUE(testsupport::pumpUntilDone([&] { return quiet.load() == 2; }));
}

}  // namespace
}  // namespace vantrel
