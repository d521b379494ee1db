// The home's pet tracking card in full under Xvfb against the devserver: the rows of a tracked
// pet (battery low and charging, outside its zones with the fix's age, live, vitals, sleeping,
// its tracker's picture and status), a pet in its safe zone and one without a name; the classic
// layout's hidden vitals; the server's pet-module switch taking the pet cards and the statistics
// away and bringing them back; and a start with a cached pet-health status painting the pet
// cards in the first frame (screenshots classic and expanded, light and dark).
#include <gtest/gtest.h>
#include <gtkmm.h>

#include <algorithm>
#include <optional>

#include <nlohmann/json.hpp>

#include "application/core/local_db/local_db.h"
#include "application/core/home/home_module_slots.h"
#include "application/core/pet_health/vetrane_health_cache.h"
#include "application/core/pets/kitten_daily_walk.h"
#include "application/core/pets/kitten_home_classic_layout.h"
#include "application/widgets/pets/kitten_pet_views.h"
#include "application/core/pets/kitten_tracking.h"
#include "application/core/pets/kitten_tracking_cache.h"
#include "application/core/shell/app_theme_mode.h"
#include "application/models/common/json_time.h"
#include "application/prefs_bootstrap.h"
#include "application/core/shell/preloaded_value.h"
#include "platform/async/clock.h"
#include "platform/prefs/preferences.h"
#include "application/screens/home/home_cards.h"
#include "application/screens/home/home_list.h"
#include "application/screens/home/home_module_cards.h"
#include "application/widgets/pets/kitten_tracking_card.h"
#include "support/on_scope_exit.h"
#include "tests/application/screens/home/home_gui_fixture.h"

using namespace vantrel;
using nlohmann::json;
using testsupport::findWidget;
using testsupport::pumpUntilDone;

namespace {

template <class W>
W* find(Gtk::Widget* root) {
  return findWidget<W>(root, [](W& w) { return w.get_mapped(); });
}

std::string minutesAgo(int minutes) {
  return formatIsoTime(std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now() -
                                                                               std::chrono::minutes(minutes)));
}

json square(const char* id, const char* type, double lat, double lng) {
  const double h = 0.005;
  return {{"id", id},
          {"name", id},
          {"type", type},
          {"polygon", {{{"lat", lat - h}, {"lng", lng - h}}, {{"lat", lat - h}, {"lng", lng + h}}, {{"lat", lat + h}, {"lng", lng + h}}, {{"lat", lat + h}, {"lng", lng - h}}}}};
}

