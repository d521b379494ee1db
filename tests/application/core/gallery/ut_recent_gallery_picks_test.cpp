// The recent-gallery flyout's send sequence: picks start their sending in tap order, each when the
// one before it was queued (or ended); the pending and sent marks; selections sent one by one.
#include "application/core/gallery/ut_recent_gallery_picks.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/async/completer.h"
#include "platform/async/main_context.h"
#include "support/capture_uncaught.h"

namespace vantrel {
namespace {

// The path, "/p/" plus the name, is what the pending and sent marks are keyed by.
UtGalleryItem item(const std::string& name) { return {"/p/" + name, name, 1, false}; }

// A send action whose calls the test answers one by one.
struct FakeSend {
  struct Call {
    std::string name;
    std::function<void()> onQueued;
    bool closePanels = false;
    // The result is shared, so a copied or moved Call still completes the same task.
    std::shared_ptr<platform::Completer<bool>> result = std::make_shared<platform::Completer<bool>>();
  };
  std::vector<Call> calls;
  UtFlyoutSendFn fn() {
    // The function keeps a pointer to this object, so the FakeSend must outlive every pick that
    // may still call it.
    return [this](UtGalleryItem i, std::function<void()> onQueued, bool closePanels) {
      calls.push_back(Call{i.name, std::move(onQueued), closePanels});
      return calls.back().result->task();
    };
  }
  std::vector<std::string> started() const {
    std::vector<std::string> out;
    for (const auto& c : calls) out.push_back(c.name);
    return out;
  }
};

class UtFlyoutPicksTest : public ::testing::Test {
 protected:
  // The marks are shared by all flyouts and outlive a test, so they are reset on both sides of it.
  void SetUp() override { resetUtFlyoutSharedForTesting(); }
  void TearDown() override {
    // Work still queued runs before the reset; the other way round it could leave marks for the
    // next test.
    platform::drainMainContext();
    resetUtFlyoutSharedForTesting();
  }
  static bool pending(const std::string& name) { return utFlyoutShared().pendingIds.count("/p/" + name) > 0; }
  static bool sent(const std::string& name) { return utFlyoutShared().sentIds.count("/p/" + name) > 0; }

