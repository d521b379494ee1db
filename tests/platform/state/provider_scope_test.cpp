#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/async/async.h"
#include "platform/state/state.h"

using namespace platform::state;
using platform::Completer;
using platform::Task;

namespace {

std::vector<std::string> gLog;

class ThemeNotifier : public Notifier<std::string> {
 public:
  std::string build() override { return "light"; }
  void set(std::string v) { setState(std::move(v)); }
};
const NotifierProvider<ThemeNotifier> themeProvider({.name = "theme"});
const Provider<int> rootWatcherCountProvider([](Ref&) { return 0; }, {.autoDispose = true, .name = "rootCount"});

// Account-owned state: it follows the app-wide theme and keeps a list of its own.
class InboxNotifier : public Notifier<std::vector<std::string>> {
 public:
  std::vector<std::string> build() override {
    ref().onDispose([] { gLog.push_back("inbox disposed"); });
    ref().listen(rootWatcherCountProvider, [](const int*, const int&) {});
    return {"theme " + ref().watch(themeProvider)};
  }
  void add(std::string item) { update([&](auto v) { v.push_back(std::move(item)); return v; }); }
  Task<void> addLater(Task<std::string> item) {
    auto got = co_await platform::guarded(*this, std::move(item));
    gLog.push_back("late add ran");
    add(std::move(got));
  }
};
const NotifierProvider<InboxNotifier> inboxProvider({.name = "inbox", .scope = Scope::session});

struct ScopeTest : ::testing::Test {
  void SetUp() override { gLog.clear(); }
  ProviderContainer root;
};

}  // namespace

TEST_F(ScopeTest, ScopedElementsLiveInTheChildAndOthersInTheParent) {
  std::optional<ProviderContainer> session(std::in_place, root);
  EXPECT_EQ(session->read(inboxProvider), std::vector<std::string>{"theme light"});
  EXPECT_EQ(&session->holderOf(inboxProvider), &*session);
  EXPECT_EQ(&session->holderOf(themeProvider), &root);  // read through the child, held by the root
  // Code that only knows the root reaches the current scope.
  EXPECT_EQ(&root.holderOf(inboxProvider), &*session);
  EXPECT_EQ(&notifierOf(root, inboxProvider), &notifierOf(*session, inboxProvider));

  std::vector<std::vector<std::string>> seen;
  auto sub = session->listen(inboxProvider, [&](auto*, const auto& v) { seen.push_back(v); });
  notifierOf(root, themeProvider).set("dark");  // a parent change rebuilds the child's watcher
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0], std::vector<std::string>{"theme dark"});
}

TEST_F(ScopeTest, DisposingTheChildEndsItsStateAndItsHoldOnTheParent) {
  std::optional<ProviderContainer> session(std::in_place, root);
  notifierOf(*session, inboxProvider).add("from account A");
  ASSERT_TRUE(root.exists(rootWatcherCountProvider));
  session.reset();
  EXPECT_EQ(gLog, std::vector<std::string>{"inbox disposed"});
  EXPECT_FALSE(root.exists(inboxProvider));
  platform::drainMainContext();
  EXPECT_FALSE(root.exists(rootWatcherCountProvider));  // its listener from the child ended

  session.emplace(root);  // the next account starts empty
  EXPECT_EQ(session->read(inboxProvider), std::vector<std::string>{"theme light"});
}

TEST_F(ScopeTest, ALateContinuationOfADisposedScopeNeverRuns) {
  std::optional<ProviderContainer> session(std::in_place, root);
  Completer<std::string> reply;
  Task<void> pending = notifierOf(*session, inboxProvider).addLater(reply.task());
  session.reset();
  reply.complete("too late");
  EXPECT_THROW(platform::blockOn(std::move(pending)), platform::OwnerGone);
  EXPECT_EQ(gLog, std::vector<std::string>{"inbox disposed"});
}

TEST_F(ScopeTest, DisposingTheParentDisposesItsChildrenFirst) {
  ProviderContainer session(root);
  session.read(inboxProvider);
  root.dispose();
  EXPECT_EQ(gLog, std::vector<std::string>{"inbox disposed"});
  EXPECT_FALSE(session.exists(inboxProvider));
  EXPECT_FALSE(root.exists(themeProvider));
}

namespace {
const Provider<std::string> themeLabelProvider([](Ref& ref) { return "label " + ref.watch(themeProvider); },
                                               {.name = "themeLabel", .scope = Scope::session});
}  // namespace

// A listener of the app-wide value reads a scoped provider that follows it before the scope's
// own flush reached it: the read builds it once, its listeners hear the new value, and no
// dependency cycle is reported from the flush its publish starts.
TEST_F(ScopeTest, AScopedProviderReadFromAnAppListenerBeforeItsTurnBuildsOnce) {
  ProviderContainer session(root);
  std::vector<std::string> heard, readByAppListener;
  auto scoped = session.listen(themeLabelProvider, [&](auto*, const std::string& v) { heard.push_back(v); });
  auto app = root.listen(themeProvider, [&](auto*, const std::string&) {
    readByAppListener.push_back(session.read(themeLabelProvider));
  });
  std::vector<std::string> errors;
  auto previous = platform::setUncaughtAsyncErrorHandler([&](std::exception_ptr e) {
    try {
      std::rethrow_exception(e);
    } catch (const std::exception& x) {
      errors.push_back(x.what());
    }
  });
  notifierOf(root, themeProvider).set("dark");
  platform::setUncaughtAsyncErrorHandler(previous);
  EXPECT_EQ(errors, std::vector<std::string>{});
  EXPECT_EQ(readByAppListener, std::vector<std::string>{"label dark"});
  EXPECT_EQ(heard, std::vector<std::string>{"label dark"});
}