class HomePetTrackingCardGuiTest : public testsupport::HomeGuiFixture {
 protected:
  void SetUp() override {
    HomeGuiFixture::SetUp();
    VetraneHealthCache::forgetStatusInMemory();
    window_->set_default_size(420, 1400);
  }
  // Mici: live, 12 % and charging, outside the garden with a five-minute-old fix, sleeping, a
  // lilac CAT6 with a weak fix and vitals. Bori: in the garden, 80 %, active, an offline tracker
  // without a picture. A third pet without a name.
  void seed(bool health) {
    json mici{{"id", "p1"},
              {"trackerId", "t1"},
              {"name", "Mici"},
              {"liveActive", true},
              {"batteryPercent", 12},
              {"trackerCharging", true},
              {"lat", 47.60},
              {"lng", 19.00},
              {"lastUpdateAt", minutesAgo(5)},
              {"activityState", "sleeping"},
              {"trackerModelNumber", "tg7-mini"},
              {"trackerHwEdition", "Lilac"},
              {"trackerStatus", "inaccurate"},
              {"supportsVitals", true},
              {"heartRateBpm", 72},
              {"heartRateStatus", "NORMAL"}};
    json bori{{"id", "p2"},           {"trackerId", "t2"},    {"name", "Bori"},          {"batteryPercent", 80},
              {"lat", 47.50},         {"lng", 19.00},         {"lastUpdateAt", minutesAgo(1)},
              {"activityState", "active"}, {"trackerOnline", false}};
    json nameless{{"id", "p3"}, {"trackerId", "t3"}, {"name", ""}, {"activityState", "hunting"}};
    server_->call("POST", "/api/dev/tractive",
                  {{"email", "demo1@example.com"},
                   {"enabled", true},
                   {"access", true},
                   {"pets", {mici, bori, nameless}},
                   {"zones", {square("Garden", "safe", 47.50, 19.00)}},
                   {"walk", {{"pets", json::array()}, {"fail", false}}}});
    server_->call("POST", "/api/dev/vetrane",
                  {{"email", "demo1@example.com"},
                   {"enabled", health},
                   {"access", health},
                   {"failWeightDiffs", false},
                   {"diffs", {{{"patientId", "v1"}, {"name", "Mici"}, {"diffGrams", 12}}}}});
  }
  void classic(bool on) { platform::state::notifierOf(container_, kittenHomeClassicLayoutProvider).setEnabled(on); }
  KittenTrackingCard* cardWithRows(HomeScreen& home, std::size_t rows) {
    KittenTrackingCard* card = nullptr;
    EXPECT_TRUE(pumpUntilDone([&] {
      card = find<KittenTrackingCard>(home.homeList());
      // The zones come in a fetch of their own; until then no row is in or out of one (Bori
      // is in the garden).
      return card && card->showing() == KittenHomeCard::card && card->rows().size() == rows &&
             card->rows()[1].zoneLine.starts_with("Garden");
    }));
    return card;
  }
  // The three pets on the mobile home, in the expanded layout without pet health.
  KittenTrackingCard* compactCardShown() {
    layout(AppLayoutPreference::mobile);
    seed(false);
    classic(false);
    signIn("demo1@example.com");
    return cardWithRows(showHome(), 3);
  }
  void shots(const std::string& name) {
    ASSERT_TRUE(testsupport::pumpUntilPainted(*window_));
    testsupport::screenshot(*window_, name + "_light", "home");
    platform::state::notifierOf(container_, appThemeModeProvider).set(AppThemeMode::dark);
    ASSERT_TRUE(pumpUntilDone([&] { return app_->darkThemeApplied(); }));
    ASSERT_TRUE(testsupport::pumpUntilPainted(*window_));
    testsupport::screenshot(*window_, name + "_dark", "home");
    platform::state::notifierOf(container_, appThemeModeProvider).set(AppThemeMode::light);
    ASSERT_TRUE(pumpUntilDone([&] { return !app_->darkThemeApplied(); }));
  }
  void moduleSwitch(bool on) {
    server_->call("PATCH", "/api/admin/feature-flags", {{"kittenModuleEnabled", on}}, token_);
  }
};

TEST_F(HomePetTrackingCardGuiTest, EachPetRowShowsBatteryZoneActivityVitalsAndTracker) {
  auto* card = compactCardShown();
  ASSERT_NE(card, nullptr);
  auto* live = findWidget<Gtk::Widget>(card, [](Gtk::Widget& w) { return w.get_name() == "KittenLiveChip"; });
  ASSERT_NE(live, nullptr);
  EXPECT_TRUE(live->get_mapped());
  EXPECT_FALSE(card->classic());
  const auto& mici = card->rows()[0];
  EXPECT_EQ(mici.title, "Mici - 12%");
  EXPECT_EQ(mici.batteryColour, 0xFFE53935u);
  EXPECT_TRUE(mici.batteryAlert);
  EXPECT_TRUE(mici.charging);
  EXPECT_EQ(mici.zoneLine, "Outside zones · Sleeping · pin 5 min old");
  EXPECT_EQ(mici.zoneColour, 0xFFD32F2Fu);
  EXPECT_TRUE(mici.zoneEmphasis);
  EXPECT_TRUE(mici.redRing);
  EXPECT_EQ(mici.vitals, std::vector<std::string>{"72 bpm"});
  EXPECT_EQ(mici.activity, "sleep");
  EXPECT_EQ(mici.trackerPicture, "assets/trackers/cat-6-mini-lavender.png");
  EXPECT_EQ(mici.trackerStatus, "Low GPS");
  EXPECT_EQ(mici.walk, "");  // no walk today
  const auto& bori = card->rows()[1];
  EXPECT_EQ(bori.title, "Bori - 80%");
  EXPECT_EQ(bori.batteryColour, 0xFF43A047u);
  EXPECT_FALSE(bori.batteryAlert);
  EXPECT_EQ(bori.zoneLine, "Garden · Active");
  EXPECT_EQ(bori.zoneColour, 0xFF2E7D32u);
  EXPECT_FALSE(bori.redRing);
  EXPECT_EQ(bori.activity, "cat");
  EXPECT_EQ(bori.trackerPicture, "");
  EXPECT_EQ(bori.trackerStatus, "Offline");
  EXPECT_EQ(bori.letter, "B");
  const auto& nameless = card->rows()[2];
  EXPECT_EQ(nameless.title, "");
  EXPECT_EQ(nameless.letter, "?");
  EXPECT_EQ(nameless.activity, "dot");
  EXPECT_EQ(nameless.trackerStatus, "");
  EXPECT_TRUE(nameless.redRing);  // no position, zones exist: outside

  // The ring is drawn: red round Mici's letter, none round Bori's.
  std::vector<Gtk::Widget*> avatars;
  findWidget<Gtk::Widget>(card, [&](Gtk::Widget& w) {
    if (w.get_name() == "KittenTrackingAvatar") avatars.push_back(&w);
    return false;
  });
  ASSERT_EQ(avatars.size(), 3u);
  EXPECT_EQ(testsupport::drawnPixel(*avatars[0], 24, 1), (std::array<int, 3>{211, 47, 47}));
  EXPECT_NE(testsupport::drawnPixel(*avatars[1], 24, 1), (std::array<int, 3>{211, 47, 47}));
  shots("pet_tracking_card_compact");

  // The classic layout alone (no pet-health card under it) keeps the corners and drops the vitals.
  classic(true);
  ASSERT_TRUE(pumpUntilDone([&] { return card->rows().size() == 3 && card->rows()[0].vitals.empty(); }));
  EXPECT_FALSE(card->classic());
}

