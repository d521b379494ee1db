// How a notification is raised once an event deserves one: audible or silent, through Postal or
// the desktop service, and the Postal and dismissal channels themselves.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "application/core/chat/chat_visibility.h"
#include "application/core/common/platform_channels.h"
#include "application/core/notifications/lomiri_notification_service.h"
#include "application/core/notifications/notification_service.h"
#include "application/core/notifications/notification_texts.h"
#include "engine/method_channel.h"
#include "platform/async/async.h"
#include "platform/async/clock.h"
#include "tests/application/core/notifications/recording_desktop.h"

namespace vantrel {
namespace {

using std::chrono::milliseconds;

using testsupport::RecordingDesktop;

// The runner's two channels, answered in-process.
struct FakeRunner {
  // Declared before the channels, which are built on it.
  engine::LocalMessenger messenger;
  engine::MethodChannel postal{messenger, platformChannelName("lomiri_notifications")};
  engine::MethodChannel dismissals{messenger, platformChannelName("notifications")};
  std::optional<bool> available;  // none: "isAvailable" fails
  // The answer to "show": false means that Postal refused the notification.
  bool posted = true;
  std::vector<engine::MethodCall> calls;

  // The handler captures this, so a runner must stay where it was built. The messenger is
  // installed last, when the channel can already answer.
  FakeRunner() {
    postal.setMethodCallHandler([this](const engine::MethodCall& call, std::unique_ptr<engine::MethodResult> result) {
      calls.push_back(call);
      if (call.method == "isAvailable") {
        if (available) result->success(*available);
        else result->error("dbus", "no session bus");
      } else {
        result->success(posted);
      }
    });
    setPlatformMessenger(&messenger);
  }
  // Clears the process-wide messenger and does not restore an earlier one, so two runners must not
  // overlap.
  ~FakeRunner() { setPlatformMessenger(nullptr); }
  int count(const std::string& method) const {
    int n = 0;
    for (const auto& c : calls) n += c.method == method;
    return n;
  }
};

class NotificationRaisingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto& s = NotificationService::instance();
    // The service is one instance for the process, so alerts and answers remembered from an
    // earlier test would carry over.
    s.resetForTesting();
    ChatVisibility::resetForTesting();
    desktop_ = std::make_shared<RecordingDesktop>();
    s.setDesktopNotifications(desktop_);
    // The clock in place before is kept for TearDown, since clock_ ends with the fixture and must
    // not stay installed.
    previous_ = platform::setClockForTesting(&clock_);
  }
  void TearDown() override {
    platform::setClockForTesting(previous_);
    NotificationService::instance().resetForTesting();
    NotificationService::instance().setDesktopNotifications(nullptr);
    ChatVisibility::resetForTesting();
  }
  // Registration makes the desktop service ready; until it has run, nothing is raised.
  void ready() { platform::blockOn(NotificationService::instance().registerToken()); }
  // Without a key the sound is limited per conversation; a key such as "reaction:c1" is counted on
  // its own.
  void raise(const std::string& cid, bool foreground, std::optional<std::string> key = std::nullopt) {
    platform::blockOn(NotificationService::instance().showMessageNotification("body", cid, "title", foreground, key));
  }

  platform::FakeClock clock_;
  platform::Clock* previous_ = nullptr;
  std::shared_ptr<RecordingDesktop> desktop_;
};

TEST_F(NotificationRaisingTest, SoundOncePerKeyWithinThreeSecondsAndNeverInTheForeground) {
  ready();
  struct Step {
    // Measured from the start of the test, not from the step before, so the steps must stay in
    // ascending order.
    int atMs;
    std::string conversation;
    bool foreground;
    std::optional<std::string> key;
    bool audible;
  };
  const std::vector<Step> steps = {
      {0, "c1", false, std::nullopt, true},
      {1000, "c1", false, std::nullopt, false},          // the same key within 3 s
      {1500, "c1", false, std::string("reaction:c1"), true},  // a reaction has a key of its own
      {2000, "c2", false, std::nullopt, true},
      {2999, "c1", false, std::nullopt, false},
      {3000, "c1", false, std::nullopt, true},           // 3 s after the last audible one
      {3500, "c3", true, std::nullopt, false},           // in the foreground: silent...
      {3600, "c3", false, std::nullopt, true},           // ...and not counted as an alert
  };
  int now = 0;
  for (const auto& s : steps) {
    // Moves by the difference: from 1000 to 1500 the clock advances 500 ms.
    clock_.advance(milliseconds(s.atMs - now));
    now = s.atMs;
    raise(s.conversation, s.foreground, s.key);
    ASSERT_FALSE(desktop_->shown.empty());
    const auto& n = desktop_->shown.back();
    // Silent notifications do not extend the window: c1 sounds at 0, is silent at 1000 and 2999,
    // and sounds again at 3000.
    EXPECT_EQ(n.suppressSound, !s.audible) << "at " << s.atMs << " ms";
    // The id comes from the conversation alone, so a reaction shares it with the messages of its
    // chat.
    EXPECT_EQ(n.id, messageNotificationId(s.conversation));
    EXPECT_EQ(n.payload, s.conversation);
    EXPECT_EQ(n.category, "im");
    EXPECT_EQ(n.soundName, "message-new-instant");
  }
  // Silent steps are shown too, the one in the foreground included; only the sound is held back.
  EXPECT_EQ(desktop_->shown.size(), steps.size());
}

TEST_F(NotificationRaisingTest, NothingIsRaisedBeforeOrWithoutAWorkingDesktopService) {
  raise("c1", false);  // ensureReady has not run yet
  EXPECT_TRUE(desktop_->shown.empty());
  // Must be set before ready(), which is where the desktop service is initialised.
  desktop_->failInit = true;
  ready();
  FakeRunner runner;
  runner.available = true;
  raise("c1", false);
  EXPECT_TRUE(desktop_->shown.empty());
  EXPECT_EQ(runner.count("show"), 0) << "not through Postal either";
}

