// The home's pet cards under Xvfb against the devserver: the classic arrangement with the weight
// card under the pet card (chips, texts, joined corners, the tap to the health list), the walk
// line after the start-up refresh, the vitals age redrawn on the fake clock, the expanded
// column's order, and the watch tier the home reports while pages are pushed over it and popped.
#include <gtest/gtest.h>
#include <gtkmm.h>

#include <algorithm>
#include <array>

#include <nlohmann/json.hpp>

#include "application/core/common/app_provider_container.h"
#include "application/core/data/state_inputs.h"
#include "application/core/pet_health/vetrane_health_cache.h"
#include "application/core/pets/kitten_home_classic_layout.h"
#include "application/core/pets/kitten_tracking.h"
#include "application/core/secure_storage/app_secure_storage.h"
#include "application/core/session/session_state.h"
#include "application/core/shell/app_navigation.h"
#include "application/core/shell/layout_mode.h"
#include "application/core/transport/api_provider.h"
#include "application/core/transport/socket_service.h"
#include "application/core/local_crypto/chat_local_crypto.h"
#include "application/models/common/json_time.h"
#include "application/screens/home/home_cards.h"
#include "application/screens/home/home_list.h"
#include "application/screens/home/home_module_cards.h"
#include "application/screens/home/home_screen.h"
#include "application/vantrel_app.h"
#include "application/widgets/pets/kitten_weight_diff_card.h"
#include "application/widgets/shell/app_toast.h"
#include "application/widgets/shell/modal_layer.h"
#include "packages/brennic_ui/assets_root.h"
#include "platform/async/async.h"
#include "platform/async/clock.h"
#include "support/devserver_fixture.h"
#include "tests/application/screens/home/home_gui_fixture.h"
#include "support/gui_helpers.h"
#include "support/no_keyring.h"
#include "support/pointer_events.h"

using namespace vantrel;
using nlohmann::json;
using testsupport::findWidget;
using testsupport::pumpUntilDone;
using testsupport::pumpUntilIdle;

namespace {

// Checks the home page of a signed-in demo user by posting pet data to the devserver and comparing
// what the cards then report, draw and send back. Each test picks the layout and seeds the server
// before it signs in and shows the home, so the data is there when the cards ask for it. Cards
// turn up as their fetches finish, so the tests poll the live widget tree and assert on the poll
// before they use the pointer it found. The preferences and notifiers are reached through the
// fixture's shared container, the same one the app reads.
class HomePetCardsGuiTest : public testsupport::HomeGuiFixture {
 protected:
  void SetUp() override {
    HomeGuiFixture::SetUp();
    // This status is static and outlives a test, so without the reset one test's pet-health access
    // could show in the next.
    VetraneHealthCache::forgetStatusInMemory();
    window_->set_default_size(420, 1400);
  }
  // Two tracked pets (one with vitals and today's walk), and pet health with three changes.
  void seed(bool health) {
    // Read once and on the real clock: the vitals are stamped exactly 90 minutes before this
    // moment, which the age texts below count on.
    const auto now = std::chrono::system_clock::now();
    json mici{{"id", "p1"},           {"trackerId", "t1"},        {"name", "Mici"},
              {"supportsVitals", true}, {"heartRateBpm", 72},      {"heartRateStatus", "NORMAL"},
              {"respiratoryRateRpm", 22}, {"respiratoryRateStatus", "ELEVATED"},
              {"customAvatarUrl", "uploaded"}, {"avatarColour", {200, 40, 40}},
              {"vitalsFetchedAt", formatIsoTime(std::chrono::time_point_cast<std::chrono::microseconds>(now - std::chrono::minutes(90)))}};
    // The walk names only p1, so Mici gets a walk line from 1234 m and Bori's stays empty.
    server_->call("POST", "/api/dev/tractive",
                  {{"email", "demo1@example.com"},
                   {"enabled", true},
                   {"access", true},
                   {"pets", {mici, {{"id", "p2"}, {"trackerId", "t2"}, {"name", "Bori"}}}},
                   {"walk", {{"pets", {{{"petId", "p1"}, {"distanceMeters", 1234}}}}, {"fail", false}}},
                   {"resetReports", true}});
    // The entries are out of name order, mix kilograms with grams and write "mici" in lower case,
    // so sorting, unit conversion and matching to the tracked "Mici" regardless of case are all
    // exercised.
    server_->call("POST", "/api/dev/vetrane",
                  {{"email", "demo1@example.com"},
                   {"enabled", health},
                   {"access", health},
                   {"failWeightDiffs", false},
                   {"diffs",
                    {{{"patientId", "v3"}, {"name", "Zed"}, {"diffGrams", 12}},
                     {{"patientId", "v1"}, {"name", "mici"}, {"diffKg", 0.0355}},
                     {{"patientId", "v2"}, {"name", "Bori"}, {"diffGrams", -20}}}}});
  }
  void classic(bool on) { platform::state::notifierOf(container_, kittenHomeClassicLayoutProvider).setEnabled(on); }
  template <class W>
  W* find(Gtk::Widget* root) {
    // Only mapped widgets count, so a card that exists but is hidden is not found; the result is
    // null when there is none.
    return findWidget<W>(root, [](W& w) { return w.get_mapped(); });
  }
  json heartbeats() { return server_->call("GET", "/api/dev/tractive/watch?email=demo1%40example.com")["heartbeats"]; }
  // Gives an empty string before the first heartbeat, because back() on an empty array is
  // undefined; a poll can therefore call it from the start.
  std::string lastTier() {
    const auto h = heartbeats();
    return h.empty() ? std::string() : h.back()["tier"].get<std::string>();
  }
  void shot(const std::string& name) { testsupport::screenshot(*window_, name, "home"); }
};

}  // namespace

