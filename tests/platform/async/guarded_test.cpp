/*
 * Shows what happens to a suspended coroutine when the object it belongs to, or the scope that
 * spawned it, is destroyed. Nested coroutines of an owner wait on a hand-settled Completer, the
 * owner is dropped or kept, and then the Completer is settled. A shared log records each
 * resumption and each destroyed local, so its order shows how far the code ran and that the frames
 * unwound from the inside out. Errors that reach nobody are captured and compared separately.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/async/async.h"
#include "support/capture_uncaught.h"

using platform::Completer;
using platform::Lifetime;
using platform::OwnerGone;
using platform::Task;

namespace {

using testsupport::CaptureUncaught;

// Records its destruction, so a test sees that an abandoned frame really ran its locals'
// destructors, and only once.
struct Tracked {
  // Points to the test's own log, which must outlive every frame holding a Tracked. Copying is
  // disabled so that one local gives exactly one entry.
  std::vector<std::string>* log;
  std::string name;
  Tracked(std::vector<std::string>& l, std::string n) : log(&l), name(std::move(n)) {}
  Tracked(const Tracked&) = delete;
  Tracked& operator=(const Tracked&) = delete;
  ~Tracked() { log->push_back("~" + name); }
};

// An owner object whose coroutines await through guarded(*this, ...).
class Owner {
 public:
  // The token expires with the owner, because life_ is a member; holding it does not keep the
  // owner alive.
  std::weak_ptr<void> lifetime() const { return life_.token(); }

  Task<int> leaf(Task<int> inner, std::vector<std::string>& log) {
    Tracked local(log, "leaf");
    // Everything below may use `this` only because guarded never resumes here once the owner is
    // gone; it throws OwnerGone instead, which unwinds the frame and destroys `local`.
    int v = co_await platform::guarded(*this, std::move(inner));
    log.push_back("leaf resumed");
    co_return v + 1;
  }
  // Awaits a second guarded coroutine of the same owner, so one settled value has to travel
  // through two frames: 4 becomes 5 in leaf and 50 here.
  Task<int> middle(Task<int> inner, std::vector<std::string>& log) {
    Tracked local(log, "middle");
    int v = co_await platform::guarded(*this, leaf(std::move(inner), log));
    log.push_back("middle resumed");
    co_return v * 10;
  }

 private:
  Lifetime life_;
};

Task<std::string> unguardedAwaiter(Task<int> inner) {
  try {
    co_return std::to_string(co_await std::move(inner));
  } catch (const OwnerGone& e) {
    // Only OwnerGone is turned into text. Other exceptions pass through to whoever awaits this
    // task, which the "boom" test relies on.
    co_return std::string(e.what());
  }
}

}  // namespace

TEST(Guarded, ResumesWhileTheOwnerLivesAndDropsTheFrameOnceItIsGone) {
  struct Case {
    bool ownerDiesFirst;
    std::vector<std::string> log;
  };
  const std::vector<Case> cases = {
      {false, {"leaf resumed", "~leaf", "middle resumed", "~middle"}},
      {true, {"~leaf", "~middle"}},  // nothing after an await ran; each local died once
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ownerDiesFirst);
    CaptureUncaught uncaught;
    std::vector<std::string> log;
    Completer<int> done;
    auto owner = std::make_unique<Owner>();
    Task<int> chain = owner->middle(done.task(), log);
    // The owner dies while both frames are suspended, before the value arrives; the other order
    // would let them resume normally.
    if (c.ownerDiesFirst) owner.reset();
    done.complete(4);
    if (c.ownerDiesFirst) {
      EXPECT_THROW(platform::blockOn(std::move(chain)), OwnerGone);
    } else {
      EXPECT_EQ(platform::blockOn(std::move(chain)), 50);
    }
    EXPECT_EQ(log, c.log);
    EXPECT_TRUE(uncaught.errors.empty());
  }
}

TEST(Guarded, AnUnguardedAwaiterGetsOwnerGoneAndNothingIsReported) {
  CaptureUncaught uncaught;
  std::vector<std::string> log;
  Completer<int> done;
  auto owner = std::make_unique<Owner>();
  Task<std::string> outer = unguardedAwaiter(owner->middle(done.task(), log));
  owner.reset();
  done.fail(std::runtime_error("late failure"));  // its taker is gone: dropped quietly
  EXPECT_EQ(platform::blockOn(std::move(outer)), "Owner gone");
  EXPECT_EQ(log, (std::vector<std::string>{"~leaf", "~middle"}));

  // Detached, with nobody awaiting at all: still quiet.
  Completer<int> other;
  auto owner2 = std::make_unique<Owner>();
  // The task is detached, so OwnerGone has no taker here, yet it must not be reported as an
  // uncaught error.
  owner2->middle(other.task(), log).detach();
  owner2.reset();
  other.complete(1);
  platform::drainMainContext();
  EXPECT_TRUE(uncaught.errors.empty());
}

TEST(Guarded, AFailureWhileTheOwnerLivesReachesTheCoroutine) {
  std::vector<std::string> log;
  Completer<int> done;
  Owner owner;
  Task<std::string> outer = unguardedAwaiter(owner.middle(done.task(), log));
  // The owner is alive, so the original exception is rethrown at the await. Neither "resumed" line
  // is logged, but both locals are still destroyed on the way out.
  done.fail(std::runtime_error("boom"));
  EXPECT_THROW(platform::blockOn(std::move(outer)), std::runtime_error);
  EXPECT_EQ(log, (std::vector<std::string>{"~leaf", "~middle"}));
}

TEST(Guarded, AnAlreadyFinishedTaskDoesNotResumeForAGoneOwner) {
  std::vector<std::string> log;
  auto owner = std::make_unique<Owner>();
  std::weak_ptr<void> gone = owner->lifetime();
  owner.reset();
  // Captures nothing and takes the token by value, so the frame owns what it needs across the
  // await.
  auto body = [](std::weak_ptr<void> w, std::vector<std::string>& l) -> Task<void> {
    Tracked local(l, "body");
    co_await platform::guarded(std::move(w), platform::readyTask(1));
    l.push_back("resumed");
  };
  Task<void> t = body(gone, log);
  // The awaited task is finished already, so no later resumption is needed; the owner is checked
  // even on this direct path.
  EXPECT_TRUE(t.isDone());
  EXPECT_THROW(platform::blockOn(std::move(t)), OwnerGone);
  EXPECT_EQ(log, std::vector<std::string>{"~body"});
}

TEST(TaskScope, DestroyingTheScopeStopsItsTasksAtTheirNextResume) {
  CaptureUncaught uncaught;
  std::vector<std::string> log;
  Completer<int> first, second;
  Task<int> firstTask = first.task(), secondTask = second.task();
  std::optional<platform::TaskScope> scope(std::in_place);
  auto kept = std::make_shared<Tracked>(log, "capture");
  // The two tasks are captured by reference and therefore declared before the scope. `kept` is
  // copied into the lambda, whose captures the coroutine reads for as long as it runs.
  scope->spawn([kept, &log, &firstTask, &secondTask]() -> Task<void> {
    Tracked local(log, "local");
    log.push_back("got " + std::to_string(co_await std::move(firstTask)));
    log.push_back("got " + std::to_string(co_await std::move(secondTask)));
  });
  kept.reset();  // the scope's copy of the callable keeps the capture alive
  first.complete(1);
  platform::drainMainContext();
  EXPECT_EQ(log, std::vector<std::string>{"got 1"});

  // The coroutine is now waiting for the second value. When that arrives, "got 2" must not appear;
  // the frame's local goes first and the callable's capture after it.
  scope.reset();
  second.complete(2);
  platform::drainMainContext();
  EXPECT_EQ(log, (std::vector<std::string>{"got 1", "~local", "~capture"}));
  EXPECT_TRUE(uncaught.errors.empty());
}

TEST(TaskScope, ASpawnedTaskRunsToItsEndAndItsFailureIsReported) {
  CaptureUncaught uncaught;
  platform::TaskScope scope;
  Completer<int> done;
  int seen = 0;
  auto work = [](Task<int> t, int& out) -> Task<void> {
    out = co_await std::move(t);
    throw std::runtime_error("after " + std::to_string(out));
  };
  // Passes a running task instead of a callable. Nobody awaits it, so its exception ends up among
  // the uncaught errors.
  scope.spawn(work(done.task(), seen));
  done.complete(7);
  platform::drainMainContext();
  EXPECT_EQ(seen, 7);
  EXPECT_EQ(uncaught.errors, std::vector<std::string>{"after 7"});
}
