// The notification settings page under Xvfb: a desktop session shows the title alone; an Ubuntu
// Touch session shows the watcher switch with its status line, and the content choices only
// while the watcher is on. The watcher control stands in here as a recording fake (the page
// only shows its status and calls its setters). Pictures in test-artifacts/settings/ against
// tests/application/screens/settings/notifications/reference/.
#include <gtest/gtest.h>
#include <gtkmm.h>

#include <map>

#include "application/screens/settings/home/settings_screen.h"
#include "application/screens/settings/kit/settings_tiles.h"
#include "application/features.h"
#include "application/screens/settings/notifications/settings_notifications_screen.h"
#include "application/core/shell/app_theme_mode.h"
#include "application/widgets/kit/app_theme.h"
#include "support/scoped_test_prefs.h"
#include "support/test_env.h"
#include "support/widget_snapshot.h"
#include "tests/application/screens/home/home_gui_fixture.h"

using namespace vantrel;
using testsupport::pumpUntilDone;
using testsupport::pumpUntilIdle;

namespace {

// The watcher control as the page sees it: a status that the test changes, and the calls made.
struct FakeWatcher {
  // The last status the test published. A new listener is handed this value at once, so it also
  // stands for the state before the page opens.
  NotificationWatcherView view;
  // Keyed by an id, so that each subscription can remove its own entry and leave the others alone.
  std::map<int, std::function<void(const NotificationWatcherView&)>> listeners;
  int next = 0;
  std::vector<std::string> calls;

  // Stores the status before passing it on, so a page that subscribes later sees the same one. The
  // loop runs over the live map, so a listener must not drop its own subscription from inside the
  // call.
  void set(NotificationWatcherView v) {
    view = v;
    for (auto& [_, l] : listeners) l(view);
  }
  // The setters only record what was asked for and leave the status as it was. After a tap, a test
  // has to call set() itself to play the watcher's answer.
  NotificationWatcherControls controls() {
    return {.watch =
                [this](std::function<void(const NotificationWatcherView&)> fn) {
                  const int id = next++;
                  listeners[id] = fn;
                  // The first status arrives during the subscription itself, so the page need not
                  // wait for a change before it can draw the switch.
                  fn(view);
                  // The returned subscription points back at this fake, so the fake has to outlive
                  // it.
                  return platform::Subscription([this, id] { listeners.erase(id); });
                },
            .setEnabled = [this](bool on) { calls.push_back(on ? "enable" : "disable"); },
            .setContentMode = [this](bool content) { calls.push_back(content ? "includeContent" : "newMessageOnly"); }};
  }
};

// Signs in to a phone-sized window with the mobile layout and swaps the fake in for the real
// control. Tests steer the page through watcher_ and read it back through page().
class SettingsNotificationsGuiTest : public testsupport::HomeGuiFixture {
 protected:
  void SetUp() override {
    HomeGuiFixture::SetUp();
    layout(AppLayoutPreference::mobile);
    window_->set_default_size(420, 900);
    signIn("demo1@example.com");
    // After the app's own registration, which installs the real watcher control.
    ensureFeaturesRegistered();
    setNotificationWatcherControls(watcher_.controls());
  }
  void TearDown() override {
    HomeGuiFixture::TearDown();
    // The installed functions point at watcher_, a member of this fixture. They are replaced while
    // it still exists, so that no later test can call into a destroyed object.
    setNotificationWatcherControls({});
  }
  // Looks up the top page anew on each call and gives nullptr while another kind of page is there.
  // Wait for it before using it.
  SettingsNotificationsScreen* page() { return dynamic_cast<SettingsNotificationsScreen*>(app_->visiblePage()); }
  ::testing::AssertionResult looksRight(const std::string& name) {
    // The page must be settled and painted first, otherwise the comparison could read a half-drawn
    // frame.
    if (!pumpUntilIdle() || !testsupport::pumpUntilPainted(*window_)) return ::testing::AssertionFailure() << "no frame";
    return testsupport::looksLikeReference(*window_, "tests/application/screens/settings/notifications/reference",
                                           "settings", name);
  }

  FakeWatcher watcher_;
  testsupport::ScopedTestPrefs prefs_{dir_.path()};
};

}  // namespace