TEST_F(HomePetCardsGuiTest, TheClassicArrangementHangsTheWeightCardUnderThePetCard) {
  layout(AppLayoutPreference::mobile);
  seed(true);
  classic(true);
  signIn("demo1@example.com");
  auto& home = showHome();
  MobileHomeCards* cards = nullptr;
  ASSERT_TRUE(pumpUntilDone([&] {
    // Looked up again on each pass, so the check follows whichever card widget the list holds at
    // that moment.
    cards = find<MobileHomeCards>(home.homeList());
    if (!cards) return false;
    const auto& c = cards->cards();
    const auto pet = std::find(c.begin(), c.end(), HomeCard::kittenTracking);
    // The neighbour is compared with end() before pet[1] reads it; the weight card has to come
    // directly after the pet card, not just somewhere below.
    return pet != c.end() && pet + 1 != c.end() && pet[1] == HomeCard::kittenWeight;
  }));
  KittenWeightDiffCard* weight = nullptr;
  ASSERT_TRUE(pumpUntilDone([&] {
    weight = find<KittenWeightDiffCard>(home.homeList());
    // Finding the card is not enough: it has other states, and the chips checked below belong to
    // this one.
    return weight && weight->showing() == KittenWeightDiffCard::Showing::chips;
  }));
  // The first two by name: Bori, then mici; Zed is left out.
  const auto chips = weight->chips();
  ASSERT_EQ(chips.size(), 2u);
  EXPECT_EQ(chips[0].name, "Bori");
  EXPECT_EQ(chips[0].label, "-20 g");
  // Colours are packed with alpha first: 0xFFDC2626 is an opaque red (220, 38, 38) for the loss,
  // while the gain below gets a green.
  EXPECT_EQ(chips[0].colour, 0xFFDC2626u);
  EXPECT_EQ(chips[1].name, "mici");
  // 0.0355 kg is 35.5 g, shown rounded to 36 and with an explicit plus sign.
  EXPECT_EQ(chips[1].label, "+36 g");
  EXPECT_EQ(chips[1].colour, 0xFF059669u);
  // mici is the tracked Mici: her vitals and their age; Bori has none.
  EXPECT_EQ(chips[1].vitals, (std::vector<std::string>{"72 bpm", "22 rpm"}));
  // The age stays in minutes beyond an hour: 90m, not 1h 30m.
  EXPECT_EQ(chips[1].age, "Age: 90m");
  EXPECT_TRUE(chips[0].vitals.empty());
  EXPECT_EQ(chips[0].age, "");
  // Hanging under the pet card: both top corners small.
  using C = std::array<double, 4>;
  // The corners run clockwise from the top left. Bori's chip on the left is rounded only at its
  // outer bottom-left corner (fourth value), mici's on the right only at its bottom right (third).
  EXPECT_EQ(chips[0].corners, (C{4, 4, 4, 20}));
  EXPECT_EQ(chips[1].corners, (C{4, 4, 20, 4}));
  // mici's chip shows her tracker picture (fetched with the session's token); Bori keeps her letter.
  auto avatarIn = [&](const char* chip) {
    // The avatars in both chips share one name, so the chip is found first and the avatar searched
    // for inside it.
    auto* surface = findWidget<Gtk::Widget>(weight, [&](Gtk::Widget& w) { return w.get_name() == chip; });
    return surface ? findWidget<Gtk::Widget>(surface, [](Gtk::Widget& w) { return w.get_name() == "KittenWeightAvatar"; })
                   : nullptr;
  };
  auto* miciPicture = avatarIn("KittenWeightChipRight");
  auto* boriPicture = avatarIn("KittenWeightChipLeft");
  ASSERT_NE(miciPicture, nullptr);
  ASSERT_NE(boriPicture, nullptr);
  // The picture comes by a fetch of its own, so the pixel is polled until it has the avatarColour
  // seeded for Mici.
  ASSERT_TRUE(pumpUntilDone([&] { return testsupport::drawnPixel(*miciPicture, 22, 22) == std::array<int, 3>{200, 40, 40}; }))
      << testing::PrintToString(testsupport::drawnPixel(*miciPicture, 22, 22));
  EXPECT_NE(testsupport::drawnPixel(*boriPicture, 4, 22), (std::array<int, 3>{200, 40, 40}));
  auto* pets = find<KittenTrackingCard>(home.homeList());
  ASSERT_NE(pets, nullptr);
  EXPECT_TRUE(pets->classic());
  // Today's walk arrives with the refresh 2 s after the home was made.
  auto walks = [&] {
    std::vector<std::string> out;
    for (const auto& row : pets->rows()) out.push_back(row.walk);
    return out;
  };
  // 1234 m reads as 1.23 km; the second row is Bori, without a walk.
  ASSERT_TRUE(pumpUntilDone([&] { return walks() == std::vector<std::string>{"Today · 1.23 km", ""}; }))
      << testing::PrintToString(walks());
  ASSERT_TRUE(testsupport::pumpUntilPainted(*window_));
  shot("pet_cards_classic_light");

  // A tap opens the health list once; a second tap before it opened does nothing.
  auto* area = weight->tapArea();
  ASSERT_NE(area, nullptr);
  // A failed ASSERT in here leaves only the lambda, not the test.
  auto click = [&] {
    auto* input = testsupport::inputWindowOf(area->get_window()->gobj(), GTK_WIDGET(area->gobj()));
    ASSERT_NE(input, nullptr);
    testsupport::sendButton(input, GDK_BUTTON_PRESS, 20, 20);
    testsupport::sendButton(input, GDK_BUTTON_RELEASE, 20, 20);
  };
  click();
  // Sent with no wait after the first, while that tap's navigation is still pending.
  click();
  ASSERT_TRUE(pumpUntilDone([&] { return app_->visiblePage() && app_->visiblePage()->get_name() == "KittenHealthListScreen"; }));
  // The home and one health list; a second push would make three.
  EXPECT_EQ(appNavigator().routes().size(), 2u);
  // The flag stays set while the list is open and clears only after the return to the home, as the
  // wait below checks.
  EXPECT_TRUE(weight->navigationPending());
  popToHome(appNavigator());
  ASSERT_TRUE(pumpUntilDone([&] { return !weight->navigationPending(); }));
}

