// The pet-health pages under Xvfb against the devserver, reached from the home's weight card:
// the list of the demo cats, a cat's page with its sections, the identification numbers for an
// admin only, a weigh-in through the gram dial, a failed save, the pictures fetched from their
// own host without credentials, and the pages in both themes and languages.
#include <gtest/gtest.h>
#include <gtkmm.h>

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "application/core/common/app_provider_container.h"
#include "application/core/pet_health/vetrane_health_cache.h"
#include "application/core/pet_health/vetrane_kittens_providers.h"
#include "application/core/pets/kitten_home_classic_layout.h"
#include "application/core/session/offline_state.h"
#include "application/core/session/session_state.h"
#include "application/core/transport/socket_service.h"
#include "application/core/shell/app_navigation.h"
#include "application/core/shell/app_theme_mode.h"
#include "application/core/shell/layout_mode.h"
#include "application/l10n/app_localizations.h"
#include "application/screens/home/home_list.h"
#include "application/screens/home/home_screen.h"
#include "application/screens/pet_health/kitten_health_detail_screen.h"
#include "application/screens/pet_health/kitten_health_list_screen.h"
#include "application/screens/pet_health/kitten_information_card.h"
#include "application/screens/pet_health/kitten_vitals_views.h"
#include "application/vantrel_app.h"
#include "application/widgets/kit/app_theme.h"
#include "application/widgets/pet_health/vetrane_weight_gram_dial.h"
#include "application/widgets/pets/kitten_weight_diff_card.h"
#include "application/widgets/shell/modal_layer.h"
#include "application/widgets/shell/app_toast.h"
#include "application/widgets/shell/app_toast_view.h"
#include "application/widgets/pet_health/vetrane_trend_chart.h"
#include "support/gui_helpers.h"
#include "support/widget_snapshot.h"
#include "support/key_events.h"
#include "support/pointer_events.h"
#include "tests/application/screens/home/home_gui_fixture.h"

using namespace vantrel;
using nlohmann::json;
using testsupport::findWidget;
using testsupport::pumpUntilDone;
using testsupport::pumpUntilIdle;

