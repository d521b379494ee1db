/*
 * Exercises timers, delays, cancellation and timeouts, mostly on a ScopedFakeClock that moves only
 * when a test advances it, and in a few tests on the real clock through the main loop. A coroutine
 * runs eagerly up to its first wait, so its delay is already armed when the test calls advance,
 * and blockOn then collects the value or exception. Callbacks write to locals captured by
 * reference, which the assertions read after the clock or the loop has run.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/async/async.h"
#include "platform/async/posted_jobs.h"
#include "support/capture_uncaught.h"

using namespace std::chrono_literals;
using platform::Task;
using platform::Timer;

namespace {

std::chrono::milliseconds sinceStart(const platform::FakeClock& c, std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(c.steadyNow() - t0);
}

// Reconnect-style back-off: waits 2, 4, 8, 16 s between attempts.
Task<std::vector<long>> retryWithBackoff(platform::FakeClock& c, int attempts) {
  // Taken once before the first wait, so the recorded marks are running totals: 2000, then 2000 +
  // 4000 = 6000, then 14000 and 30000.
  auto t0 = c.steadyNow();
  std::vector<long> at;
  auto wait = 2000ms;
  for (int i = 0; i < attempts; ++i) {
    co_await platform::delay(wait);
    at.push_back(sinceStart(c, t0).count());
    wait *= 2;
  }
  co_return at;
}

}  // namespace

TEST(FakeClock, FiresTimersInTimeOrderOnlyWhenAdvanced) {
  platform::ScopedFakeClock clock;
  std::vector<std::string> log;
  Timer a = Timer::once(800ms, [&] { log.push_back("pass"); });
  Timer b = Timer::periodic(45s, [&] { log.push_back("ping"); });
  Timer c = Timer::once(300ms, [&] { log.push_back("early"); });
  Timer cancelled = Timer::once(100ms, [&] { log.push_back("never"); });
  cancelled.cancel();
  EXPECT_FALSE(cancelled.isActive());
  // One millisecond short of the 800 ms timer, so only the one due at 300 ms may run, although it
  // was armed later.
  clock.advance(799ms);
  EXPECT_EQ(log, std::vector<std::string>{"early"});
  clock.advance(1ms);
  EXPECT_FALSE(a.isActive());
  EXPECT_TRUE(b.isActive());
  // The clock now reaches 135.8 s, past the ticks due at 45, 90 and 135 s, so a single advance has
  // to deliver three separate pings.
  clock.advance(135s);
  EXPECT_EQ(log, (std::vector<std::string>{"early", "pass", "ping", "ping", "ping"}));
  b.cancel();
  clock.advance(1h);
  EXPECT_EQ(log.size(), 5u);
  EXPECT_EQ(clock.pendingTimers(), 0u);
}

TEST(FakeClock, RunsTheContinuationsTimersRelease) {
  platform::ScopedFakeClock clock;
  Task<std::vector<long>> t = retryWithBackoff(clock, 4);
  // Passes the wake-ups at 2, 6 and 14 s but not the one at 30 s. Each continuation must run at
  // its own due time inside advance; if the next delay were counted from 29 s, the last mark could
  // not be 30000.
  clock.advance(29s);
  EXPECT_FALSE(t.isDone());
  clock.advance(1s);
  ASSERT_TRUE(t.isDone());
  EXPECT_EQ(platform::blockOn(std::move(t)), (std::vector<long>{2000, 6000, 14000, 30000}));
}

TEST(FakeClock, WallTimeMovesWithTheClock) {
  platform::ScopedFakeClock clock;
  auto w0 = clock.wallNow();
  clock.advance(90s);
  EXPECT_EQ(clock.wallNow() - w0, std::chrono::system_clock::duration(90s));
  // While the scoped clock lives, the global accessor returns that very object, which is how code
  // that is handed no clock still follows it.
  EXPECT_EQ(&platform::clock(), static_cast<platform::Clock*>(&clock));
}

TEST(Timer, DestroyingOrReplacingATimerInsideItsCallbackIsSafe) {
  platform::ScopedFakeClock clock;
  int fired = 0;
  auto owned = std::make_unique<Timer>();
  *owned = Timer::periodic(10ms, [&] {
    // Destroying the timer must also end its period: 100 ms would hold ten ticks of 10 ms, yet the
    // count stays at 1.
    ++fired;
    owned.reset();  // the callback's own timer dies here
  });
  Timer rearming;
  int rearms = 0;
  // A std::function, so that the callback can name itself. It runs at 5, 10 and 15 ms, and the
  // third run arms nothing.
  std::function<void()> again = [&] {
    if (++rearms < 3) rearming = Timer::once(5ms, again);  // replaces the running timer
  };
  rearming = Timer::once(5ms, again);
  clock.advance(100ms);
  EXPECT_EQ(fired, 1);
  EXPECT_EQ(rearms, 3);
}

TEST(Timer, ThrowingCallbackIsReportedAndTimerOutlivingItsClockIsInert) {
  testsupport::CaptureUncaught uncaught;
  // Declared outside the block so that it is still armed when the clock it was armed on is
  // destroyed.
  Timer survivor;
  {
    platform::ScopedFakeClock clock;
    Timer t = Timer::once(1ms, [] { throw std::runtime_error("tick failed"); });
    survivor = Timer::periodic(1s, [] {});
    // The exception must not come out of advance; it is expected in the uncaught handler's list
    // instead.
    clock.advance(1ms);
  }
  EXPECT_FALSE(survivor.isActive());
  survivor.cancel();
  EXPECT_EQ(uncaught.errors, std::vector<std::string>{"tick failed"});
}

TEST(Timer, RealClockFiresThroughTheMainLoop) {
  int fired = 0;
  Timer t = Timer::periodic(1ms, [&] { ++fired; });
  platform::blockOn(platform::delay(20ms));
  t.cancel();
  // How many 1 ms ticks fit into the wait depends on the machine's load, so only a lower bound is
  // checked.
  EXPECT_GE(fired, 1);
}

TEST(Timer, RealClockFiresInDueOrderAndACallbackMayCancelArmOrWaitInANestedLoop) {
  platform::drainMainContext();
  std::vector<std::string> fired;
  // Declared together up front because callbacks refer to timers that are armed later, as b does
  // with c.
  Timer a, b, c, d, e, p, outer, inner;
  int ticks = 0;
  bool innerDuringOuter = false;
  a = Timer::once(40ms, [&] { fired.push_back("a"); });
  b = Timer::once(10ms, [&] {
    fired.push_back("b");
    c.cancel();  // due with b, not yet run
    d = Timer::once(5ms, [&] { fired.push_back("d"); });
  });
  c = Timer::once(10ms, [&] { fired.push_back("c"); });
  e = Timer::once(20ms, [&] { fired.push_back("e"); });
  e.cancel();
  // Due at 12 ms and again at 24 ms; the second tick cancels its own timer, so the count must end
  // at exactly 2.
  p = Timer::periodic(12ms, [&] {
    fired.push_back("p");
    if (++ticks == 2) p.cancel();
  });
  // Starts at 3 ms and waits until about 28 ms. The inner timer is due at 6 ms, so it can be
  // inactive after the wait only if the nested loop fired it.
  outer = Timer::once(3ms, [&] {
    // A modal wait inside a callback: the other timers keep firing meanwhile.
    platform::blockOn(platform::delay(25ms));
    innerDuringOuter = !inner.isActive();
  });
  inner = Timer::once(6ms, [] {});
  platform::blockOn(platform::delay(80ms));
  EXPECT_TRUE(innerDuringOuter);
  EXPECT_EQ(std::count(fired.begin(), fired.end(), "p"), 2);
  // What the load lets through varies; the order of what was due, and what never ran, does not.
  std::vector<std::string> once;
  for (const auto& f : fired)
    if (f != "p") once.push_back(f);
  std::vector<std::string> sorted = once;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(sorted, (std::vector<std::string>{"a", "b", "d"})) << ::testing::PrintToString(fired);
  EXPECT_EQ(once.front(), "b");
  // Compares the first positions: the first tick of p is due at 12 ms and a at 40 ms, so p must
  // come earlier.
  EXPECT_LT(std::find(fired.begin(), fired.end(), "p") - fired.begin(), std::find(fired.begin(), fired.end(), "a") - fired.begin());
  EXPECT_FALSE(p.isActive());
}

TEST(Timer, ATimerDueAtOnceRunsInTheTurnThatArmedItUnlessCancelled) {
  platform::drainMainContext();
  std::vector<std::string> fired;
  Timer kept = Timer::once(0ms, [&] { fired.push_back("kept"); });
  Timer cancelled = Timer::once(0ms, [&] { fired.push_back("cancelled"); });
  // Due 1 ms on, so it is not part of this turn and appears only once blockOn runs the loop.
  Timer later = Timer::once(1ms, [&] { fired.push_back("later"); });
  cancelled.cancel();
  // A dispatch that drains the jobs it released (the socket's) runs it before polling again.
  platform::detail::runPostedJobs(1);
  EXPECT_EQ(fired, std::vector<std::string>{"kept"});
  EXPECT_FALSE(kept.isActive());
  platform::blockOn(platform::delay(5ms));
  EXPECT_EQ(fired, (std::vector<std::string>{"kept", "later"}));
}

TEST(Delay, CancellationFailsTheWaitAndStopsTheTimer) {
  platform::ScopedFakeClock clock;
  platform::CancellationSource source;
  auto waiting = [](platform::CancellationToken token) -> Task<std::string> {
    try {
      co_await platform::delay(45s, token);
      co_return "elapsed";
    } catch (const platform::OperationCancelled&) {
      co_return "cancelled";
    }
  }(source.token());
  // Leaves 35 s of the wait outstanding, so the cancel has a live timer to remove; the pending
  // count below checks that it did.
  clock.advance(10s);
  source.cancel();
  EXPECT_EQ(platform::blockOn(std::move(waiting)), "cancelled");
  EXPECT_EQ(clock.pendingTimers(), 0u);
  // An already-cancelled token fails at once; a registration dropped before cancel never runs.
  EXPECT_THROW(platform::blockOn(platform::delay(1s, source.token())), platform::OperationCancelled);
  platform::CancellationSource other;
  int calls = 0;
  { auto reg = other.token().onCancel([&] { ++calls; }); }
  // This registration is held to the end of the test. Two registrations and two cancels still give
  // one call: the first was dropped, and the second cancel repeats nothing.
  auto kept = other.token().onCancel([&] { ++calls; });
  other.cancel();
  other.cancel();
  EXPECT_EQ(calls, 1);
}

TEST(WithTimeout, FailsAfterTheLimitOrPassesTheResultThrough) {
  platform::ScopedFakeClock clock;
  platform::Completer<int> ack;
  Task<int> waiting = platform::withTimeout(ack.task(), 30s, "Ack");
  clock.advance(30s);
  try {
    platform::blockOn(std::move(waiting));
    FAIL() << "expected a timeout";
  } catch (const platform::TimeoutError& e) {
    EXPECT_STREQ(e.what(), "Ack timed out after 30000 ms");
    EXPECT_EQ(e.limit(), 30s);
  }
  ack.complete(1);  // a late answer is dropped quietly
  clock.flush();

  platform::Completer<int> quick;
  Task<int> fast = platform::withTimeout(quick.task(), 30s);
  clock.advance(1s);
  quick.complete(5);
  EXPECT_EQ(platform::blockOn(std::move(fast)), 5);
  // The result came after 1 s, with 29 s of the limit left; the limit's timer must go with it
  // rather than linger.
  EXPECT_EQ(clock.pendingTimers(), 0u);

  auto failing = []() -> Task<void> {
    co_await platform::delay(1s);
    throw std::runtime_error("refused");
  };
  Task<void> f = platform::withTimeout(failing(), 30s);
  clock.advance(1s);
  EXPECT_THROW(platform::blockOn(std::move(f)), std::runtime_error);
}