  FakeSend send_;
  int repaints_ = 0;
  // Declared last because its initialiser uses send_ and repaints_. It is also destroyed first,
  // while both still exist.
  UtFlyoutPicks picks_{send_.fn(), [this] { ++repaints_; }};
};

TEST_F(UtFlyoutPicksTest, QuickTapsStartTheirSendsInTapOrderEachWhenThePreviousIsQueued) {
  // The main context does not run between the taps, so all three are waiting before the first send
  // starts.
  for (const char* n : {"a", "b", "c"}) picks_.pick(item(n));
  platform::drainMainContext();
  EXPECT_EQ(send_.started(), std::vector<std::string>{"a"});
  EXPECT_TRUE(send_.calls[0].closePanels);
  EXPECT_TRUE(pending("a") && pending("b") && pending("c"));  // every tile shows busy at once
  // Each pick repaints at least once to show its busy mark; more repaints are allowed.
  EXPECT_GE(repaints_, 3);

  // Queued, not sent: the next one starts; the first is still running.
  send_.calls[0].onQueued();
  platform::drainMainContext();
  EXPECT_EQ(send_.started(), (std::vector<std::string>{"a", "b"}));
  // If the notice were counted twice, it would release c while b has not been queued yet.
  send_.calls[0].onQueued();  // a second notice changes nothing
  platform::drainMainContext();
  EXPECT_EQ(send_.calls.size(), 2u);
  // A pick that ends without a notice releases the next one as well.
  send_.calls[1].result->complete(true);
  platform::drainMainContext();
  EXPECT_EQ(send_.started(), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_TRUE(sent("b"));
  EXPECT_FALSE(pending("b"));
  // Being queued does not end a pick: a stays pending until its own result arrives.
  EXPECT_TRUE(pending("a"));
  send_.calls[0].result->complete(true);
  send_.calls[2].result->complete(true);
  platform::drainMainContext();
  EXPECT_TRUE(sent("a") && sent("c"));
  EXPECT_TRUE(utFlyoutShared().pendingIds.empty());
}

// Two marks do the work: the pending mark stops the second tap while the first send runs, and the
// sent mark stops the third tap after it.
TEST_F(UtFlyoutPicksTest, TwoQuickTapsOnOnePictureSendItOnceAndASentItemIgnoresTaps) {
  picks_.pick(item("a"));
  picks_.pick(item("a"));
  platform::drainMainContext();
  ASSERT_EQ(send_.calls.size(), 1u);
  send_.calls[0].result->complete(true);
  platform::drainMainContext();
  EXPECT_TRUE(sent("a"));
  picks_.pick(item("a"));
  platform::drainMainContext();
  EXPECT_EQ(send_.calls.size(), 1u);
}

struct ResultCase {
  const char* what;
  bool sentBefore;
  int outcome;  // 1 true, 0 false, -1 the action fails
  bool sentAfter;
};

TEST_F(UtFlyoutPicksTest, TheResultDecidesTheSentMarkAndAFailureIsPassedOn) {
  const std::vector<ResultCase> cases = {
      {"sent", false, 1, true},
      {"not sent", false, 0, false},
      {"not sent again removes the mark", true, 0, false},
      {"a failure keeps no mark", false, -1, false},
      {"a failure keeps the mark it had", true, -1, true},
  };
  for (const auto& c : cases) {
    // SetUp runs once for the whole test, so each row clears the marks itself.
    resetUtFlyoutSharedForTesting();
    FakeSend send;
    // An empty repaint callback has to be accepted.
    UtFlyoutPicks picks(send.fn(), {});
    if (c.sentBefore) utFlyoutShared().sentIds.insert("/p/x");
    testsupport::CaptureUncaught uncaught;
    // Unlike pick(), which ignores an item already sent, this call sends it again; the rows that
    // begin with a sent mark depend on that.
    auto t = picks.enqueuePick(item("x"), true);
    picks.pick(item("y"));  // waits for x
    platform::drainMainContext();
    ASSERT_EQ(send.calls.size(), 1u) << c.what;
    if (c.outcome < 0) send.calls[0].result->fail(std::runtime_error("upload broke"));
    else send.calls[0].result->complete(c.outcome == 1);
    platform::drainMainContext();
    // Checked before blockOn, which would otherwise wait for a task that never ends.
    ASSERT_TRUE(t.isDone()) << c.what;
    if (c.outcome < 0) {
      EXPECT_THROW(platform::blockOn(std::move(t)), std::runtime_error) << c.what;
    }
    EXPECT_EQ(sent("x"), c.sentAfter) << c.what;
    EXPECT_FALSE(pending("x")) << c.what;
    // Whatever happened, the next pick was let go.
    EXPECT_EQ(send.started(), (std::vector<std::string>{"x", "y"})) << c.what;
    send.calls[1].result->complete(true);
    platform::drainMainContext();
    // The error went to the holder of the task, so it must not be reported a second time as
    // uncaught.
    EXPECT_TRUE(uncaught.errors.empty()) << c.what;
  }
}

TEST_F(UtFlyoutPicksTest, ASelectionIsSentOneAfterAnotherEachToItsEndResendingAllowed) {
  // b carries a sent mark from before. It is sent all the same, and its false result takes the
  // mark away.
  utFlyoutShared().sentIds.insert("/p/b");
  auto t = picks_.sendSelected({item("a"), item("b"), item("c")});
  platform::drainMainContext();
  ASSERT_EQ(send_.started(), std::vector<std::string>{"a"});
  // For single taps this notice would start the next send; a selection waits for the result
  // itself.
  send_.calls[0].onQueued();  // queued is not enough here
  platform::drainMainContext();
  EXPECT_EQ(send_.calls.size(), 1u);
  send_.calls[0].result->complete(true);
  platform::drainMainContext();
  ASSERT_EQ(send_.started(), (std::vector<std::string>{"a", "b"}));
  // A result of false does not stop the selection: c still starts.
  send_.calls[1].result->complete(false);
  platform::drainMainContext();
  ASSERT_EQ(send_.calls.size(), 3u);
  send_.calls[2].result->complete(true);
  platform::drainMainContext();
  ASSERT_TRUE(t.isDone());
  EXPECT_TRUE(sent("a") && !sent("b") && sent("c"));
}

TEST_F(UtFlyoutPicksTest, PicksStartedGoOnWhenTheFlyoutGoes) {
  auto picks = std::make_unique<UtFlyoutPicks>(send_.fn(), [this] { ++repaints_; });
  picks->pick(item("a"));
  picks->pick(item("b"));
  platform::drainMainContext();
  // At this point a is running and b is waiting, so the queue must not depend on the flyout object
  // to go on.
  picks.reset();
  // The count is taken after the flyout is gone, so any later repaint would show as a difference.
  const int repaints = repaints_;
  send_.calls[0].onQueued();
  platform::drainMainContext();
  ASSERT_EQ(send_.started(), (std::vector<std::string>{"a", "b"}));
  send_.calls[0].result->complete(true);
  send_.calls[1].result->complete(true);
  platform::drainMainContext();
  EXPECT_TRUE(sent("a") && sent("b"));
  EXPECT_TRUE(utFlyoutShared().pendingIds.empty());
  EXPECT_EQ(repaints_, repaints);  // nothing repaints a flyout that is gone
}

// Of the items 0 to 9 the first nine stay, so 9 is pushed out and loses both its sent and its
// pending mark. Items 0 and 8, the two ends of the kept range, keep theirs.
TEST_F(UtFlyoutPicksTest, ShowingTheNewestNineDropsTheMarksOfItemsPushedOut) {
  std::vector<UtGalleryItem> ten;
  for (int i = 0; i < 10; ++i) ten.push_back(item(std::to_string(i)));
  utFlyoutShared().sentIds = {"/p/8", "/p/9"};
  utFlyoutShared().pendingIds = {"/p/0", "/p/9"};
  utFlyoutShowRecent(ten);
  EXPECT_EQ(utFlyoutShared().recentCache, std::vector<UtGalleryItem>(ten.begin(), ten.begin() + 9));
  EXPECT_EQ(utFlyoutShared().sentIds, std::set<std::string>{"/p/8"});
  EXPECT_EQ(utFlyoutShared().pendingIds, std::set<std::string>{"/p/0"});
}

}  // namespace
}  // namespace vantrel