TEST_F(HomePetCardsGuiTest, TheVitalsAgeRedrawsEveryThirtySeconds) {
  // Declared first, so it is in place before the home starts its timers and is destroyed after the
  // test's other locals.
  platform::ScopedFakeClock clock;
  layout(AppLayoutPreference::mobile);
  seed(true);  // Mici's vitals are 90 minutes old now
  // The seed stamps its times from the real clock, so the fake wall time is set to match;
  // otherwise the age would not start at 90 minutes.
  clock.setWallNow(std::chrono::system_clock::now());
  classic(true);
  signIn("demo1@example.com");
  auto& home = showHome();
  KittenWeightDiffCard* weight = nullptr;
  ASSERT_TRUE(pumpUntilDone([&] {
    weight = find<KittenWeightDiffCard>(home.homeList());
    return weight && weight->showing() == KittenWeightDiffCard::Showing::chips;
  }));
  ASSERT_EQ(weight->chips().size(), 2u);
  EXPECT_EQ(weight->chips()[1].age, "Age: 90m");
  clock.advance(std::chrono::seconds(30));
  ASSERT_TRUE(pumpUntilIdle());
  // The age is now 90.5 minutes and is cut down to whole minutes; the next 30 seconds bring it to
  // 91.
  EXPECT_EQ(weight->chips()[1].age, "Age: 90m");
  clock.advance(std::chrono::seconds(30));
  ASSERT_TRUE(pumpUntilIdle());
  EXPECT_EQ(weight->chips()[1].age, "Age: 91m");
  auto* age = findWidget<Gtk::Label>(weight, [](Gtk::Label& l) { return l.get_name() == "KittenWeightAge" && l.get_mapped(); });
  ASSERT_NE(age, nullptr);
  // chips() could be up to date while the screen is not, so the label's own text is checked too.
  EXPECT_EQ(std::string(age->get_text()), "Age: 91m");
}

