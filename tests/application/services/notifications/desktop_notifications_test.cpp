// Message and reaction notifications from the devserver's realtime events, raised through a fake
// notification daemon that owns org.freedesktop.Notifications on a private session bus.
#include <gio/gio.h>

#include <string>
#include <vector>

#include "application/core/chat/chat_visibility.h"
#include "application/core/notifications/notification_service.h"
#include "application/core/notifications/notification_texts.h"
#include "application/core/data/conversations_notifier.h"
#include "application/core/data/message_store.h"
#include "application/core/data/users_notifier.h"
#include "application/core/shell/feature_registry.h"
#include "application/services/notifications/freedesktop_notifications.h"
#include "application/services/notifications/notifications_feature.h"
#include "platform/async/clock.h"
#include "support/fake_notification_daemon.h"
#include "support/private_bus.h"
#include "support/shared_state_fixture.h"

namespace vantrel {
namespace {

using nlohmann::json;
using testsupport::pumpUntil;
using testsupport::pumpUntilIdle;

// One private bus per test process, made before anything connects to the session bus. The
// process's shared connection to it must outlive the daemon, which goes at exit.
const testsupport::PrivateSessionBus& privateBus() {
  static testsupport::PrivateSessionBus bus;
  static GDBusConnection* shared = [] {
    GDBusConnection* c = bus.ok() ? g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr) : nullptr;
    if (c) g_dbus_connection_set_exit_on_close(c, FALSE);
    return c;
  }();
  (void)shared;
  return bus;
}

using testsupport::FakeNotificationDaemon;
using testsupport::Notify;

class DesktopNotificationsTest : public testsupport::SharedStateTest {
 protected:
  static void SetUpTestSuite() {
    ASSERT_TRUE(privateBus().ok()) << "dbus-daemon did not start";
    testsupport::SharedStateTest::SetUpTestSuite();
  }

  void SetUp() override {
    SharedStateTest::SetUp();
    daemon_ = std::make_unique<FakeNotificationDaemon>(privateBus().address());
    ASSERT_TRUE(pumpUntil([&] { return daemon_->owned; }));
    signIn();
    meName_ = displayNameOf(meId_);
    auto& s = NotificationService::instance();
    s.resetForTesting();
    ChatVisibility::resetForTesting();
    // What the app registers: the desktop service, the signed-in binding and the lifecycle.
    registerNotificationsFeature(registry_);
    s.bindConversationOpened([this](const std::string& id) { opened_.push_back(id); });
    // The window lost the focus: not in the foreground, but not hidden either.
    registry_.notifyLifecycle("inactive");
    previousClock_ = platform::setClockForTesting(&clock_);
    registry_.beginSignedIn(*container_);
    ASSERT_TRUE(s.bound());
    s.setDefaultIconPath("/opt/vantrel/app_icon.png");
    platform::blockOn(s.registerToken());
    waitForValue(usersProvider);
  }

  void TearDown() override {
    registry_.endSignedIn();
    EXPECT_FALSE(NotificationService::instance().bound()) << "signing out ends the binding";
    NotificationService::instance().resetForTesting();
    platform::setClockForTesting(previousClock_);
    ChatVisibility::resetForTesting();
    SharedStateTest::TearDown();
    daemon_.reset();
  }

  std::string displayNameOf(const std::string& id) {
    const json all = server_->call("GET", "/api/users", nullptr, token_);
    for (const auto& u : all["users"])
      if (u["id"] == id) return u["displayName"].get<std::string>();
    return {};
  }

  // The other account's direct chat with the signed-in user.
  std::string directChatFromOther() {
    otherId_ = userIdOf("demo2@example.com", otherToken_);
    otherName_ = displayNameOf(otherId_);
    return server_->call("POST", "/api/conversations/direct", {{"userId", meId_}}, otherToken_)["conversation"]["id"];
  }

  json sendAs(const std::string& token, const std::string& cid, const std::string& text) {
    return server_->call("POST", "/api/conversations/" + cid + "/messages", {{"type", "text"}, {"text", text}},
                         token)["message"];
  }

  void passGrace() { clock_.advance(NotificationService::kNotifyGrace + std::chrono::seconds(1)); }