TEST_F(NotificationRaisingTest, AnOpenChatOnScreenIsNotNotified) {
  ready();
  // The claim marks c1 as the open chat, and its number is needed again for the release. The pairs
  // below give a lifecycle state and whether a notification is shown in it: resumed and inactive
  // count as on screen.
  const int claim = ChatVisibility::claim("c1");
  for (auto [state, shown] : {std::pair{AppLifecycle::resumed, false}, std::pair{AppLifecycle::inactive, false},
                              std::pair{AppLifecycle::hidden, true}, std::pair{AppLifecycle::paused, true},
                              std::pair{AppLifecycle::detached, true}}) {
    ChatVisibility::setLifecycle(state);
    // The list grows across the states, so each round compares with its own starting size.
    const auto before = desktop_->shown.size();
    raise("c1", false);
    EXPECT_EQ(desktop_->shown.size() > before, shown) << static_cast<int>(state);
  }
  ChatVisibility::release(claim, "c1");
}

TEST_F(NotificationRaisingTest, PostalFirstThenTheDesktopServiceOffUbuntuTouch) {
  ready();
  {
    // Lives in a block of its own, so its destructor has cleared the messenger before the second
    // runner installs another.
    FakeRunner runner;
    runner.available = true;
    raise("c1", false, std::string("reaction:c1"));
    ASSERT_EQ(runner.count("show"), 1);
    const auto& args = runner.calls.back().arguments;
    EXPECT_EQ(args["title"], "title");
    EXPECT_EQ(args["body"], "body");
    // Finding the text at position 0 makes this a prefix check: the id starts with the sound key
    // and an underscore, and the rest is left open.
    EXPECT_EQ(args["messageId"].get<std::string>().rfind("reaction:c1_", 0), 0u);
    EXPECT_FALSE(args.contains("iconPath")) << "no icon, no key";
    EXPECT_TRUE(desktop_->shown.empty());
    // Postal refuses on a desktop session: the desktop service shows it.
    runner.posted = false;
    // Set only after the first raise, which therefore had no icon to send.
    NotificationService::instance().setDefaultIconPath("/icons/app.png");
    raise("c2", false);
    EXPECT_EQ(runner.calls.back().arguments["iconPath"], "/icons/app.png");
    ASSERT_EQ(desktop_->shown.size(), 1u);
    EXPECT_EQ(desktop_->shown[0].iconPath, "/icons/app.png");
    EXPECT_EQ(runner.count("isAvailable"), 1) << "asked once per process";
  }
  // A failed first question makes Postal unavailable for good, without asking again.
  NotificationService::instance().resetForTesting();
  // The reset also drops the remembered Postal answer, so the service has to be made ready and
  // will ask again. The desktop service from SetUp stays in use.
  ready();
  FakeRunner failing;
  // This runner has no answer set, so "isAvailable" fails here; the true set afterwards is not
  // asked for any more.
  raise("c3", false);
  failing.available = true;
  raise("c4", false);
  EXPECT_EQ(failing.count("isAvailable"), 1);
  EXPECT_EQ(failing.count("show"), 0);
  // c2 from the block above, then c3 and c4.
  EXPECT_EQ(desktop_->shown.size(), 3u);
}

TEST_F(NotificationRaisingTest, DismissingAChatWithdrawsItsNotificationAndClearsItsAlerts) {
  ready();
  FakeRunner runner;
  // Sends everything to the desktop service, whose list the checks below read.
  runner.available = false;
  std::vector<std::string> marked;
  runner.dismissals.setMethodCallHandler([&](const engine::MethodCall& call, std::unique_ptr<engine::MethodResult> r) {
    marked.push_back(call.arguments.value("conversationId", ""));
    r->success();
  });
  raise("c1", false);
  raise("c1", false, std::string("reaction:c1"));
  auto& s = NotificationService::instance();
  // An empty id does nothing: the checks below find one withdrawal and one mark, both for c1.
  s.dismissConversationNotification("");
  s.dismissConversationNotification("c1");
  // The withdrawal finishes on the main loop, so the loop has to run before the result can be
  // read.
  ASSERT_TRUE(platform::detail::iterateMainContextUntil([&] { return !desktop_->cancelled.empty(); }, std::chrono::seconds(5)));
  // One withdrawal covers the message and the reaction, as both carry the id of the conversation.
  EXPECT_EQ(desktop_->cancelled, std::vector<std::int32_t>{messageNotificationId("c1")});
  EXPECT_EQ(marked, std::vector<std::string>{"c1"});
  // Both keys sound again at once.
  raise("c1", false);
  raise("c1", false, std::string("reaction:c1"));
  // The clock has not moved since the first two, so without the cleared alerts these would fall
  // within the three seconds and be silent.
  EXPECT_FALSE(desktop_->shown[2].suppressSound);
  EXPECT_FALSE(desktop_->shown[3].suppressSound);
  // A tap marks its conversation too; other payloads do not.
  s.dispatchNotificationPayload(std::string("c2"));
  s.dispatchNotificationPayload(std::string("kitten_tracking"));
  s.dispatchNotificationPayload(std::string("journal_ticket:t1"));
  // The dismissal already left c1 in the list, so the tap brings it to two.
  ASSERT_TRUE(platform::detail::iterateMainContextUntil([&] { return marked.size() == 2; }, std::chrono::seconds(5)));
  EXPECT_EQ(marked.back(), "c2");
}

}  // namespace
}  // namespace vantrel
