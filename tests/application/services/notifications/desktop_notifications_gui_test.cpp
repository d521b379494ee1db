// The whole app signed in against the devserver, its window unfocused: another account's messages
// reach the session bus's notification daemon, and a tap brings the window back up.
#include <gio/gio.h>
#include <gtest/gtest.h>
#include <unistd.h>
#include <gtkmm.h>

#include <algorithm>
#include <string>

#include <nlohmann/json.hpp>

#include "application/core/notifications/notification_service.h"
#include "application/screens/chat/chat_screen.h"
#include "application/screens/home/home_screen.h"
#include "application/vantrel_app.h"
#include "platform/async/clock.h"
#include "support/fake_notification_daemon.h"
#include "support/focus_requests.h"
#include "support/gui_helpers.h"
#include "tests/application/screens/home/home_gui_fixture.h"

using namespace vantrel;
using json = nlohmann::json;
using testsupport::FakeNotificationDaemon;
using testsupport::pumpUntilDone;

namespace {

}  // namespace

// GDK's X11 call, declared here: <gdk/gdkx.h> brings in Xlib, whose macros break the gtkmm headers
// that share this file's batch.
extern "C" guint32 gdk_x11_get_server_time(GdkWindow* window);

namespace {

// The startup id GTK put on the window for the window manager (_NET_STARTUP_ID).
std::string startupIdOf(Gtk::Window& window) {
  guchar* data = nullptr;
  gint length = 0;
  std::string id;
  if (gdk_property_get(window.get_window()->gobj(), gdk_atom_intern_static_string("_NET_STARTUP_ID"),
                       gdk_atom_intern_static_string("UTF8_STRING"), 0, 1024, FALSE, nullptr, nullptr, &length, &data) &&
      data)
    id.assign(reinterpret_cast<const char*>(data), static_cast<size_t>(length));
  g_free(data);
  return id;
}

class DesktopNotificationsGuiTest : public testsupport::HomeGuiFixture {
 protected:
  void TearDown() override {
    HomeGuiFixture::TearDown();
    platform::setClockForTesting(previous_);
    NotificationService::instance().resetForTesting();
  }
  // A day without a holiday: the fake clock's own start is New Year's Day, whose decoration would
  // repaint the whole window every frame and starve the display the other tests share.
  platform::FakeClock clock_{std::chrono::system_clock::time_point(std::chrono::seconds(1773144000))};  // 2026-03-10
  platform::Clock* previous_ = nullptr;
};

TEST_F(DesktopNotificationsGuiTest, AnUnfocusedWindowShowsTheOtherAccountsMessagesAndATapBringsItUpWithTheChat) {
  const char* address = g_getenv("DBUS_SESSION_BUS_ADDRESS");
  ASSERT_NE(address, nullptr) << "runs under dbus-run-session";
  FakeNotificationDaemon daemon(address);
  ASSERT_TRUE(pumpUntilDone([&] { return daemon.owned; })) << "another daemon owns the name on this bus";
  daemon.onlyPid = static_cast<guint32>(getpid());
  NotificationService::instance().resetForTesting();

  signIn("demo1@example.com");
  const json other = server_->login("demo2@example.com");
  const std::string otherToken = other["accessToken"];
  const std::string otherName = other["user"]["displayName"];
  const json conversation =
      server_->call("POST", "/api/conversations/direct", {{"userId", other["user"]["id"]}}, token_);
  const std::string chat = conversation["conversation"]["id"];
  previous_ = platform::setClockForTesting(&clock_);
  // Never the display's focused window, so the app stays inactive: without a window manager the
  // display's focus follows the pointer, so the window also keeps clear of it.
  window_->set_accept_focus(false);
  int px = 0, py = 0;
  Gdk::Display::get_default()->get_default_seat()->get_pointer()->get_position(px, py);
  window_->move(px < 960 ? px + 10 : px - 1290, 0);
  mountApp();
  ASSERT_TRUE(pumpUntilDone([&] { return NotificationService::instance().bound(); }));
  ASSERT_TRUE(pumpUntilDone([&] { return dynamic_cast<HomeScreen*>(app_->visiblePage()) != nullptr; }));
  ASSERT_FALSE(window_->property_is_active());
  app_->onLifecycleChange(AppLifecycleState::inactive);
  clock_.advance(NotificationService::kNotifyGrace + std::chrono::seconds(1));

  auto send = [&](const std::string& text) {
    server_->call("POST", "/api/conversations/" + chat + "/messages", {{"type", "text"}, {"text", text}}, otherToken);
  };
  send("Are you there?");
  ASSERT_TRUE(pumpUntilDone([&] { return daemon.notifies.size() == 1; }, 30000));
  const auto first = daemon.notifies[0];
  EXPECT_EQ(first.summary, otherName);
  EXPECT_EQ(first.body, "Are you there?");
  EXPECT_EQ(first.category, "im");
  EXPECT_EQ(first.soundName, "message-new-instant");
  EXPECT_FALSE(first.suppressSound);
  EXPECT_EQ(first.actions, (std::vector<std::string>{"default", "Open"}));

  clock_.advance(std::chrono::seconds(1));
  send("Hello?");
  ASSERT_TRUE(pumpUntilDone([&] { return daemon.notifies.size() == 2; }, 30000));
  EXPECT_TRUE(daemon.notifies[1].suppressSound) << "a second one within 3 s is silent";
  EXPECT_EQ(daemon.notifies[1].replacesId, first.id);

  // Tapped while the window is away: the daemon's activation token, then the default action. The
  // window comes back with the token as its startup id and asks for the focus with the token's
  // time, and the chat opens in it: in the wide window's chat panel, or as the chat page in a
  // narrow one.
  window_->hide();
  ASSERT_TRUE(pumpUntilDone([&] { return !window_->get_mapped(); }));
  testsupport::focusRequests().clear();
  const guint32 tokenTime = gdk_x11_get_server_time(window_->get_window()->gobj());
  const std::string token =
      "vantrel-test-" + std::to_string(getpid()) + "_TIME" + std::to_string(tokenTime);
  daemon.emit("ActivationToken", g_variant_new("(us)", first.id, token.c_str()));
  daemon.emit("ActionInvoked", g_variant_new("(us)", first.id, "default"));
  ASSERT_TRUE(pumpUntilDone([&] {
    auto* screen = testsupport::findWidget<ChatScreen>(
        app_->visiblePage(), [&](ChatScreen& c) { return c.conversationId() == chat && c.get_mapped(); });
    return screen != nullptr;
  }));
  EXPECT_TRUE(window_->get_visible());
  EXPECT_TRUE(window_->get_mapped());
  EXPECT_EQ(startupIdOf(*window_), token);
  // What the window asked for, not whether the display granted it: the display is shared with
  // the other suites' windows, and one that asks after the token's time takes the focus.
  GdkWindow* surface = window_->get_window()->gobj();
  const auto& asked = testsupport::focusRequests();
  EXPECT_TRUE(std::any_of(asked.begin(), asked.end(),
                          [&](const testsupport::FocusRequest& r) { return r.window == surface && r.time == tokenTime; }))
      << "the window never asked for the focus with the token's time";
}

}  // namespace