// The tracker's periodic refresh sets its state three times (busy, open, the answer); the rows
// are made anew only when what they show changed.
TEST_F(HomePetTrackingCardGuiTest, ARefreshKeepsTheRowsWidgetsUnlessAPetChanged) {
  auto* card = compactCardShown();
  ASSERT_NE(card, nullptr);
  ASSERT_TRUE(pumpUntilDone([&] { return container_.read(kittenDailyWalkProvider).hasFetched; }));
  ASSERT_TRUE(testsupport::pumpUntilIdle());
  auto firstRow = [&] {
    return findWidget<Gtk::Widget>(card, [](Gtk::Widget& w) { return w.get_name() == "KittenPetRow"; });
  };
  auto refreshed = [&] {
    auto task = platform::state::notifierOf(container_, kittenTrackingProvider).refresh();
    EXPECT_TRUE(pumpUntilDone([&] { return task.isDone(); }));
    EXPECT_TRUE(testsupport::pumpUntilIdle());
  };
  // Marked, not compared by address: a row made anew may take the old one's.
  auto marked = [&] {
    auto* row = firstRow();
    return row && row->get_style_context()->has_class("row-seen-before");
  };
  ASSERT_NE(firstRow(), nullptr);
  firstRow()->get_style_context()->add_class("row-seen-before");
  refreshed();
  EXPECT_TRUE(marked());
  EXPECT_EQ(card->rows()[0].title, "Mici - 12%");

  // Mici's battery moved: her row shows it.
  json mici{{"id", "p1"}, {"trackerId", "t1"}, {"name", "Mici"}, {"batteryPercent", 50}, {"activityState", "sleeping"}};
  server_->call("POST", "/api/dev/tractive", {{"email", "demo1@example.com"}, {"pets", {mici}}});
  refreshed();
  ASSERT_EQ(card->rows().size(), 1u);
  EXPECT_EQ(card->rows()[0].title, "Mici - 50%");
  ASSERT_NE(firstRow(), nullptr);
  EXPECT_FALSE(marked());
}

