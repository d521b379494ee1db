/*
 * Exercises three ways of coordinating coroutines: running jobs one after another, letting
 * concurrent callers share one run, and settling a task by hand. A fake clock replaces waiting, so
 * delays pass only when a test advances it, and the tasks are collected afterwards with blockOn.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/async/async.h"

using namespace std::chrono_literals;
using platform::Task;

TEST(SerialQueue, JobsRunOneAtATimeInCallOrderAndFailuresStayWithTheirCaller) {
  platform::ScopedFakeClock clock;
  platform::SerialQueue queue;
  std::vector<std::string> log;
  // The inner lambda copies the name, duration and flag because the factory's parameters are gone
  // when the job runs. A lambda coroutine reads its captures from the lambda object, here a
  // temporary, so the queue must hold the callable until the job ends.
  auto job = [&](std::string name, std::chrono::milliseconds took, bool fail) {
    return [&log, name, took, fail]() -> Task<std::string> {
      log.push_back(name + " start");
      co_await platform::delay(took);
      log.push_back(name + " end");
      if (fail) throw std::runtime_error(name + " failed");
      co_return name;
    };
  };
  Task<std::string> a = queue.run(job("a", 300ms, false));
  Task<std::string> b = queue.run(job("b", 100ms, true));
  Task<std::string> c = queue.run(job("c", 10ms, false));
  EXPECT_TRUE(queue.isBusy());
  // Job a is already running and does not count as waiting.
  EXPECT_EQ(queue.waiting(), 2u);
  // The jobs need 300 + 100 + 10 = 410 ms in turn, so this one step must also fire delays that
  // begin while it is under way.
  clock.advance(1s);
  EXPECT_EQ(log, (std::vector<std::string>{"a start", "a end", "b start", "b end", "c start", "c end"}));
  EXPECT_EQ(platform::blockOn(std::move(a)), "a");
  EXPECT_THROW(platform::blockOn(std::move(b)), std::runtime_error);
  EXPECT_EQ(platform::blockOn(std::move(c)), "c");
  EXPECT_FALSE(queue.isBusy());
  // Void jobs, and a queue destroyed while jobs wait: they still run to the end.
  int done = 0;
  Task<void> d, e;
  {
    // Both tasks outlive this queue: at the closing brace d is still in its delay and e has not
    // started.
    platform::SerialQueue shortLived;
    d = shortLived.run([&]() -> Task<void> { co_await platform::delay(5ms); ++done; });
    e = shortLived.run([&]() -> Task<void> { ++done; co_return; });
  }
  clock.advance(5ms);
  platform::blockOn(std::move(d));
  platform::blockOn(std::move(e));
  EXPECT_EQ(done, 2);
}

TEST(SingleFlight, ConcurrentCallersShareOneRunAndItsResult) {
  platform::ScopedFakeClock clock;
  platform::SingleFlight<std::string> refresh;
  int runs = 0;
  bool failNext = false;
  auto job = [&]() -> Task<std::string> {
    int n = ++runs;
    co_await platform::delay(200ms);
    // Read after the delay, so the flag's value when the run finishes decides the outcome for
    // everyone sharing it.
    if (failNext) throw std::runtime_error("refresh rejected");
    co_return "token" + std::to_string(n);
  };
  Task<std::string> first = refresh.run(job);
  Task<std::string> second = refresh.run(job);
  Task<std::string> third = refresh.run(job);
  EXPECT_TRUE(refresh.inFlight());
  clock.advance(200ms);
  EXPECT_EQ(platform::blockOn(std::move(first)), "token1");
  EXPECT_EQ(platform::blockOn(std::move(second)), "token1");
  EXPECT_EQ(platform::blockOn(std::move(third)), "token1");
  // The second and third calls joined the first run, and their job was never invoked.
  EXPECT_EQ(runs, 1);
  EXPECT_FALSE(refresh.inFlight());

  // After it finished a new run starts; a failure reaches every sharer.
  failNext = true;
  Task<std::string> x = refresh.run(job);
  Task<std::string> y = refresh.run(job);
  clock.advance(200ms);
  EXPECT_THROW(platform::blockOn(std::move(x)), std::runtime_error);
  EXPECT_THROW(platform::blockOn(std::move(y)), std::runtime_error);
  EXPECT_EQ(runs, 2);

  platform::SingleFlight<void> goOnline;
  int calls = 0;
  auto online = [&]() -> Task<void> { ++calls; co_await platform::delay(1s); };
  Task<void> p = goOnline.run(online);
  Task<void> q = goOnline.run(online);
  clock.advance(1s);
  platform::blockOn(std::move(p));
  platform::blockOn(std::move(q));
  EXPECT_EQ(calls, 1);
}

TEST(Completer, CarriesMoveOnlyValuesAndVoid) {
  platform::Completer<std::unique_ptr<int>> c;
  Task<std::unique_ptr<int>> t = c.task();
  c.complete(std::make_unique<int>(42));
  EXPECT_EQ(*platform::blockOn(std::move(t)), 42);
  platform::Completer<void> v;
  Task<void> vt = v.task();
  v.fail(std::make_exception_ptr(std::runtime_error("closed")));
  // The first outcome wins: completing after a failure returns false and the waiting task still
  // throws.
  EXPECT_FALSE(v.complete());
  EXPECT_THROW(platform::blockOn(std::move(vt)), std::runtime_error);
}
