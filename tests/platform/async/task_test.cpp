#include <glib.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/async/async.h"
#include "platform/async/posted_jobs.h"
#include "support/capture_uncaught.h"

using namespace std::chrono_literals;
using platform::Completer;
using platform::Task;

namespace {

using testsupport::CaptureUncaught;

Task<int> awaitCompleter(Completer<int>& c, std::vector<std::string>& log) {
  log.push_back("before");
  int v = co_await c.task();
  log.push_back("after " + std::to_string(v) + (platform::isMainThread() ? " main" : " other"));
  co_return v * 2;
}

Task<int> addOne(Task<int> inner) { co_return (co_await std::move(inner)) + 1; }

Task<void> thrower() {
  co_await platform::yieldToMain();
  throw std::runtime_error("boom");
}

}  // namespace

TEST(Task, EagerStartAndResumeOnlyFromTheMainLoop) {
  std::vector<std::string> log;
  Completer<int> c;
  Task<int> t = awaitCompleter(c, log);
  EXPECT_EQ(log, std::vector<std::string>{"before"});  // ran up to its first suspension
  c.complete(20);
  // The awaiter never resumes inside complete(): the caller finishes its own step first.
  EXPECT_EQ(log.size(), 1u);
  EXPECT_TRUE(c.isCompleted());
  EXPECT_FALSE(c.complete(21));  // first result wins
  EXPECT_EQ(platform::blockOn(addOne(std::move(t))), 41);
  EXPECT_EQ(log.back(), "after 20 main");
}

TEST(Task, PostedJobsRunInOrderAndCompletionsFromOtherThreadsLandOnMain) {
  std::vector<int> order;
  for (int i = 0; i < 5; ++i) platform::postToMain([&order, i] { order.push_back(i); });
  Completer<std::thread::id> c;
  Task<std::thread::id> t = c.task();
  std::thread other([&c] { c.complete(std::this_thread::get_id()); });
  other.join();
  auto seen = [](Task<std::thread::id> in) -> Task<bool> {
    co_await std::move(in);
    co_return platform::isMainThread();
  }(std::move(t));
  EXPECT_TRUE(platform::blockOn(std::move(seen)));
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4}));
}

TEST(Task, JobsPostedFromInsideADispatchRunOnTheNextBlockingIteration) {
  // Posting from a main-loop dispatch does not wake the loop; the job must still run at once on
  // the next iteration that may block, and so must a completion's awaiter.
  bool ran = false;
  Completer<int> c;
  auto awaited = [](Task<int> in, bool& flag) -> Task<void> {
    co_await std::move(in);
    flag = true;
  };
  bool resumed = false;
  Task<void> waiter = awaited(c.task(), resumed);
  std::pair<bool*, Completer<int>*> args{&ran, &c};
  g_idle_add_once(
      [](gpointer p) {
        auto* a = static_cast<std::pair<bool*, Completer<int>*>*>(p);
        platform::postToMain([flag = a->first] { *flag = true; });
        a->second->complete(1);
      },
      &args);
  bool expired = false;
  const guint guard = g_timeout_add_once(
      5000, [](gpointer flag) { *static_cast<bool*>(flag) = true; }, &expired);
  while (!(ran && resumed) && !expired) g_main_context_iteration(nullptr, TRUE);
  EXPECT_FALSE(expired);
  EXPECT_TRUE(ran);
  EXPECT_TRUE(resumed);
  if (!expired) g_source_remove(guard);
}

TEST(Task, PostedJobsRunFromADispatchInOrderWithinTheirBound) {
  // The jobs of earlier hops, and the jobs they post, run at once and in order; a job that
  // reposts itself runs once per round and no more, and its remainder waits for the loop.
  std::vector<std::string> log;
  Completer<int> c;
  Task<int> awaited = awaitCompleter(c, log);
  platform::postToMain([&] { log.push_back("queued"); });
  c.complete(1);
  int reposts = 0;
  bool stop = false;
  std::function<void()> again = [&] {
    ++reposts;
    if (!stop) platform::postToMain(again);
  };
  platform::postToMain(again);
  platform::detail::runPostedJobs(4);
  EXPECT_EQ(log, (std::vector<std::string>{"before", "queued", "after 1 main"}));
  EXPECT_TRUE(awaited.isDone());
  EXPECT_EQ(reposts, 4);
  platform::detail::runPostedJobs(0);
  EXPECT_EQ(reposts, 4);
  stop = true;
  platform::drainMainContext();
  EXPECT_EQ(reposts, 5);  // the one left queued ran on the loop
}

TEST(Task, ExceptionsPropagateThroughAwaitChains) {
  auto outer = []() -> Task<std::string> {
    try {
      co_await thrower();
    } catch (const std::runtime_error& e) {
      co_return std::string("caught ") + e.what();
    }
    co_return "no";
  };
  EXPECT_EQ(platform::blockOn(outer()), "caught boom");
  EXPECT_THROW(platform::blockOn(thrower()), std::runtime_error);
}

