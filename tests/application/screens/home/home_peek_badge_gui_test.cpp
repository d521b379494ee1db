// The assistant's location-peek badge beside the greeting, in the compact and the expanded home,
// under Xvfb against the devserver: it appears 8 px right of the greeting when the assistant
// looks, pulses, and goes 12 s after the look (on the fake clock). Screenshots in
// test-artifacts/home/.
#include <gtest/gtest.h>
#include <gtkmm.h>

#include <nlohmann/json.hpp>

#include "application/core/assistant_location/orlaine_location_prefs.h"
#include "application/screens/home/home_list.h"
#include "application/widgets/assistant/orlaine_location_peek_badge.h"
#include "platform/async/clock.h"
#include "tests/application/screens/home/home_gui_fixture.h"

using namespace vantrel;
using json = nlohmann::json;
using testsupport::findWidget;
using testsupport::pumpUntilDone;

namespace {

class HomePeekBadgeGuiTest : public testsupport::HomeGuiFixture {
 protected:
  void SetUp() override {
    clock_.setWallNow(std::chrono::system_clock::now());
    HomeGuiFixture::SetUp();
  }
  // The header's badge and greeting, once the badge shows the look the assistant just made.
  void peekAndCheck(HomeScreen& home, const std::string& shot) {
    ASSERT_TRUE(pumpUntilDone([&] { return container_.read(orlaineLocationPeekProvider).loaded; }))
        << "the home started the location peeks";
    OrlaineLocationPeekBadge* badge = nullptr;
    ASSERT_TRUE(pumpUntilDone([&] {
      badge = findWidget<OrlaineLocationPeekBadge>(home.homeList(), [](auto&) { return true; });
      return badge != nullptr;
    }));
    EXPECT_FALSE(badge->showing()) << "no look yet";
    ASSERT_EQ(server_->call("POST", "/api/dev/orlaine/peek", {{"email", "demo1@example.com"}, {"placeLabel", "Budapest"}})["emitted"],
              true);
    ASSERT_TRUE(pumpUntilDone([&] { return badge->showing() && badge->get_mapped() && badge->pulsing(); }));
    EXPECT_EQ(badge->text(), "Orlaine checking · Budapest");
    ASSERT_TRUE(testsupport::pumpUntilIdle());
    ASSERT_TRUE(testsupport::pumpUntilPainted(*window_));
    // The greeting is the label the badge follows in its row.
    auto* row = dynamic_cast<Gtk::Box*>(badge->get_parent());
    ASSERT_NE(row, nullptr);
    auto* greeting = dynamic_cast<Gtk::Label*>(row->get_children().front());
    ASSERT_NE(greeting, nullptr);
    EXPECT_TRUE(greeting->get_style_context()->has_class("home-greeting"));
    int x = 0, y = 0;
    ASSERT_TRUE(badge->translate_coordinates(*greeting, 0, 0, x, y));
    EXPECT_EQ(x, greeting->get_allocated_width() + 8) << "8 to the right of the greeting";
    EXPECT_LT(std::abs(y + badge->get_allocated_height() / 2 - greeting->get_allocated_height() / 2), 4)
        << "on the greeting's line";
    testsupport::screenshot(*window_, shot, "home");

    clock_.advance(std::chrono::seconds(11));
    ASSERT_TRUE(testsupport::pumpUntilIdle());
    EXPECT_TRUE(badge->showing()) << "11 s after the look";
    clock_.advance(std::chrono::milliseconds(1100));
    ASSERT_TRUE(pumpUntilDone([&] { return !badge->showing(); })) << "gone 12 s after the look";
    EXPECT_FALSE(badge->pulsing());
    EXPECT_EQ(badge->scale(), 1.0);
    EXPECT_EQ(badge->get_allocated_width() <= 1 || !badge->get_mapped(), true) << "it takes no space";
  }

  platform::ScopedFakeClock clock_;
};

TEST_F(HomePeekBadgeGuiTest, TheCompactHeaderShowsTheBadgeWhileTheAssistantLooks) {
  layout(AppLayoutPreference::mobile);
  window_->set_default_size(420, 900);
  signIn("demo1@example.com");
  peekAndCheck(showHome(), "peek_badge_compact");
}

TEST_F(HomePeekBadgeGuiTest, TheExpandedHeaderShowsTheBadgeWhileTheAssistantLooks) {
  layout(AppLayoutPreference::desktop);
  signIn("demo1@example.com");
  peekAndCheck(showHome(), "peek_badge_expanded");
}

}  // namespace