TEST_F(SettingsNotificationsGuiTest, OnADesktopThePageIsEmptyApartFromItsTitle) {
  showHome();
  // Opens the page directly instead of through its row in the settings home, so this test does not
  // depend on a row being offered.
  pushAppPage(appNavigator(), AppPage{std::string(SettingsNotificationsScreen::kPageType), {}}).detach();
  ASSERT_TRUE(pumpUntilDone([&] { return page() != nullptr && page()->get_mapped(); }));
  EXPECT_EQ(page()->watcherSwitch(), nullptr);
  EXPECT_FALSE(page()->contentSectionShown());
  EXPECT_TRUE(watcher_.listeners.empty()) << "a desktop page does not watch the watcher";
}

TEST_F(SettingsNotificationsGuiTest, OnUbuntuTouchTheSwitchFollowsTheWatcherAndTheContentChoiceShowsWhileOn) {
  // Stands before any page is built, so the whole session runs with the phone's variables.
  testsupport::ScopedEnvironment phone(testsupport::ubuntuTouchSessionVariables(), {{"FORM_FACTOR", "handset"}});
  showHome();
  pushAppPage(appNavigator(), AppPage{"SettingsScreen", {}}).detach();
  SettingsScreen* home = nullptr;
  ASSERT_TRUE(pumpUntilDone([&] { return (home = dynamic_cast<SettingsScreen*>(app_->visiblePage())) != nullptr; }));
  auto* row = home->row(std::string(SettingsNotificationsScreen::kPageType));
  ASSERT_NE(row, nullptr) << "the settings home offers the page on Ubuntu Touch";
  row->tap();
  ASSERT_TRUE(pumpUntilDone([&] { return page() != nullptr && page()->get_mapped(); }));
  auto* sw = page()->watcherSwitch();
  ASSERT_NE(sw, nullptr);
  EXPECT_FALSE(sw->value());
  // A search fixed to position 0 is a "starts with" test; the rest of the sentence may change
  // freely.
  EXPECT_EQ(sw->subtitleLabel()->get_text().rfind("Keeps a small always-on listener", 0), 0u);
  EXPECT_FALSE(page()->contentSectionShown());

  sw->tap();
  EXPECT_EQ(watcher_.calls, std::vector<std::string>{"enable"});
  // Enabled but not yet running is a state of its own with its own status line. The tap alone did
  // not bring it about, since the fake only recorded the call.
  watcher_.set({.enabled = true, .running = false, .includeContent = false});
  ASSERT_TRUE(pumpUntilIdle());
  EXPECT_TRUE(sw->value());
  EXPECT_EQ(sw->subtitleLabel()->get_text(), "On — starts when you leave the app");
  EXPECT_TRUE(page()->contentSectionShown());
  // The argument is the includeContent value a row stands for: false is the row for new messages
  // only, true the one with content.
  EXPECT_TRUE(page()->contentRowMarked(false));
  EXPECT_FALSE(page()->contentRowMarked(true));
  EXPECT_TRUE(looksRight("notifications_on"));
  platform::state::notifierOf(container_, appThemeModeProvider).setMode(AppThemeMode::dark);
  EXPECT_TRUE(looksRight("notifications_on_dark"));
  // Back to light, so the dark picture has no effect on the remaining steps.
  platform::state::notifierOf(container_, appThemeModeProvider).setMode(AppThemeMode::light);

  watcher_.set({.enabled = true, .running = true, .includeContent = false});
  ASSERT_TRUE(pumpUntilIdle());
  EXPECT_EQ(sw->subtitleLabel()->get_text(), "Helper running");

  // A tap chooses the mode, also the current one.
  page()->contentRow(false)->tap();
  page()->contentRow(true)->tap();
  // Both taps are recorded although the status still says includeContent is false, so
  // "newMessageOnly" was sent for the row already marked.
  EXPECT_EQ(watcher_.calls, (std::vector<std::string>{"enable", "newMessageOnly", "includeContent"}));
  watcher_.set({.enabled = true, .running = true, .includeContent = true});
  ASSERT_TRUE(pumpUntilIdle());
  EXPECT_TRUE(page()->contentRowMarked(true));
  EXPECT_FALSE(page()->contentRowMarked(false));

  // Off hides the content section at once, without a question.
  sw->tap();
  EXPECT_EQ(watcher_.calls.back(), "disable");
  // The content choice stays true while the watcher is off, which shows that the section follows
  // enabled and not the stored choice.
  watcher_.set({.enabled = false, .running = false, .includeContent = true});
  ASSERT_TRUE(pumpUntilIdle());
  EXPECT_FALSE(page()->contentSectionShown());
  EXPECT_FALSE(sw->value());
}