  platform::FakeClock clock_;
  platform::Clock* previousClock_ = nullptr;
  std::unique_ptr<FakeNotificationDaemon> daemon_;
  FeatureRegistry registry_;
  std::vector<std::string> opened_;
  std::string meName_, otherId_, otherName_;
};

TEST_F(DesktopNotificationsTest, AMessageFromAnotherAccountRaisesOneNotificationAndItsTapOpensTheChat) {
  connectOther();
  const std::string cid = directChatFromOther();

  // Within the grace after binding: stored, not shown.
  const json early = sendAs(otherToken_, cid, "sent while starting");
  ASSERT_TRUE(pumpUntilDelivered());
  ASSERT_TRUE(pumpUntil([&] { return platform::blockOn(db_->hasMessageId(early["id"])); }));
  EXPECT_TRUE(daemon_->notifies.empty());

  passGrace();
  sendAs(otherToken_, cid, "Hello   from the other side");
  ASSERT_TRUE(pumpUntil([&] { return daemon_->notifies.size() == 1; }));
  const Notify first = daemon_->notifies[0];
  EXPECT_EQ(first.appName, "Vantrel");
  EXPECT_EQ(first.replacesId, 0u);
  EXPECT_EQ(first.summary, otherName_);
  EXPECT_EQ(first.body, "Hello   from the other side");
  EXPECT_EQ(first.icon, "/opt/vantrel/app_icon.png");
  EXPECT_EQ(first.actions, (std::vector<std::string>{"default", "Open"}));
  EXPECT_EQ(first.category, "im");
  EXPECT_EQ(first.urgency, 1);
  EXPECT_EQ(first.soundName, "message-new-instant");
  EXPECT_FALSE(first.suppressSound);
  EXPECT_EQ(first.expiry, -1);

  // A second one within 3 s replaces the first, silently.
  clock_.advance(std::chrono::seconds(1));
  sendAs(otherToken_, cid, "and again");
  ASSERT_TRUE(pumpUntil([&] { return daemon_->notifies.size() == 2; }));
  EXPECT_EQ(daemon_->notifies[1].replacesId, first.id);
  EXPECT_EQ(daemon_->notifies[1].body, "and again");
  EXPECT_TRUE(daemon_->notifies[1].suppressSound);

  // Another notification's action, or another action, opens nothing; the default action does.
  daemon_->emit("ActionInvoked", g_variant_new("(us)", first.id + 50, "default"));
  daemon_->emit("ActionInvoked", g_variant_new("(us)", first.id, "other"));
  daemon_->emit("ActionInvoked", g_variant_new("(us)", first.id, "default"));
  ASSERT_TRUE(pumpUntil([&] { return !opened_.empty(); }));
  ASSERT_TRUE(pumpUntilIdle());
  EXPECT_EQ(opened_, std::vector<std::string>{cid});

  // Opening the chat withdraws its notification.
  NotificationService::instance().dismissConversationNotification(cid);
  ASSERT_TRUE(pumpUntil([&] { return !daemon_->closed.empty(); }));
  EXPECT_EQ(daemon_->closed, std::vector<guint32>{first.id});
  // Gone: the chat's next notification is a new one.
  sendAs(otherToken_, cid, "after closing");
  ASSERT_TRUE(pumpUntil([&] { return daemon_->notifies.size() == 3; }));
  EXPECT_EQ(daemon_->notifies[2].replacesId, 0u);
  EXPECT_FALSE(daemon_->notifies[2].suppressSound) << "the dismissal clears the chat's alert history";
}

TEST_F(DesktopNotificationsTest, OwnStoredOpenAndForegroundMessagesFollowTheRules) {
  connectOther();
  const std::string cid = directChatFromOther();
  passGrace();

  // Own messages: neither stored nor shown here.
  sendAs(token_, cid, "mine");
  ASSERT_TRUE(pumpUntilDelivered());
  EXPECT_TRUE(daemon_->notifies.empty());

  // A message pushed again once stored is not shown again.
  const json once = sendAs(otherToken_, cid, "once");
  ASSERT_TRUE(pumpUntil([&] { return daemon_->notifies.size() == 1; }));
  push("message:new", {{"message", once}});
  ASSERT_TRUE(pumpUntilDelivered());
  EXPECT_EQ(daemon_->notifies.size(), 1u);

  // Sealed end to end and not opened on this device: no envelope text, only "New message".
  json sealed = once;
  sealed["id"] = once["id"].get<std::string>() + "-sealed";
  sealed.erase("text");
  sealed["encrypted"] = true;
  sealed["ciphertext"] = "c2VjcmV0IGVudmVsb3BlIHRleHQ=";
  clock_.advance(std::chrono::seconds(4));
  push("message:new", {{"message", sealed}});
  ASSERT_TRUE(pumpUntil([&] { return daemon_->notifies.size() == 2; }));
  EXPECT_EQ(daemon_->notifies[1].body, "New message");
  daemon_->notifies.pop_back();

  // The chat open on screen, window merely unfocused: nothing; the app paused: shown.
  const int claim = ChatVisibility::claim(cid);
  sendAs(otherToken_, cid, "while open");
  ASSERT_TRUE(pumpUntilDelivered());
  EXPECT_EQ(daemon_->notifies.size(), 1u);
  // The chat open when the message came decides, though it closes before the database has said
  // whether the message was stored.
  {
    const int closing = ChatVisibility::claim(cid);
    bool closed = false;
    auto closer = container_->read(socketProvider)->events("message:new").listen([&](const json&) {
      if (!closed) ChatVisibility::release(closing, cid);
      closed = true;
    });
    ChatVisibility::release(claim, cid);
    sendAs(otherToken_, cid, "closed as it came");
    ASSERT_TRUE(pumpUntilDelivered());
    ASSERT_TRUE(closed);
    EXPECT_EQ(daemon_->notifies.size(), 1u);
  }
  const int reopened = ChatVisibility::claim(cid);
  registry_.notifyLifecycle("paused");
  clock_.advance(std::chrono::seconds(4));
  sendAs(otherToken_, cid, "while paused");
  ASSERT_TRUE(pumpUntil([&] { return daemon_->notifies.size() == 2; }));
  EXPECT_EQ(daemon_->notifies[1].body, "while paused");
  EXPECT_FALSE(daemon_->notifies[1].suppressSound);
  ChatVisibility::release(reopened, cid);

  // Back in the foreground: a grace again, then silent notifications.
  registry_.notifyLifecycle("resumed");
  sendAs(otherToken_, cid, "right after resuming");
  ASSERT_TRUE(pumpUntilDelivered());
  EXPECT_EQ(daemon_->notifies.size(), 2u);
  passGrace();
  sendAs(otherToken_, cid, "in front");
  ASSERT_TRUE(pumpUntil([&] { return daemon_->notifies.size() == 3; }));
  EXPECT_TRUE(daemon_->notifies[2].suppressSound);
}

TEST_F(DesktopNotificationsTest, AReactionToOwnMessageNotifiesWithItsOwnAlertKey) {
  connectOther();
  const std::string cid = directChatFromOther();
  passGrace();
  const json mine = sendAs(token_, cid, "my message");
  const json theirs = sendAs(otherToken_, cid, "their message");
  ASSERT_TRUE(pumpUntil([&] { return daemon_->notifies.size() == 1; }));
  EXPECT_FALSE(daemon_->notifies[0].suppressSound);

  // Within 3 s of the message, the reaction still sounds: another key. It replaces the message's,
  // once a second has passed since that was shown.
  clock_.advance(FreedesktopNotifications::kMinReplaceInterval);
  platform::blockOn(other_->emitWithAck("message:react", {{"messageId", mine["id"].get<std::string>()}, {"emoji", "👍"}}));
  ASSERT_TRUE(pumpUntil([&] { return daemon_->notifies.size() == 2; }));
  EXPECT_EQ(daemon_->notifies[1].summary, otherName_);
  EXPECT_EQ(daemon_->notifies[1].body, otherName_ + " reacted 👍 to your message");
  EXPECT_FALSE(daemon_->notifies[1].suppressSound);
  EXPECT_EQ(daemon_->notifies[1].replacesId, daemon_->notifies[0].id);

  // Taking the reaction back, or a reaction to someone else's message: nothing.
  platform::blockOn(other_->emitWithAck("message:react", {{"messageId", mine["id"].get<std::string>()}, {"emoji", "👍"}}));
  platform::blockOn(other_->emitWithAck("message:react", {{"messageId", theirs["id"].get<std::string>()}, {"emoji", "❤"}}));
  ASSERT_TRUE(pumpUntilDelivered());
  EXPECT_EQ(daemon_->notifies.size(), 2u);
}

// A peer's text goes escaped to a daemon that reads bodies as markup, and as it is to one that
// does not (a new daemon on the name is asked again); a text or a group name of a megabyte is cut;
// a server gone and back.
TEST_F(DesktopNotificationsTest, APeersMarkupIsEscapedForADaemonThatReadsMarkupAndLongTextsAreCut) {
  daemon_->capabilities.push_back("body-markup");
  connectOther();
  const std::string cid = directChatFromOther();
  const std::string group = server_->call("POST", "/api/conversations/group",
                                          {{"name", std::string(1u << 20, 'g')}, {"memberIds", {meId_}}},
                                          otherToken_)["conversation"]["id"];
  ASSERT_TRUE(pumpUntil([&] { return container_->read(conversationByIdProvider(group)).has_value(); }));
  passGrace();
  const std::string markup = R"(<b>bold</b> <a href="https://evil.example/">tap</a> <img src="file:///etc/passwd"> & co)";
  const std::string escaped =
      "&lt;b&gt;bold&lt;/b&gt; &lt;a href=&quot;https://evil.example/&quot;&gt;tap&lt;/a&gt; "
      "&lt;img src=&quot;file:///etc/passwd&quot;&gt; &amp; co";
  std::string megabyte;
  while (megabyte.size() < (1u << 20)) megabyte += "<b>x</b> ";
  const auto nextFor = [&](const std::string& chat, const std::string& text) {
    clock_.advance(std::chrono::seconds(4));  // a notification of its own, sounding
    const std::size_t before = daemon_->notifies.size();
    sendAs(otherToken_, chat, text);
    EXPECT_TRUE(pumpUntil([&] { return daemon_->notifies.size() == before + 1; }, std::chrono::seconds(30)));
    return daemon_->notifies.empty() ? Notify{} : daemon_->notifies.back();
  };

  EXPECT_EQ(nextFor(cid, markup).body, escaped);
  const Notify cut = nextFor(cid, megabyte);
  EXPECT_LT(cut.body.size(), 4096u) << "cut before it is escaped";
  EXPECT_EQ(cut.body.find('<'), std::string::npos);
  EXPECT_EQ(cut.body.rfind("&lt;b&gt;x&lt;/b&gt; ", 0), 0u);
  EXPECT_EQ(cut.body.substr(cut.body.size() - 3), "\u2026");

  // In the group whose name is a megabyte the title is cut, its start kept.
  const Notify titled = nextFor(group, "hello group");
  EXPECT_EQ(titled.summary.rfind(otherName_ + " in ggg", 0), 0u);
  EXPECT_LE(g_utf8_strlen(titled.summary.c_str(), -1), 120);
  EXPECT_EQ(titled.body, "hello group");

  // Another daemon takes the name: it reads no markup, so the text goes as it is.
  daemon_.reset();
  daemon_ = std::make_unique<FakeNotificationDaemon>(privateBus().address());
  ASSERT_TRUE(pumpUntil([&] { return daemon_->owned; }));
  EXPECT_EQ(nextFor(cid, markup).body, markup);

  // With no server on the bus the messages go unshown (the second without asking the bus); a
  // server that takes the name later shows the next one.
  daemon_.reset();
  for (const char* text : {"while away", "still away"}) {
    clock_.advance(std::chrono::seconds(4));
    const json sent = sendAs(otherToken_, cid, text);
    ASSERT_TRUE(pumpUntil([&] { return platform::blockOn(db_->hasMessageId(sent["id"])); }));
    ASSERT_TRUE(pumpUntilDelivered());
  }
  daemon_ = std::make_unique<FakeNotificationDaemon>(privateBus().address());
  ASSERT_TRUE(pumpUntil([&] { return daemon_->owned; }));
  EXPECT_EQ(nextFor(cid, "back again").body, "back again");
}

// 1,000 messages at once in one chat: the first shows at once, the rest wait for the end of its
// second, each newer one taking the waiting one's place, so the chat's notification is replaced
// once, with the last message's text, and no call is made per message.
TEST_F(DesktopNotificationsTest, ABurstOfAThousandMessagesReplacesTheChatsNotificationOnceWithTheLast) {
  connectOther();
  const std::string cid = directChatFromOther();
  passGrace();
  const json burst = server_->call("POST", "/api/dev/chat/burst",
                                   {{"conversationId", cid}, {"email", "demo2@example.com"}, {"count", 1000}, {"text", "burst"}});
  ASSERT_EQ(burst["ids"].size(), 1000u);
  const std::string last = burst["ids"].back();
  ASSERT_TRUE(pumpUntil([&] { return platform::blockOn(db_->hasMessageId(last)); }, std::chrono::seconds(120)));
  ASSERT_TRUE(pumpUntilDelivered());
  ASSERT_EQ(daemon_->notifies.size(), 1u);
  const Notify first = daemon_->notifies[0];
  EXPECT_EQ(first.body.rfind("burst ", 0), 0u);
  EXPECT_FALSE(first.suppressSound);

  clock_.advance(FreedesktopNotifications::kMinReplaceInterval);
  ASSERT_TRUE(pumpUntil([&] { return daemon_->notifies.size() == 2; }));
  EXPECT_EQ(daemon_->notifies[1].body, "burst 1000");
  EXPECT_EQ(daemon_->notifies[1].replacesId, first.id);
  EXPECT_TRUE(daemon_->notifies[1].suppressSound) << "the burst sounded once";
  // Nothing else waits.
  clock_.advance(FreedesktopNotifications::kMinReplaceInterval * 3);
  ASSERT_TRUE(pumpUntilIdle());
  EXPECT_EQ(daemon_->notifies.size(), 2u);
}

}  // namespace
}  // namespace vantrel