namespace {

// The fixture and its helpers take the pet-health pages from the home's weight card through the
// list to a cat's page, sending real button events and pumping the main loop until each page
// reports its state. What the app shows is checked against the devserver's own log of calls, posts
// and picture requests. Seeding has to come before signing in, and a page is looked up with
// visible() only after it has been opened. The last test stands apart: it builds two trend charts
// in a bare window, without server or session, and compares them with stored pictures.
class PetHealthScreensGuiTest : public testsupport::HomeGuiFixture {
 protected:
  void SetUp() override {
    HomeGuiFixture::SetUp();
    VetraneHealthCache::forgetStatusInMemory();
    window_->set_default_size(420, 1500);
  }
  // SetUp does not seed, since the tests sign in with different accounts; each fixture test calls
  // this with its own address before signIn. The heart rate of 121 lies within its range of 100 to
  // 140, and the 24 breaths within 16 to 30.
  void seed(const std::string& email) {
    server_->call("POST", "/api/dev/tractive",
                  {{"email", email},
                   {"enabled", true},
                   {"access", true},
                   {"pets", json::array({json{{"id", "pet-borak"}, {"trackerId", "TRK-BORAK"}, {"name", "Borak"},
                                              {"supportsVitals", true}, {"heartRateBpm", 121},
                                              {"heartRateStatus", "NORMAL"}, {"respiratoryRateRpm", 24},
                                              {"respiratoryRateStatus", "ELEVATED"}, {"heartRangeLower", 100},
                                              {"heartRangeUpper", 140}, {"respiratoryRangeLower", 16},
                                              {"respiratoryRangeUpper", 30}}})}});
    server_->call("POST", "/api/dev/vetrane/demo", {{"email", email}});
  }
  // The address goes into a query string, so it is escaped: the @ becomes %40. Each call fetches
  // the log afresh, which lets the waits below poll it.
  json devLog(const std::string& email) {
    return server_->call("GET", "/api/dev/vetrane?email=" + Glib::uri_escape_string(email));
  }
  // Waits until the widget is mapped and laid out, because its window and size are not usable
  // earlier. The ASSERTs return from this helper only, so a test notices a missed click through
  // its own next wait.
  void click(Gtk::Widget& w) {
    ASSERT_TRUE(pumpUntilDone([&] { return w.get_mapped() && w.get_allocated_width() > 1; }));
    auto* input = testsupport::inputWindowOf(w.get_window()->gobj(), GTK_WIDGET(w.gobj()));
    ASSERT_NE(input, nullptr);
    testsupport::sendButton(input, GDK_BUTTON_PRESS, 10, 10);
    testsupport::sendButton(input, GDK_BUTTON_RELEASE, 10, 10);
  }
  // The cast gives null while another kind of page is on top, so the waits test the pointer before
  // they ask the page for its state.
  template <class W>
  W* visible() {
    return dynamic_cast<W*>(app_->visiblePage());
  }
  // From the home's weight card to the list, as a user taps.
  KittenHealthListScreen& openListFromHome() {
    // The classic layout is switched on before the home is shown, because the weight card looked
    // for below is reached through it.
    platform::state::notifierOf(container_, kittenHomeClassicLayoutProvider).setEnabled(true);
    auto& home = showHome();
    KittenWeightDiffCard* card = nullptr;
    // The card can be in the tree before it has anything to tap, so finding it is not enough: it
    // must show its chips and have a tap area.
    EXPECT_TRUE(pumpUntilDone([&] {
      card = findWidget<KittenWeightDiffCard>(home.homeList(), [](auto& w) { return w.get_mapped(); });
      return card && card->showing() == KittenWeightDiffCard::Showing::chips && card->tapArea();
    }));
    if (!card || !card->tapArea()) throw std::runtime_error("no weight card on the home");
    click(*card->tapArea());
    EXPECT_TRUE(pumpUntilDone([&] { return visible<KittenHealthListScreen>() != nullptr; }));
    auto* list = visible<KittenHealthListScreen>();
    EXPECT_TRUE(pumpUntilDone([&] { return list->body() == KittenHealthListScreen::Body::cards; }));
    return *list;
  }
  // Blocks until the setting has been taken over, so a page opened after this call is built in the
  // new language.
  void language(bool hungarian) {
    platform::blockOn(platform::state::notifierOf(container_, appLanguageProvider)
                          .setLanguage(hungarian ? AppLanguage::hu : AppLanguage::en));
  }
  void shot(const std::string& name) { testsupport::screenshot(*window_, name, "pet_health"); }
};

// One long walk whose steps build on each other: the dial needs the loaded record, the failed save
// comes after the good one so that exactly one post is logged, and going offline comes last
// because the session stays degraded from then on.
TEST_F(PetHealthScreensGuiTest, FromTheHomeCardToACatsPageAndAWeighInThroughTheDial) {
  layout(AppLayoutPreference::mobile);
  seed("demo1@example.com");
  signIn("demo1@example.com");
  auto& list = openListFromHome();
  // An ASSERT, since cards()[0] is clicked further down and an empty list would make that access
  // invalid.
  ASSERT_EQ(list.cards().size(), 3u);
  // The cards come in one after another and then stand still: opaque, in place, no card or tile
  // ticking on (the photos' glow breathes on its own).
  ASSERT_TRUE(pumpUntilDone([&] { return list.motionSettled(); }));
  for (auto* card : list.cards()) EXPECT_DOUBLE_EQ(card->get_opacity(), 1.0);
  ASSERT_NE(list.tivolanButton(), nullptr);
  EXPECT_TRUE(list.tivolanButton()->get_visible()) << "tracking is on";
  ASSERT_TRUE(pumpUntilIdle());
  shot("health_list_light_en");

  click(*list.cards()[0]);
  ASSERT_TRUE(pumpUntilDone([&] { return visible<KittenHealthDetailScreen>() != nullptr; }));
  auto* detail = visible<KittenHealthDetailScreen>();
  ASSERT_TRUE(pumpUntilDone([&] { return detail->body() == KittenHealthDetailScreen::Body::record; }));
  EXPECT_EQ(detail->title(), "Borak");
  EXPECT_EQ(detail->sectionTitles(),
            (std::vector<std::string>{"Weight history", "Resting vitals", "Vaccinations", "Blood tests", "Daily activity",
                                      "Events", "Notes", "Weight vs Activity Comparison", "Past health reports"}));
  EXPECT_FALSE(detail->offlineBannerShown());

  // An admin: the numbers come once after the first frame and show on request.
  auto* info = detail->informationCard();
  ASSERT_NE(info, nullptr);
  // Both flags are needed: the numbers must have arrived and no request may still be running
  // before the rows and pills are checked.
  ASSERT_TRUE(pumpUntilDone([&] { return info->sensitiveLoaded() && !info->sensitiveLoading(); }));
  // Loaded does not mean shown: the row keeps its five dots and the "Show" label until its own
  // pill is pressed.
  EXPECT_EQ(info->microchipRow(), (std::pair<std::string, std::string>{".....", "Show"}));
  EXPECT_EQ(info->passportRow(), (std::pair<std::string, std::string>{".....", "Show"}));
  ASSERT_NE(info->microchipPill(), nullptr);
  click(*info->microchipPill());
  ASSERT_TRUE(pumpUntilDone([&] { return info->microchipRow().second == "Hide"; }));
  EXPECT_EQ(info->microchipRow().first, "900215000123456");
  EXPECT_EQ(info->passportRow().first, ".....") << "each row reveals alone";
  ASSERT_NE(info->passportPill(), nullptr);
  click(*info->passportPill());
  ASSERT_TRUE(pumpUntilDone([&] { return info->passportRow().second == "Hide"; }));
  EXPECT_EQ(info->passportRow().first, "HU-0123456");
  // Two rows were revealed with a single request, so a reveal uses the numbers already loaded and
  // does not ask the server again.
  EXPECT_EQ(devLog("demo1@example.com")["sensitiveCalls"], 1);
  // The section may exist before its charts do, so the picture waits for both of them.
  ASSERT_TRUE(pumpUntilDone([&] { return detail->vitalsSection() && detail->vitalsSection()->chartCount() == 2; }));
  shot("health_detail_light_en");

  // The dial starts at the newest weight; three steps down the wheel and Save post that weight.
  const auto& record = *container_.read(vetraneKittenDetailProvider("vk-borak")).valueOrNull();
  // The weights are put in date order first, so back() is the latest weighing whatever order the
  // record holds them in. This and the count below are copied out now, because the save reloads
  // the record.
  const int newest = vetraneWeightsByDate(record.weightRecords).back().weightGrams;
  const auto before = record.weightRecords.size();
  click(detail->addWeightButton());
  VetraneWeightGramDial* dial = nullptr;
  ASSERT_TRUE(pumpUntilDone([&] {
    dial = findWidget<VetraneWeightGramDial>(window_.get(), [](auto& w) { return w.get_mapped(); });
    return dial != nullptr;
  }));
  EXPECT_EQ(dial->selectedGrams(), newest);
  // Key presses go to the window's focused widget, so the wheel must have the focus first. Each
  // Down adds one gram: from 4200, three presses give 4203.
  dial->wheel().grab_focus();
  for (int i = 0; i < 3; ++i) testsupport::pressKey(*window_, GDK_KEY_Down);
  ASSERT_TRUE(pumpUntilDone([&] { return dial->selectedGrams() == newest + 3; }));
  shot("gram_dial_light_en");
  // The dialog's primary action, found by its label.
  auto* saveLabel = findWidget<Gtk::Label>(window_.get(), [](Gtk::Label& l) { return l.get_mapped() && l.get_text() == "Save"; });
  // The label only helps to find the button: the loop climbs from it to the nearest enclosing
  // Gtk::Button and ends in null if there is none, which the second ASSERT catches.
  ASSERT_NE(saveLabel, nullptr);
  Gtk::Widget* save = saveLabel;
  while (save && !dynamic_cast<Gtk::Button*>(save)) save = save->get_parent();
  ASSERT_NE(save, nullptr);
  click(*save);
  ASSERT_TRUE(pumpUntilDone([&] { return devLog("demo1@example.com")["weightPosts"].size() == 1; }));
  // The whole JSON object is compared, so an additional field in the posted body would fail here
  // too.
  EXPECT_EQ(devLog("demo1@example.com")["weightPosts"][0], (json{{"weightGrams", newest + 3}}));
  // The post reaching the server is not the end of the save. The app must also have fetched the
  // record again, with one weight more than before, and be showing it.
  ASSERT_TRUE(pumpUntilDone([&] {
    const auto* k = container_.read(vetraneKittenDetailProvider("vk-borak")).valueOrNull();
    return k && k->weightRecords.size() == before + 1 && detail->body() == KittenHealthDetailScreen::Body::record;
  }));
  // The card outlives the reload: the numbers stay revealed.
  EXPECT_EQ(detail->informationCard(), info);
  EXPECT_EQ(info->microchipRow(), (std::pair<std::string, std::string>{"900215000123456", "Hide"}));

  // A failed save says so and adds nothing.
  server_->call("POST", "/api/dev/vetrane", {{"email", "demo1@example.com"}, {"fail", {{"weights", true}}}});
  platform::blockOn(detail->saveWeight(4000));
  // The toast may not be up yet when saveWeight returns, so current() is checked for null on each
  // turn before its text is searched.
  EXPECT_TRUE(pumpUntilDone([] {
    return AppToast::current() && AppToast::current()->text().find("The weight was not saved") != std::string::npos;
  }));
  // Taken down at once so that it does not appear in the offline picture below.
  AppToast::hide();

  // Offline: the banner stands first and a reload comes from the cache.
  const auto me = *container_.read(sessionProvider).me;
  container_.read(socketProvider)->disconnect();
  platform::state::notifierOf(container_, sessionProvider).setSession(SessionState::degraded(me));
  // If the banner stays away, the four streamed flags tell which of its conditions did not change.
  ASSERT_TRUE(pumpUntilDone([&] { return detail->offlineBannerShown(); }))
      << container_.read(vetraneShowHealthProvider) << container_.read(isOfflineProvider)
      << container_.read(vetraneHealthShowingCachedProvider) << container_.read(sessionProvider).offline;
  container_.invalidate(vetraneKittenDetailProvider("vk-borak"));
  ASSERT_TRUE(pumpUntilDone([&] { return detail->body() == KittenHealthDetailScreen::Body::record; }));
  EXPECT_TRUE(detail->offlineBannerShown());
  EXPECT_EQ(detail->title(), "Borak");
  shot("health_detail_offline_light_en");

  // The pictures came from the picture host, and never with a bearer.
  const auto pictures = server_->call("GET", "/api/dev/vetrane/pictures");
  // Without this check the loop below would pass on an empty list and prove nothing about the
  // pictures.
  ASSERT_FALSE(pictures["requests"].empty());
  for (const auto& r : pictures["requests"]) EXPECT_FALSE(r["authorization"].get<bool>()) << r.dump();
}

TEST_F(PetHealthScreensGuiTest, ANonAdminNeverAsksForTheNumbers) {
  layout(AppLayoutPreference::mobile);
  seed("demo2@example.com");
  signIn("demo2@example.com");
  auto& list = openListFromHome();
  click(*list.cards()[0]);
  ASSERT_TRUE(pumpUntilDone([&] {
    auto* d = visible<KittenHealthDetailScreen>();
    return d && d->body() == KittenHealthDetailScreen::Body::record;
  }));
  auto* info = visible<KittenHealthDetailScreen>()->informationCard();
  EXPECT_FALSE(info->canViewSensitive());
  EXPECT_EQ(info->microchipPill(), nullptr);
  // The admin's numbers are requested after the first frame, so the count is read only when the
  // app is idle and a late request would have shown up.
  ASSERT_TRUE(pumpUntilIdle());
  EXPECT_EQ(devLog("demo2@example.com")["sensitiveCalls"], 0);
  // The server refuses a forged request as well.
  EXPECT_THROW(server_->call("GET", "/api/vetrane/kittens/vk-borak/sensitive", nullptr, token_), std::exception);
  EXPECT_EQ(devLog("demo2@example.com")["sensitiveCalls"], 1);
}

TEST_F(PetHealthScreensGuiTest, ThePagesInBothThemesAndLanguages) {
  layout(AppLayoutPreference::mobile);
  seed("demo1@example.com");
  signIn("demo1@example.com");
  openListFromHome();
  for (const bool dark : {false, true}) {
    for (const bool hungarian : {false, true}) {
      // Light English is already pictured by the first test, which leaves light Hungarian, dark
      // English and dark Hungarian.
      if (!dark && !hungarian) continue;
      const std::string suffix = std::string(dark ? "dark" : "light") + (hungarian ? "_hu" : "_en");
      // Through the setting, as the app applies it (a theme applied directly is put back by the
      // app at its next look at the setting).
      platform::state::notifierOf(container_, appThemeModeProvider).setMode(dark ? AppThemeMode::dark : AppThemeMode::light);
      language(hungarian);
      // Going back to the home first means that the list is created again under the new theme and
      // language.
      popToHome(appNavigator());
      pushAppPage(appNavigator(), AppPage{"KittenHealthListScreen", ""}).detach();
      // Waiting for the motion to settle keeps half-faded cards out of the picture.
      ASSERT_TRUE(pumpUntilDone([&] {
        auto* l = visible<KittenHealthListScreen>();
        return l && l->body() == KittenHealthListScreen::Body::cards && l->motionSettled();
      }));
      ASSERT_TRUE(pumpUntilIdle());
      shot("health_list_" + suffix);
      pushAppPage(appNavigator(), AppPage{"KittenHealthDetailScreen", "vk-borak"}).detach();
      ASSERT_TRUE(pumpUntilDone([&] {
        auto* d = visible<KittenHealthDetailScreen>();
        return d && d->body() == KittenHealthDetailScreen::Body::record;
      }));
      // The first section title stands for the translation of the page: "Weight history" in
      // English.
      if (hungarian) {
        EXPECT_EQ(visible<KittenHealthDetailScreen>()->sectionTitles().front(), "Súlyelőzmények");
      }
      ASSERT_TRUE(pumpUntilIdle());
      shot("health_detail_" + suffix);
    }
  }
  // Light and English are set again, so the settings end as the other tests expect them.
  platform::state::notifierOf(container_, appThemeModeProvider).setMode(AppThemeMode::light);
  language(false);
}

// The trend chart's look, against committed pictures: a year of weekly weights with the adult
// band in the area form, and a week of heart rates with the safe zone in the bar form with the
// tooltip of a touched bar.
TEST(VetraneTrendChartLook, MatchesItsReferencePictures) {
  // No fixture has started GTK here, so the test does it. gtk_init_check reports a missing display
  // by returning false, where gtk_init would end the process.
  ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "no display";
  // With no Gtk::Main or Gtk::Application object created, gtkmm's wrapper types have to be
  // registered by hand before a C++ widget is made.
  Gtk::Main::init_gtkmm_internals();
  AppTheme::light(false).apply();
  // Points sit at noon so that steps of 24 hours keep their date when the clock changes. Where it
  // goes forward on 30 March, the steps from 27 March noon land at 13:00 from that day on, still
  // one point a day.
  auto day = [](int y, int m, int d) {
    return vetraneLocalMidnight(std::chrono::year{y} / m / d) + std::chrono::hours(12);
  };
  VetraneTrendChartConfig weights;
  // A fixed formula gives the same curve on each run, which the picture comparison needs. Week 0
  // is 3450 g, below the band that starts at 3600; week 52 is 3450 + 700 - 30, rounded to 4120 g,
  // inside it.
  for (int w = 0; w < 53; ++w) {
    const double g = 3450 + 700 * std::sqrt(w / 52.0) + 30 * std::sin(w * 1.3);
    weights.inputs.points.push_back({day(2025, 1, 6) + std::chrono::hours(24 * 7 * w), std::round(g),
                                     std::to_string(static_cast<int>(std::round(g))) + " g", "", std::nullopt});
  }
  weights.inputs.baselineLower = 3600;
  weights.inputs.baselineUpper = 4500;
  weights.inputs.axisUnit = VetraneTrendAxisUnit::grams;
  weights.axisTitle = "Weight (kg)";
  weights.headerMarkup = {"<b>Growth velocity: 2.1 g/day</b>"};
  weights.dataButtonLabel = "Weight history";
  weights.areaLabel = "Area chart";
  weights.barLabel = "Bar chart";
  weights.accentColor = 0xFFF38FB6;

  // The rates come out as 118, 125, 121, 128, 124, 120 and 127, all inside the safe zone of 100 to
  // 140. The fourth, which is pressed later, is the tallest bar.
  VetraneTrendChartConfig heart;
  // A week across the spring clock change (27 March to 2 April).
  for (int d = 0; d < 7; ++d)
    heart.inputs.points.push_back({day(2025, 3, 27) + std::chrono::hours(24 * d), 118.0 + (d * 7) % 11,
                                   std::to_string(118 + (d * 7) % 11) + " bpm", "", "calm day"});
  heart.inputs.safeZoneLower = 100;
  heart.inputs.safeZoneUpper = 140;
  heart.axisTitle = "Heart rate";
  heart.dataButtonLabel = "Show activity data";
  heart.areaLabel = "Area chart";
  heart.barLabel = "Bar chart";
  heart.accentColor = 0xFF6FB1F0;

  Gtk::Window window;
  window.set_default_size(380, 600);
  Gtk::Box column(Gtk::ORIENTATION_VERTICAL, 12);
  column.get_style_context()->add_class("app-page");
  auto* a = Gtk::make_managed<VetraneTrendChart>(weights);
  auto* b = Gtk::make_managed<VetraneTrendChart>(heart);
  column.pack_start(*a, Gtk::PACK_SHRINK);
  column.pack_start(*b, Gtk::PACK_SHRINK);
  window.add(column);
  window.show_all();
  // The charts must be realized and painted before their input windows can be asked for and
  // clicked.
  ASSERT_TRUE(testsupport::pumpUntilPainted(window));
  // The bar chip switches the form.
  {
    auto* chip = testsupport::inputWindowOf(b->barChip().get_window()->gobj(), GTK_WIDGET(b->barChip().gobj()));
    ASSERT_NE(chip, nullptr);
    testsupport::sendButton(chip, GDK_BUTTON_PRESS, 8, 8);
    testsupport::sendButton(chip, GDK_BUTTON_RELEASE, 8, 8);
    ASSERT_TRUE(pumpUntilDone([&] { return !b->areaMode(); }));
  }
  ASSERT_TRUE(testsupport::pumpUntilPainted(window));
  // A press on the fourth bar touches it: the bar turns solid and its tooltip shows.
  const auto& spec = b->canvas().spec();
  // Computed from the canvas size after the switch to bars has been painted, so the press lands
  // where the bar is drawn. Index 3 is the fourth bar, and 4 pixels above the bottom of the plot
  // is low enough to hit it whatever its height.
  const auto g = ChartGeometry::of(b->canvas().get_allocated_width(), b->canvas().get_allocated_height());
  const double x = g.xOf(spec, 3), y = g.top + g.height - 4;
  auto* input = testsupport::inputWindowOf(b->canvas().get_window()->gobj(), GTK_WIDGET(b->canvas().gobj()));
  ASSERT_NE(input, nullptr);
  // The button stays down until both pictures are compared, because the release clears the touch
  // and with it the tooltip.
  testsupport::sendButton(input, GDK_BUTTON_PRESS, x, y);
  ASSERT_TRUE(pumpUntilDone([&] { return b->canvas().spec().touched == 3; }));
  // At the same x but only 2 pixels from the top of the canvas nothing is hit: being in the bar's
  // column is not enough.
  EXPECT_EQ(chartHitTest(spec, b->canvas().get_allocated_width(), b->canvas().get_allocated_height(), x, 2), std::nullopt);
  // The touched state is set before it is drawn, so another paint is awaited for the solid bar and
  // tooltip to be in the picture.
  ASSERT_TRUE(testsupport::pumpUntilPainted(window));
  constexpr const char* kReferences = "tests/application/screens/pet_health/reference";
  // The first chart was never clicked and is compared in its area form, the second in its bar form
  // with the fourth bar held.
  EXPECT_TRUE(testsupport::looksLikeReference(a->canvas(), kReferences, "pet_health", "trend_chart_weights_area"));
  EXPECT_TRUE(testsupport::looksLikeReference(b->canvas(), kReferences, "pet_health", "trend_chart_heart_bars"));
  testsupport::sendButton(input, GDK_BUTTON_RELEASE, x, y);
  ASSERT_TRUE(pumpUntilDone([&] { return !b->canvas().spec().touched; }));
  // Without a data screen the data button unfolds the values, newest first; the area chip
  // brings the first form back.
  b->dataButton().clicked();
  EXPECT_TRUE(b->expanded());
  b->areaChip().clicked();
  EXPECT_TRUE(b->areaMode());
}

}  // namespace