TEST(Task, WorkerRunsOffMainAndReturnsValueOrException) {
  struct Seen {
    bool workerOnMain;
    int value;
  };
  std::vector<int> input{1, 2, 3, 4};
  auto sum = platform::runInWorker([input] {  // the worker gets its own copy
    int s = 0;
    for (int v : input) s += v;
    return Seen{platform::isMainThread(), s};
  });
  auto r = platform::blockOn(std::move(sum));
  EXPECT_FALSE(r.workerOnMain);
  EXPECT_EQ(r.value, 10);

  auto failing = []() -> Task<bool> {
    try {
      co_await platform::runInWorker([]() -> int { throw std::invalid_argument("bad input"); });
    } catch (const std::invalid_argument& e) {
      co_return platform::isMainThread() && std::string(e.what()) == "bad input";
    }
    co_return false;
  };
  EXPECT_TRUE(platform::blockOn(failing()));

  // Many jobs in flight on the bounded pool.
  std::vector<Task<int>> jobs;
  for (int i = 0; i < 32; ++i) jobs.push_back(platform::runInWorker([i] { return i * i; }));
  auto all = platform::blockOn(platform::whenAll(std::move(jobs)));
  ASSERT_EQ(all.size(), 32u);
  EXPECT_EQ(all[31], 961);
  EXPECT_GE(platform::workerCount(), 2u);
}

TEST(Task, DestroyedCompleterFailsItsAwaiterWithBrokenPromise) {
  auto c = std::make_unique<Completer<int>>();
  Task<int> t = c->task();
  c.reset();
  try {
    platform::blockOn(std::move(t));
    FAIL() << "expected BrokenPromise";
  } catch (const platform::BrokenPromise& e) {
    EXPECT_STREQ(e.what(), "Completer destroyed without a result");
  }
  // A completer whose task nobody took is dropped silently.
  CaptureUncaught capture;
  { Completer<void> unused; }
  platform::drainMainContext();
  EXPECT_TRUE(capture.errors.empty());
}

TEST(Task, DetachedFailuresReachTheUncaughtHandler) {
  CaptureUncaught capture;
  thrower().detach();
  { auto dropped = thrower(); }  // dropping is detaching
  platform::blockOn(platform::delay(1ms));
  platform::drainMainContext();
  EXPECT_EQ(capture.errors, (std::vector<std::string>{"boom", "boom"}));
  // Awaited failures are not reported.
  EXPECT_THROW(platform::blockOn(thrower()), std::runtime_error);
  EXPECT_EQ(capture.errors.size(), 2u);
}

// A worker's job whose task was detached (a write nobody waits for) settles on the worker: the
// main loop has nothing to wake for. A held task, and a detached one that fails, still get theirs.
TEST(Task, AWorkerResultNobodyWaitsForWakesNoMainLoop) {
  platform::drainMainContext();
  ASSERT_FALSE(g_main_context_pending(nullptr));
  const auto onAThread = [](Completer<int>& c, auto fn) { std::thread([&] { platform::completeWith(c, fn); }).join(); };
  {
    Completer<int> c;
    c.task().detach();
    onAThread(c, [] { return 1; });
    EXPECT_FALSE(g_main_context_pending(nullptr)) << "detached";
    EXPECT_TRUE(c.isCompleted());
  }
  platform::drainMainContext();
  {
    Completer<int> c;
    Task<int> held = c.task();
    onAThread(c, [] { return 2; });
    EXPECT_TRUE(g_main_context_pending(nullptr)) << "held";
    EXPECT_EQ(platform::blockOn(std::move(held)), 2);
  }
  CaptureUncaught capture;
  {
    Completer<int> c;
    c.task().detach();
    onAThread(c, []() -> int { throw std::runtime_error("lost write"); });
  }
  platform::drainMainContext();
  EXPECT_EQ(capture.errors, (std::vector<std::string>{"lost write"}));
}

// One iteration of the main context whose poll never blocks: how many of its fds were readable
// (a wake written for it is one).
int readableMainContextFds() {
  GMainContext* ctx = g_main_context_default();
  EXPECT_TRUE(g_main_context_acquire(ctx));
  gint priority = 0, timeout = 0;
  g_main_context_prepare(ctx, &priority);
  GPollFD fds[32];
  const gint n = g_main_context_query(ctx, priority, &timeout, fds, 32);
  EXPECT_LE(n, 32);
  const int readable = g_poll(fds, std::min(n, 32), 0);
  g_main_context_check(ctx, priority, fds, std::min(n, 32));
  g_main_context_dispatch(ctx);
  g_main_context_release(ctx);
  return readable;
}

TEST(MainContext, AThreadsJobWakesAPollingMainThreadAndNoneThatIsDispatching) {
  platform::drainMainContext();
  // Posted while the main thread runs a job: it waits for the next dispatch, with no wake left
  // behind for a poll that would only find it.
  bool ran = false;
  platform::postToMain([&] { std::thread([&] { platform::postToMain([&] { ran = true; }); }).join(); });
  platform::detail::runPostedJobs(1);
  EXPECT_FALSE(ran);
  EXPECT_EQ(readableMainContextFds(), 0);
  EXPECT_TRUE(ran);
  // Posted around a poll, whichever comes first: the main thread never sleeps through it.
  for (int round = 0; round < 200; ++round) {
    std::atomic<bool> done{false};
    std::thread poster([&] { platform::postToMain([&] { done = true; }); });
    const bool woke = platform::detail::iterateMainContextUntil([&] { return done.load(); }, 5s);
    poster.join();
    ASSERT_TRUE(woke) << "round " << round;
  }
}