TEST_F(HomePetCardsGuiTest, WithoutTheClassicLayoutOrPetHealthThereIsNoWeightCard) {
  layout(AppLayoutPreference::mobile);
  // Only pet health is off here; the classic layout is on, so the missing card is down to pet
  // health alone.
  seed(false);
  classic(true);
  signIn("demo1@example.com");
  auto& home = showHome();
  KittenTrackingCard* pets = nullptr;
  ASSERT_TRUE(pumpUntilDone([&] {
    pets = find<KittenTrackingCard>(home.homeList());
    return pets && pets->showing() == KittenHomeCard::card;
  }));
  // An absence cannot be polled for: work still queued has to finish first, or a weight card
  // arriving late would go unnoticed.
  ASSERT_TRUE(pumpUntilIdle());
  auto* cards = find<MobileHomeCards>(home.homeList());
  ASSERT_NE(cards, nullptr);
  const auto& c = cards->cards();
  EXPECT_EQ(std::find(c.begin(), c.end(), HomeCard::kittenWeight), c.end());
  EXPECT_FALSE(pets->classic());  // no pet-health card under it: normal corners
}

TEST_F(HomePetCardsGuiTest, TheExpandedColumnPlacesTheWeightCardAfterThePetCard) {
  layout(AppLayoutPreference::desktop);
  window_->set_default_size(1280, 900);
  seed(true);
  classic(true);
  signIn("demo1@example.com");
  auto& home = showHome();
  HomeModuleCards* modules = nullptr;
  ASSERT_TRUE(pumpUntilDone([&] {
    modules = find<HomeModuleCards>(home.homeList());
    // Compares the whole list, so an extra module card or the reverse order keeps the wait from
    // succeeding.
    return modules && modules->cards() == std::vector<HomeModuleCard>{HomeModuleCard::kittenTracking, HomeModuleCard::kittenWeight};
  }));
  ASSERT_TRUE(pumpUntilDone([&] {
    auto* w = find<KittenWeightDiffCard>(home.homeList());
    return w && w->showing() == KittenWeightDiffCard::Showing::chips;
  }));
  ASSERT_TRUE(testsupport::pumpUntilPainted(*window_));
  shot("pet_cards_expanded_light");
}

TEST_F(HomePetCardsGuiTest, TheHomeWatchesFromHomeAndGoesIdleWhileAPageCoversIt) {
  layout(AppLayoutPreference::mobile);
  seed(false);
  signIn("demo1@example.com");
  showHome();
  // The heartbeats are what the server received, while watchTier() is what the app holds; both are
  // checked at each step.
  ASSERT_TRUE(pumpUntilDone([&] { return lastTier() == "home"; })) << heartbeats().dump();
  auto& tracker = platform::state::notifierOf(container_, kittenTrackingProvider);
  EXPECT_EQ(tracker.watchTier(), "home");

  // The task is detached so the test can go on while the page stays open.
  pushAppPage(appNavigator(), AppPage{"SettingsScreen", ""}).detach();
  ASSERT_TRUE(pumpUntilDone([&] { return lastTier() == "idle"; })) << heartbeats().dump();
  EXPECT_EQ(tracker.watchTier(), "idle");
  const auto whileCovered = heartbeats().size();

  popToHome(appNavigator());
  // The count must grow as well, so the "home" report has to be one sent after the page was
  // popped.
  ASSERT_TRUE(pumpUntilDone([&] { return lastTier() == "home" && heartbeats().size() > whileCovered; })) << heartbeats().dump();
  EXPECT_EQ(tracker.watchTier(), "home");
}