TEST_F(HomePetTrackingCardGuiTest, TheFixAgeRedrawsEveryThirtySeconds) {
  platform::ScopedFakeClock clock;
  layout(AppLayoutPreference::mobile);
  seed(false);  // Mici's fix is five minutes old now
  clock.setWallNow(std::chrono::system_clock::now());
  signIn("demo1@example.com");
  auto& home = showHome();
  auto* card = cardWithRows(home, 3);
  ASSERT_NE(card, nullptr);
  // The walks arrive 2 s after the home was made (the rows are built again then); after that
  // only each zone line's own 30 s tick, counted from when it showed, brings the new age.
  clock.advance(std::chrono::seconds(3));
  ASSERT_TRUE(pumpUntilDone([&] { return container_.read(kittenDailyWalkProvider).hasFetched; }));
  ASSERT_TRUE(testsupport::pumpUntilIdle());
  // The tick starts when the line is mapped, which a loaded machine may bring a frame later.
  ASSERT_TRUE(pumpUntilDone([&] {
    auto* l = findWidget<KittenPetZoneActivityLine>(card, [](KittenPetZoneActivityLine& l) { return l.get_mapped(); });
    return l && l->ticking();
  }));
  EXPECT_EQ(card->rows()[0].zoneLine, "Outside zones · Sleeping · pin 5 min old");
  clock.advance(std::chrono::seconds(27));
  ASSERT_TRUE(testsupport::pumpUntilIdle());
  clock.advance(std::chrono::seconds(34));
  ASSERT_TRUE(testsupport::pumpUntilIdle());
  EXPECT_EQ(card->rows()[0].zoneLine, "Outside zones · Sleeping · pin 6 min old");
  auto* line = findWidget<Gtk::Label>(card, [](Gtk::Label& l) { return l.get_name() == "KittenZoneActivityLine"; });
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(std::string(line->get_text()), "Outside zones · Sleeping · pin 6 min old");
}

TEST_F(HomePetTrackingCardGuiTest, TheExpandedAndClassicCardsWithPetHealth) {
  layout(AppLayoutPreference::desktop);
  window_->set_default_size(1280, 900);
  seed(true);
  classic(true);
  signIn("demo1@example.com");
  auto& home = showHome();
  HomeModuleCards* modules = nullptr;
  ASSERT_TRUE(pumpUntilDone([&] {
    modules = find<HomeModuleCards>(home.homeList());
    return modules && modules->cards() == std::vector<HomeModuleCard>{HomeModuleCard::kittenTracking, HomeModuleCard::kittenWeight};
  }));
  auto* card = cardWithRows(home, 3);
  ASSERT_NE(card, nullptr);
  EXPECT_TRUE(card->classic());
  EXPECT_TRUE(card->rows()[0].vitals.empty());
  shots("pet_tracking_card_expanded_classic");
}

TEST_F(HomePetTrackingCardGuiTest, TheServersPetModuleSwitchRemovesAndRestoresThePetCardsAndStatistics) {
  layout(AppLayoutPreference::mobile);
  seed(true);
  classic(true);
  signIn("demo1@example.com");
  auto& home = showHome();
  MobileHomeCards* cards = nullptr;
  auto has = [&](HomeCard c) { return std::find(cards->cards().begin(), cards->cards().end(), c) != cards->cards().end(); };
  auto petCardsAndStats = [&] {
    cards = find<MobileHomeCards>(home.homeList());
    return cards && has(HomeCard::kittenTracking) && has(HomeCard::kittenWeight) && has(HomeCard::stats);
  };
  ASSERT_TRUE(pumpUntilDone(petCardsAndStats));

  moduleSwitch(false);
  ASSERT_TRUE(pumpUntilDone([&] {
    cards = find<MobileHomeCards>(home.homeList());
    return cards && !has(HomeCard::kittenTracking) && !has(HomeCard::kittenWeight) && !has(HomeCard::stats) &&
           !has(HomeCard::statsPlaceholder);
  }));
  const auto off = container_.read(homeModuleSlotsProvider);
  EXPECT_FALSE(off.petTracker || off.petHealth || off.activity);
  EXPECT_TRUE(off.people && off.newGroup);
  EXPECT_EQ(find<KittenTrackingCard>(home.homeList()), nullptr);

  moduleSwitch(true);
  ASSERT_TRUE(pumpUntilDone(petCardsAndStats));
  EXPECT_NE(find<KittenTrackingCard>(home.homeList()), nullptr);

  // The tracker's state was kept for an offline start; signing out takes it away.
  auto& prefs = platform::prefs::Preferences::instance();
  EXPECT_TRUE(prefs.getString(kKittenTrackingCacheKey).has_value());
  platform::state::notifierOf(container_, sessionProvider).setSession(SessionState::signedOut());
  EXPECT_TRUE(pumpUntilDone([&] { return !prefs.getString(kKittenTrackingCacheKey).has_value(); }));
}