TEST(MainContext, AnUnhurriedAnswerWakesNoPollYetRunsInTheNextTurnAndAnIdleLoopTakesIt) {
  platform::drainMainContext();
  // Posted from a thread while the main thread is about to poll: no wake is written for it, the
  // poll is only bounded, and the turn it ends takes the job.
  GMainContext* ctx = g_main_context_default();
  ASSERT_TRUE(g_main_context_acquire(ctx));
  bool ran = false;
  platform::detail::expectUnhurriedJob();
  gint priority = 0, timeout = -1;
  g_main_context_prepare(ctx, &priority);
  std::thread([&] { platform::detail::postUnhurriedJob(platform::detail::makeJob([&] { ran = true; })); }).join();
  GPollFD fds[32];
  const gint n = std::min(g_main_context_query(ctx, priority, &timeout, fds, 32), 32);
  EXPECT_TRUE(timeout >= 0 && timeout <= 2000) << timeout;
  EXPECT_EQ(g_poll(fds, n, 0), 0);
  g_main_context_check(ctx, priority, fds, n);
  g_main_context_dispatch(ctx);
  g_main_context_release(ctx);
  EXPECT_TRUE(ran);
  // Through a worker, with nothing else to wake the loop: the value, the failure and the end of a
  // void job still arrive.
  auto value = platform::runInWorkerUnhurried([] { return 7; });
  auto failure = platform::runInWorkerUnhurried([]() -> int { throw std::out_of_range("gone"); });
  auto done = platform::runInWorkerUnhurried([] {});
  EXPECT_EQ(platform::blockOn(std::move(value), 20s), 7);
  EXPECT_THROW(platform::blockOn(std::move(failure), 20s), std::out_of_range);
  EXPECT_NO_THROW(platform::blockOn(std::move(done), 20s));
}

TEST(Task, AwaitingTwiceOrAnEmptyTaskIsAnError) {
  Task<int> empty;
  EXPECT_THROW(platform::blockOn(std::move(empty)), std::logic_error);
  Completer<int> c;
  (void)c.task();
  EXPECT_THROW((void)c.task(), std::logic_error);
  c.complete(1);
  platform::drainMainContext();
}

TEST(Task, BlockOnWithLimitGivesUpOnAStuckTask) {
  Completer<int> never;
  EXPECT_THROW(platform::blockOn(never.task(), 20ms), platform::TimeoutError);
  never.complete(0);  // let the abandoned task finish
  platform::drainMainContext();
}

TEST(Task, ReadyAndFailedTasksAndWhenAllWithFailure) {
  EXPECT_EQ(platform::blockOn(platform::readyTask(7)), 7);
  EXPECT_THROW(platform::blockOn(platform::failedTask<int>(std::make_exception_ptr(std::out_of_range("x")))),
               std::out_of_range);
  std::vector<Task<void>> tasks;
  tasks.push_back(platform::readyTask());
  tasks.push_back(thrower());
  tasks.push_back(platform::delay(1ms));
  EXPECT_THROW(platform::blockOn(platform::whenAll(std::move(tasks))), std::runtime_error);
}

// The pattern the README prescribes against GCC 12's double destruction of aggregate and
// lambda temporaries in co_await expressions: a named job moved into the call.
TEST(Task, NamedJobLambdasInsideCoAwaitKeepTheirCaptures) {
  platform::SerialQueue queue;
  auto viaQueue = [&queue](std::string text) -> Task<std::size_t> {
    auto job = [text]() -> Task<std::size_t> {
      co_await platform::yieldToMain();
      co_return text.size();
    };
    co_return co_await queue.run(std::move(job));
  };
  std::vector<Task<std::size_t>> runs;
  for (int i = 0; i < 3; ++i) runs.push_back(viaQueue(std::string(100 + i, 'x')));
  EXPECT_EQ(platform::blockOn(platform::whenAll(std::move(runs))), (std::vector<std::size_t>{100, 101, 102}));
}

TEST(Task, CancelledWorkerJobFailsAtOnceAndItsLateResultIsDropped) {
  platform::CancellationSource source;
  std::atomic<bool> release{false};
  auto slow = [&release] {
    while (!release.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return 1;
  };
  Task<int> running = platform::runInWorker(slow, source.token());
  source.cancel();
  EXPECT_THROW(platform::blockOn(std::move(running)), platform::OperationCancelled);
  release = true;
  EXPECT_THROW(platform::blockOn(platform::runInWorker([] { return 2; }, source.token())),
               platform::OperationCancelled);
  EXPECT_EQ(platform::blockOn(platform::runInWorker([] { return 3; }, platform::CancellationToken{})), 3);
  platform::blockOn(platform::delay(5ms));  // let the released job finish
}
