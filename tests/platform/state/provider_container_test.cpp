/*
 * Tests the provider container: values built on first use, recomputed when something they watch
 * changes, and disposed when invalidated, unwatched or when the container ends. Small notifiers
 * and derived providers are declared at file scope, while each test makes its own container, which
 * holds the state. Build and dispose counts live in static variables that outlast a container, so
 * tests that check them reset them first. Timed cases run on a fake clock, and deferred disposal
 * happens when the main context is drained.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/async/async.h"
#include "platform/state/state.h"

using namespace std::chrono_literals;
using namespace platform::state;
using platform::Task;

namespace {

struct CounterState {
  int count = 0;
  std::string label;
  // An absent argument keeps the current field, so copyWith(5) changes only the count.
  CounterState copyWith(std::optional<int> c = {}, std::optional<std::string> l = {}) const {
    return {c.value_or(count), l.value_or(label)};
  }
  // The container tells a real change from an equal value by comparison, which the relabel step in
  // the first test relies on.
  bool operator==(const CounterState&) const = default;
};

class CounterNotifier : public Notifier<CounterState> {
 public:
  // Static because the container creates the notifiers itself; the counts run across all instances
  // and tests.
  static inline int built = 0;
  static inline int disposed = 0;
  CounterState build() override {
    ++built;
    ref().onDispose([] { ++disposed; });
    return {0, "start"};
  }
  void increment() { setState(state().copyWith(state().count + 1)); }
  void relabel(std::string l) { setState(state().copyWith({}, std::move(l))); }
};

const NotifierProvider<CounterNotifier> counterProvider({.name = "counter"});
const Provider<int> doubledProvider([](Ref& ref) { return ref.watch(counterProvider).count * 2; },
                                    {.name = "doubled"});
// A diamond: sum depends on counter directly and through doubled.
inline int sumBuilds = 0;
// sumBuilds counts runs of this function, so a second recomputation for a single counter change
// would show.
const Provider<int> sumProvider(
    [](Ref& ref) {
      ++sumBuilds;
      return ref.watch(counterProvider).count + ref.watch(doubledProvider);
    },
    {.name = "sum"});

// Constructed at the top of a test, before its container, so counts left by earlier tests do not
// leak in.
struct Reset {
  Reset() {
    CounterNotifier::built = 0;
    CounterNotifier::disposed = 0;
    sumBuilds = 0;
  }
};

}  // namespace

TEST(ProviderContainer, ReadWatchListenAndRecomputeOnChange) {
  Reset reset;
  ProviderContainer c;
  EXPECT_EQ(c.read(sumProvider), 0);
  std::vector<std::pair<int, int>> changes;  // previous, next
  // listen() does not report the current value, only changes, so `prev` points to the value before
  // each one here.
  auto sub = c.listen(sumProvider, [&](const int* prev, const int& next) { changes.emplace_back(*prev, next); });
  std::vector<int> watched;
  // Unlike listen(), watch() calls back at once with the current value, which is the leading 0
  // expected below.
  auto w = c.watch(doubledProvider, [&](const int& v) { watched.push_back(v); });
  notifierOf(c, counterProvider).increment();
  notifierOf(c, counterProvider).increment();
  // A count of 1 gives 1 + 2 = 3 and a count of 2 gives 2 + 4 = 6. An intermediate sum such as 1 +
  // 0 must never be reported.
  EXPECT_EQ(changes, (std::vector<std::pair<int, int>>{{0, 3}, {3, 6}}));
  EXPECT_EQ(watched, (std::vector<int>{0, 2, 4}));
  EXPECT_EQ(sumBuilds, 3);  // once per change, despite the diamond
  // A change that leaves the value equal notifies nobody and recomputes nothing downstream.
  notifierOf(c, counterProvider).relabel("start");
  EXPECT_EQ(changes.size(), 2u);
  EXPECT_EQ(sumBuilds, 3);
  sub.cancel();
  notifierOf(c, counterProvider).increment();
  EXPECT_EQ(changes.size(), 2u);
  // The count is now 3, so the sum is 3 + 6 = 9: cancelling a listener stops its calls, not the
  // updating of the value.
  EXPECT_EQ(c.read(sumProvider), 9);
}

TEST(ProviderContainer, InvalidateRebuildsAndRunsDisposeHooksAndContainerDisposeRunsTheRest) {
  Reset reset;
  {
    ProviderContainer c;
    std::vector<int> seen;
    auto sub = c.listen(counterProvider, [&](const CounterState*, const CounterState& s) { seen.push_back(s.count); });
    notifierOf(c, counterProvider).increment();
    EXPECT_EQ(CounterNotifier::built, 1);
    c.invalidate(counterProvider);  // listened: rebuilds at once, back to the first state
    EXPECT_EQ(CounterNotifier::built, 2);
    EXPECT_EQ(CounterNotifier::disposed, 1);
    // The 1 comes from increment() and the 0 from the rebuild, which reaches the listener as an
    // ordinary change.
    EXPECT_EQ(seen, (std::vector<int>{1, 0}));
    EXPECT_EQ(c.read(doubledProvider), 0);
  }
  EXPECT_EQ(CounterNotifier::disposed, 2);  // the container's end disposes every element
}

namespace {
inline int profileBuilds = 0;
const ProviderFamily<std::string, std::string> nickProvider(
    [](Ref& ref, const std::string& userId) {
      ++profileBuilds;
      return userId + "#" + std::to_string(ref.watch(counterProvider).count);
    },
    {.autoDispose = true, .name = "nick"});

class ChatNotifier : public Notifier<std::vector<std::string>> {
 public:
  explicit ChatNotifier(std::string id) : id_(std::move(id)) {}
  std::vector<std::string> build() override {
    // The hook reads id_ through `this`, so the notifier must still be alive when its dispose
    // hooks run.
    ref().onDispose([this] { closed.push_back(id_); });
    return {};
  }
  // Changes a copy and sets it as the new state, so the old list stays intact for comparison with
  // the new one.
  void add(const std::string& m) {
    auto next = state();
    next.push_back(m);
    setState(std::move(next));
  }
  static inline std::vector<std::string> closed;

 private:
  std::string id_;
};
const NotifierProviderFamily<ChatNotifier, std::string> chatProvider({.name = "chat"});
}  // namespace

TEST(ProviderContainer, FamiliesKeepOneMemberPerKey) {
  ProviderContainer c;
  // The same key has to give the same provider object, or the calls below would each reach a
  // fresh, empty state.
  EXPECT_EQ(&chatProvider("c1"), &chatProvider("c1"));
  notifierOf(c, chatProvider("c1")).add("hello");
  notifierOf(c, chatProvider("c2")).add("other");
  notifierOf(c, chatProvider("c1")).add("again");
  EXPECT_EQ(c.read(chatProvider("c1")), (std::vector<std::string>{"hello", "again"}));
  EXPECT_EQ(c.read(chatProvider("c2")), (std::vector<std::string>{"other"}));
  // The list is shared by all chat notifiers, so it is emptied before the step whose hooks are
  // checked.
  ChatNotifier::closed.clear();
  c.invalidate(chatProvider("c2"));
  EXPECT_EQ(ChatNotifier::closed, std::vector<std::string>{"c2"});  // hooks run at invalidate
  EXPECT_TRUE(c.read(chatProvider("c2")).empty());
  EXPECT_EQ(c.read(chatProvider("c1")).size(), 2u);
}

TEST(ProviderContainer, AutoDisposeEndsAMemberOnceNothingWatchesIt) {
  Reset reset;
  profileBuilds = 0;
  ProviderContainer c;
  {
    // This subscription lasts until the end of the block, so draining inside it must not dispose
    // the member.
    auto sub = c.watch(nickProvider("u1"), [](const std::string&) {});
    EXPECT_EQ(c.read(nickProvider("u1")), "u1#0");
    platform::drainMainContext();
    EXPECT_TRUE(c.exists(nickProvider("u1")));
  }
  // Unsubscribing and resubscribing in the same step keeps the element.
  auto again = c.watch(nickProvider("u1"), [](const std::string&) {});
  again.cancel();
  auto back = c.watch(nickProvider("u1"), [](const std::string&) {});
  platform::drainMainContext();
  EXPECT_TRUE(c.exists(nickProvider("u1")));
  // One build across three subscriptions shows that the element itself was kept, not disposed and
  // rebuilt with an equal value.
  EXPECT_EQ(profileBuilds, 1);
  back.cancel();
  platform::drainMainContext();
  EXPECT_FALSE(c.exists(nickProvider("u1")));
  // Its dependency (not auto-disposing) stays.
  EXPECT_TRUE(c.exists(counterProvider));
  // read() builds the member again but does not hold it, so the next drain disposes of it once
  // more.
  EXPECT_EQ(c.read(nickProvider("u1")), "u1#0");
  EXPECT_EQ(profileBuilds, 2);
  platform::drainMainContext();
  EXPECT_FALSE(c.exists(nickProvider("u1")));
}

namespace {
const FutureProvider<std::string> meProvider(
    [](Ref& ref) -> Task<std::string> {
      // The count is taken before the delay, so a build that finishes late still carries the
      // number it started with.
      int n = ref.watch(counterProvider).count;
      co_await platform::delay(100ms);
      if (n < 0) throw std::runtime_error("offline");
      co_return "me" + std::to_string(n);
    },
    {.name = "me"});

class ConversationsNotifier : public AsyncNotifier<std::vector<int>> {
 public:
  Task<std::vector<int>> build() override {
    co_await platform::delay(50ms);
    co_return std::vector<int>{1, 2};
  }
  // Replaces the data directly, without running build() and its delay again.
  void clearLocalList() { setData({}); }
};
const AsyncNotifierProvider<ConversationsNotifier> conversationsProvider({.name = "conversations"});
}  // namespace

TEST(ProviderContainer, AsyncProvidersGoFromLoadingToDataAndKeepTheValueWhileReloading) {
  // The delays above complete only when this clock is advanced. It is declared before the
  // container, so it also outlives it.
  platform::ScopedFakeClock clock;
  ProviderContainer c;
  std::vector<std::string> states;
  auto sub = c.watch(meProvider, [&](const AsyncValue<std::string>& v) {
    states.push_back(v.isLoading() ? (v.hasValue() ? "reloading " + v.value() : "loading") : v.value());
  });
  clock.advance(100ms);
  notifierOf(c, counterProvider).increment();  // dependency change: rebuild, old value kept
  // Both increments fall within one reload: the listener hears "reloading me0" once, and the build
  // that would give "me1" is overtaken before its delay ends.
  notifierOf(c, counterProvider).increment();  // the first rebuild's result is now stale
  clock.advance(100ms);
  EXPECT_EQ(states, (std::vector<std::string>{"loading", "me0", "reloading me0", "me2"}));

  EXPECT_TRUE(c.read(conversationsProvider).isLoading());
  clock.advance(50ms);
  EXPECT_EQ(c.read(conversationsProvider).value(), (std::vector<int>{1, 2}));
  notifierOf(c, conversationsProvider).clearLocalList();
  EXPECT_TRUE(c.read(conversationsProvider).value().empty());
}

TEST(ProviderContainer, ListenerThatChangesStateDuringNotificationSettles) {
  Reset reset;
  ProviderContainer c;
  std::vector<int> seen;
  // The listener changes the state it is being told about, until the count is 3. Each nested
  // change must still arrive, once and in order.
  auto sub = c.listen(counterProvider, [&](const CounterState*, const CounterState& s) {
    seen.push_back(s.count);
    if (s.count < 3) notifierOf(c, counterProvider).increment();
  });
  notifierOf(c, counterProvider).increment();
  EXPECT_EQ(seen, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(c.read(doubledProvider), 6);
}

namespace {
// Declared ahead because loopB names loopA before its definition. Neither function runs until a
// read, when both objects exist.
extern const Provider<int> loopA;
const Provider<int> loopB([](Ref& ref) { return ref.watch(loopA) + 1; }, {.name = "loopB"});
const Provider<int> loopA([](Ref& ref) { return ref.watch(loopB) + 1; }, {.name = "loopA"});
}  // namespace

TEST(ProviderContainer, DependencyCycleIsAnErrorNotARecursion) {
  ProviderContainer c;
  // Reading loopA builds loopB, which watches loopA while that is still being built; this must
  // throw instead of recursing until the stack runs out.
  EXPECT_THROW(c.read(loopA), std::logic_error);
}

TEST(PostFrameCallback, RunsInOrderAfterPendingWorkAndHonoursIsValid) {
  std::vector<std::string> log;
  addPostFrameCallback([&] { log.push_back("first"); });
  // The second function is the validity check; when it answers false, the callback is dropped and
  // those after it still run.
  addPostFrameCallback([&] { log.push_back("skipped"); }, [] { return false; });
  addPostFrameCallback([&] { log.push_back("second"); });
  platform::postToMain([&] { log.push_back("posted"); });
  platform::drainMainContext();
  // The posted work comes first although it was queued last, since post-frame callbacks wait for
  // pending work.
  EXPECT_EQ(log, (std::vector<std::string>{"posted", "first", "second"}));
}

namespace {
class SlowNotifier : public Notifier<int> {
 public:
  int build() override { return 0; }
  Task<void> loadLater(std::vector<std::string>& log) {
    // Taken before the suspension, because afterwards the notifier may be gone. Until the check
    // below has passed, the resumed coroutine must touch no member; `log` is the caller's and has
    // to outlive the task.
    auto alive = lifetime();
    co_await platform::delay(100ms);
    if (alive.expired()) {
      log.push_back("dropped");
      co_return;
    }
    setState(1);
    log.push_back("applied");
  }
};
const NotifierProvider<SlowNotifier> slowProvider({.autoDispose = true, .name = "slow"});
}  // namespace

TEST(ProviderContainer, ANotifierCoroutineOutlivingItsProviderSeesItsLifetimeExpire) {
  platform::ScopedFakeClock clock;
  ProviderContainer c;
  std::vector<std::string> log;
  // Held outside the block so that both coroutines can outlive the subscription, and declared
  // after `log`, which they write to.
  Task<void> kept, dropped;
  {
    auto sub = c.watch(slowProvider, [](const int&) {});
    kept = notifierOf(c, slowProvider).loadLater(log);
    clock.advance(100ms);
    EXPECT_EQ(c.read(slowProvider), 1);
    // Still suspended when the block ends and the subscription with it; the first call has already
    // finished and set the state to 1.
    dropped = notifierOf(c, slowProvider).loadLater(log);
  }
  platform::drainMainContext();  // nothing watches it: disposed
  EXPECT_FALSE(c.exists(slowProvider));
  // Resumes the second coroutine after its notifier was disposed, so it must log "dropped" and
  // leave without setting the state.
  clock.advance(100ms);
  platform::blockOn(std::move(kept));
  platform::blockOn(std::move(dropped));
  EXPECT_EQ(log, (std::vector<std::string>{"applied", "dropped"}));
}