// A start while the server is out of reach, with the tracker's state and a pet-health status
// kept from the last run: the start-up steps read both, so the first painted frame already holds
// the pet card and the pet-health card under it.
class HomePetStartGuiTest : public testsupport::HomeGuiFixture {
 protected:
  void TearDown() override {
    HomeGuiFixture::TearDown();
    resetPreloadsForTesting();
    clearKittenTrackingCache();
    VetraneHealthCache::forgetStatusInMemory();
  }
};

TEST_F(HomePetStartGuiTest, ACachedHealthStatusShowsThePetHealthCardInTheFirstFrame) {
  window_->set_default_size(420, 1400);
  {
    VetraneHealthCache cache(std::make_shared<LocalDb>(dir_.path().string()));
    platform::blockOn(cache.writeStatus({true, true}));
    VetraneWeightDiff diff;
    diff.patientId = "v1";
    diff.name = "Mici";
    diff.diffGrams = 12;
    platform::blockOn(cache.writeWeightDiffs({diff}));
  }
  VetraneHealthCache::forgetStatusInMemory();
  KittenTrackingState last;
  last.serverEnabled = last.hasAccess = true;
  last.pets = {TractivePet::fromJson({{"id", "p1"}, {"trackerId", "t1"}, {"name", "Mici"}, {"batteryPercent", 40}})};
  saveKittenTrackingCache(last);
  platform::prefs::Preferences::instance().setBool("kitten_home_classic_layout", true);
  platform::blockOn(bootstrapPrefsAndDesktopWindow(container_));
  layout(AppLayoutPreference::mobile);

  // Signed in from the stored account while the server is out of reach.
  const auto login = server_->login("demo1@example.com");
  container_.read(apiProvider)->configure(login["accessToken"].get<std::string>(), login["refreshToken"].get<std::string>());
  server_->stop();
  platform::state::notifierOf(container_, sessionProvider).setSession(SessionState::degraded(AppUser::fromJson(login["user"])));
  // What the home's first painted frame holds.
  std::optional<std::vector<HomeCard>> firstFrame;
  std::optional<HomeModuleSlots> firstSlots;
  sigc::connection watch;
  const testsupport::OnScopeExit unwatch([&watch] { watch.disconnect(); });
  watch = window_->signal_draw().connect(
      [&](const Cairo::RefPtr<Cairo::Context>&) {
        auto* home = app_ ? dynamic_cast<HomeScreen*>(app_->visiblePage()) : nullptr;
        auto* cards = home ? find<MobileHomeCards>(home->homeList()) : nullptr;
        if (cards && !firstFrame) {
          firstFrame = cards->cards();
          firstSlots = container_.read(homeModuleSlotsProvider);
        }
        return false;
      },
      false);
  // Before the main loop ran once: nothing has been fetched or read from the database yet.
  app_ = Gtk::make_managed<VantrelApp>(container_);
  const auto built = container_.read(homeModuleSlotsProvider);
  EXPECT_TRUE(built.petTracker && built.petHealth);
  window_->add(*app_);
  window_->show_all();
  ASSERT_TRUE(pumpUntilDone([&] { return dynamic_cast<HomeScreen*>(app_->visiblePage()) != nullptr; }));
  auto& home = *dynamic_cast<HomeScreen*>(app_->visiblePage());
  ASSERT_TRUE(pumpUntilDone([&] { return firstFrame.has_value(); }));
  EXPECT_TRUE(firstSlots->petTracker && firstSlots->petHealth);
  const auto& c = *firstFrame;
  const auto pet = std::find(c.begin(), c.end(), HomeCard::kittenTracking);
  ASSERT_NE(pet, c.end());
  ASSERT_NE(pet + 1, c.end());
  EXPECT_EQ(pet[1], HomeCard::kittenWeight);
  auto* card = find<KittenTrackingCard>(home.homeList());
  ASSERT_NE(card, nullptr);
  ASSERT_EQ(card->rows().size(), 1u);
  EXPECT_EQ(card->rows()[0].title, "Mici - 40%");
  EXPECT_TRUE(card->classic());
  testsupport::screenshot(*window_, "pet_cards_first_frame_offline", "home");
}

}  // namespace
