// The compact home tab's pull to refresh under a real display against the devserver: a mouse
// drag that starts on a conversation row pulls (and opens no chat), the bird stays while the
// server holds the refresh's requests, a second pull meanwhile starts nothing, and the refresh
// reaches the server once; a touchpad pulls only at the top; leaving the tab half-way skips the
// steps left.
#include <gtest/gtest.h>
#include <gtkmm.h>

#include <string>

#include "application/core/shell/app_navigation.h"
#include "application/core/shell/layout_mode.h"
#include "application/screens/home/home_list.h"
#include "application/screens/home/home_screen.h"
#include "application/widgets/kit/vantrel_refresh_indicator.h"
#include "packages/brennic_ui/bird_refresh_indicator.h"
#include "support/gui_helpers.h"
#include "support/pointer_events.h"
#include "tests/application/screens/home/home_gui_fixture.h"

namespace {

using namespace vantrel;
using brennic_ui::BirdRefreshGesture;
using testsupport::findWidget;
using testsupport::pumpUntilDone;
using testsupport::pumpUntilIdle;

class HomeRefreshGuiTest : public testsupport::HomeGuiFixture {
 protected:
  HomeList& compactHome() {
    layout(AppLayoutPreference::mobile);
    signIn("demo1@example.com");
    auto& home = showHome();
    EXPECT_FALSE(home.model().expanded());
    EXPECT_TRUE(pumpUntilDone([&] { return mappedRow(home) != nullptr; })) << "no conversation row";
    EXPECT_TRUE(pumpUntilIdle());
    return *home.homeList();
  }
  static Gtk::Widget* mappedRow(HomeScreen& home) {
    return findWidget<Gtk::Widget>(home.homeList(), [](Gtk::Widget& w) {
      return w.get_name() == "ConversationRow" && w.get_mapped();
    });
  }
  // A first-button drag straight down by `dy` on `widget`'s own window.
  static void dragDown(Gtk::Widget& widget, double dy) { testsupport::dragDown(widget.get_window()->gobj(), 40, 10, dy); }
  // GET requests of `path` since the log was cleared.
  std::size_t gets(const std::string& path) {
    const auto log = server_->call("GET", "/api/dev/requests");
    std::size_t n = 0;
    for (const auto& r : log["requests"]) n += r["method"] == "GET" && r["path"] == path;
    return n;
  }
  void pause(bool on) { server_->call("POST", "/api/dev/pause", {{"on", on}}); }
  // One touchpad scroll step (delta in scroll units) or its end, to the list.
  static void touchpad(Gtk::Widget& list, double dy, bool stop = false) {
    testsupport::sendScroll(list.gobj(), GDK_SCROLL_SMOOTH, 0, dy, stop);
  }
};

}  // namespace

TEST_F(HomeRefreshGuiTest, APullFromARowRefreshesOnceAndTheBirdStaysUntilTheRefreshEnds) {
  auto& list = compactHome();
  auto* indicator = list.refreshIndicator();
  ASSERT_NE(indicator, nullptr);
  auto* home = dynamic_cast<HomeScreen*>(app_->visiblePage());
  Gtk::Widget* row = mappedRow(*home);
  const auto stackBefore = appNavigationStackObserver().stack();
  server_->call("POST", "/api/dev/reset-log");
  pause(true);

  dragDown(*row, 100);
  EXPECT_TRUE(indicator->visual().refreshing);
  EXPECT_EQ(indicator->visual().pull, BirdRefreshGesture::kHold);
  ASSERT_TRUE(pumpUntilDone([&] { return gets("/api/conversations") + gets("/api/tractive/status") > 0; }))
      << "the refresh asked the server nothing";
  ASSERT_TRUE(pumpUntilIdle());
  EXPECT_TRUE(indicator->visual().refreshing) << "the bird went before the refresh ended";
  EXPECT_EQ(appNavigationStackObserver().stack(), stackBefore) << "the drag opened a chat";
  testsupport::screenshot(*window_, "pull_refreshing", "home");
  // A second pull while the first runs starts nothing.
  dragDown(*row, 100);

  pause(false);
  ASSERT_TRUE(pumpUntilDone([&] { return !indicator->visual().refreshing; })) << "the refresh never ended";
  ASSERT_TRUE(pumpUntilIdle());
  EXPECT_EQ(indicator->visual().pull, 0);
  EXPECT_EQ(gets("/api/conversations"), 1u);
  EXPECT_EQ(gets("/api/users"), 1u);
  EXPECT_EQ(gets("/api/connections"), 1u);
  EXPECT_EQ(appNavigationStackObserver().stack(), stackBefore);
}

TEST_F(HomeRefreshGuiTest, LeavingTheTabHalfWaySkipsTheStepsLeft) {
  auto& list = compactHome();
  auto* home = dynamic_cast<HomeScreen*>(app_->visiblePage());
  server_->call("POST", "/api/dev/reset-log");
  pause(true);
  dragDown(*mappedRow(*home), 100);
  ASSERT_TRUE(list.refreshIndicator()->visual().refreshing);
  // The conversations step waits on the server while the user goes to another tab.
  ASSERT_TRUE(pumpUntilDone([&] { return gets("/api/conversations") > 0; }));
  home->selectTab(1);
  ASSERT_TRUE(pumpUntilDone([&] { return !list.get_mapped(); }));
  pause(false);
  ASSERT_TRUE(pumpUntilDone([&] { return !list.refreshIndicator()->visual().refreshing; }));
  ASSERT_TRUE(pumpUntilIdle());
  EXPECT_EQ(gets("/api/users"), 0u);
  EXPECT_EQ(gets("/api/connections"), 0u);
}

TEST_F(HomeRefreshGuiTest, ATouchpadPullsOnlyFromTheTop) {
  window_->set_default_size(480, 360);  // the home is taller than this
  auto& list = compactHome();
  auto& view = list.list();
  auto* indicator = list.refreshIndicator();
  // Scrolled into the content a little: the first step up scrolls back and pulls nothing.
  view.jumpTo(30);
  ASSERT_TRUE(pumpUntilDone([&] { return view.layout().offset() == 30; }));
  touchpad(view, -1);
  EXPECT_EQ(indicator->visual().pull, 0);
  ASSERT_TRUE(pumpUntilDone([&] { return view.layout().offset() == 0; }));
  // At the top the same steps pull the bird in, and letting go past the trigger refreshes.
  for (int i = 0; i < 4; ++i) touchpad(view, -1);
  EXPECT_GE(indicator->visual().pull, BirdRefreshGesture::kTrigger);
  EXPECT_EQ(view.layout().offset(), 0);
  touchpad(view, 0, true);
  EXPECT_TRUE(indicator->visual().refreshing);
  ASSERT_TRUE(pumpUntilDone([&] { return !indicator->visual().refreshing; }));
}
