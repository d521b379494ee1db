// A blood test's page under Xvfb against the devserver, reached from the cat's page by a click:
// the summary, the sections in the lab's order with the flagged rows, the assistant's reading,
// and offline the copy the cat's page cached beforehand (no reading asked); in both themes and
// languages.
#include <gtest/gtest.h>
#include <gtkmm.h>

#include <nlohmann/json.hpp>

#include "application/core/common/app_provider_container.h"
#include "application/core/pet_health/vetrane_health_cache.h"
#include "application/core/pet_health/vetrane_kittens_providers.h"
#include "application/core/session/offline_state.h"
#include "application/core/session/session_state.h"
#include "application/core/shell/app_navigation.h"
#include "application/core/shell/layout_mode.h"
#include "application/core/transport/socket_service.h"
#include "application/l10n/app_localizations.h"
#include "application/screens/pet_health/kitten_blood_test_screen.h"
#include "application/screens/pet_health/kitten_health_detail_screen.h"
#include "application/vantrel_app.h"
#include "application/widgets/kit/app_theme.h"
#include "support/gui_helpers.h"
#include "support/pointer_events.h"
#include "support/widget_snapshot.h"
#include "tests/application/screens/home/home_gui_fixture.h"

using namespace vantrel;
using nlohmann::json;
using testsupport::findWidget;
using testsupport::pumpUntilDone;
using testsupport::pumpUntilIdle;

namespace {

// The fixture seeds the devserver, signs in and shows the home before each test body runs. Both
// tests then go through openFirstTestOf, which pushes the cat's page, clicks its first blood test
// row and hands back the page once its body and its reading have stopped loading. Later visits
// start with popToHome, and a page reference from an earlier visit is not used after that. The
// tests judge the result by the page's accessors, by named boxes in the widget tree and by the
// devserver's request log.
class KittenBloodTestScreenGuiTest : public testsupport::HomeGuiFixture {
 protected:
  void SetUp() override {
    HomeGuiFixture::SetUp();
    // This state is static rather than part of the fixture, so it has to be dropped before the
    // sign-in or it could carry over from an earlier test in the same process.
    VetraneHealthCache::forgetStatusInMemory();
    window_->set_default_size(420, 1400);
    layout(AppLayoutPreference::mobile);
    // Both seeds are posted before signIn, so the account already has its pet and demo records
    // when the app first loads.
    server_->call("POST", "/api/dev/tractive",
                  {{"email", "demo1@example.com"},
                   {"enabled", true},
                   {"access", true},
                   {"pets", json::array({json{{"id", "pet-borak"}, {"trackerId", "TRK-BORAK"}, {"name", "Borak"}}})}});
    server_->call("POST", "/api/dev/vetrane/demo", {{"email", "demo1@example.com"}});
    signIn("demo1@example.com");
    showHome();
  }
  template <class W>
  W* visible() {
    return dynamic_cast<W*>(app_->visiblePage());
  }
  // A widget has no input window before it is realized and a width of 1 before it is laid out,
  // hence the wait for both. A failed ASSERT leaves only this helper; the caller runs on.
  void clickWidget(Gtk::Widget& w) {
    ASSERT_TRUE(pumpUntilDone([&] { return w.get_mapped() && w.get_allocated_width() > 1; }));
    auto* input = testsupport::inputWindowOf(w.get_window()->gobj(), GTK_WIDGET(w.gobj()));
    ASSERT_NE(input, nullptr);
    testsupport::sendButton(input, GDK_BUTTON_PRESS, 10, 10);
    testsupport::sendButton(input, GDK_BUTTON_RELEASE, 10, 10);
  }
  // The cat's page, then a click on its first blood test's row.
  KittenBloodTestScreen& openFirstTestOf(const std::string& kittenId) {
    pushAppPage(appNavigator(), AppPage{"KittenHealthDetailScreen", kittenId}).detach();
    KittenHealthDetailScreen* detail = nullptr;
    EXPECT_TRUE(pumpUntilDone([&] {
      detail = visible<KittenHealthDetailScreen>();
      return detail && detail->body() == KittenHealthDetailScreen::Body::record;
    }));
    if (!detail) throw std::runtime_error("no detail page");
    Gtk::Widget* row = nullptr;
    EXPECT_TRUE(pumpUntilDone([&] {
      row = findWidget<Gtk::Button>(detail, [](Gtk::Button& b) { return b.get_name() == "BloodTestRow" && b.get_mapped(); });
      return row != nullptr;
    }));
    if (!row) throw std::runtime_error("no blood test row");
    clickWidget(*row);
    KittenBloodTestScreen* blood = nullptr;
    // A failed body also ends this wait, so callers check body() before they read the detail.
    EXPECT_TRUE(pumpUntilDone([&] {
      blood = visible<KittenBloodTestScreen>();
      return blood && blood->body() != KittenBloodTestScreen::Body::loading &&
             blood->reading() != KittenBloodTestScreen::Reading::loading;
    }));
    if (!blood) throw std::runtime_error("no blood test page");
    return *blood;
  }
  // The predicate returns false even on a match, which keeps the search going through the whole
  // tree while n counts. Names must match exactly: "BloodResult" does not count the
  // "BloodResultAbnormal" boxes.
  int rowsNamed(Gtk::Widget& root, const char* name) {
    int n = 0;
    findWidget<Gtk::Box>(&root, [&](Gtk::Box& b) {
      if (b.get_name() == name) ++n;
      return false;
    });
    return n;
  }
  void language(bool hungarian) {
    platform::blockOn(platform::state::notifierOf(container_, appLanguageProvider)
                          .setLanguage(hungarian ? AppLanguage::hu : AppLanguage::en));
  }
  void shot(const std::string& name) { testsupport::screenshot(*window_, name, "pet_health"); }
};

TEST_F(KittenBloodTestScreenGuiTest, FromTheCatsPageToItsBloodTestWithFlagsAndTheReading) {
  auto& blood = openFirstTestOf("vk-borak");
  // An ASSERT, because the next check dereferences detail(), which needs a loaded test.
  ASSERT_EQ(blood.body(), KittenBloodTestScreen::Body::detail) << blood.bodyText();
  EXPECT_EQ(blood.detail()->id, "borak-b1");
  EXPECT_EQ(blood.sectionTitles(), (std::vector<std::string>{"Hematology", "Chemistry", "Endocrinology"}));
  EXPECT_EQ(rowsNamed(blood, "BloodResultAbnormal"), 2) << "creatinine and urea";
  // These are the unflagged rows alone; with the 2 flagged ones the page shows 11 results.
  EXPECT_EQ(rowsNamed(blood, "BloodResult"), 9);
  EXPECT_EQ(blood.reading(), KittenBloodTestScreen::Reading::text);
  ASSERT_TRUE(pumpUntilIdle());
  shot("blood_test_light_en");

  // Light English is pictured above and dark English below, so the loop covers Hungarian in both
  // themes. Theme and language are set before the page is opened anew, so it is built with them.
  for (const bool dark : {false, true}) {
    (dark ? AppTheme::dark() : AppTheme::light(false)).apply();
    language(true);
    popToHome(appNavigator());
    auto& hu = openFirstTestOf("vk-borak");
    EXPECT_EQ(hu.sectionTitles().front(), "Hematológia");
    ASSERT_TRUE(pumpUntilIdle());
    shot(std::string("blood_test_") + (dark ? "dark" : "light") + "_hu");
  }
  AppTheme::dark().apply();
  // The loop ends in Hungarian, so English has to be set again before this last visit.
  language(false);
  popToHome(appNavigator());
  auto& darkEn = openFirstTestOf("vk-borak");
  ASSERT_TRUE(pumpUntilIdle());
  shot("blood_test_dark_en");
  (void)darkEn;
  AppTheme::light(false).apply();
}

TEST_F(KittenBloodTestScreenGuiTest, APendingReadingAndOfflineTheCachedCopyWithoutAskingAgain) {
  auto& mimi = openFirstTestOf("vk-mimi");
  ASSERT_EQ(mimi.body(), KittenBloodTestScreen::Body::detail);
  EXPECT_EQ(mimi.reading(), KittenBloodTestScreen::Reading::pending);
  EXPECT_EQ(rowsNamed(mimi, "BloodResultAbnormal"), 2) << "T4 high and glucose low";

  // Counts the logged requests whose path contains "/interpretation"; an entry without a path is
  // read as an empty string and not counted.
  const auto interpretations = [&] {
    int n = 0;
    const auto log = server_->call("GET", "/api/dev/requests");
    for (const auto& r : log["requests"])
      if (r.value("path", "").find("/interpretation") != std::string::npos) ++n;
    return n;
  };
  // Taken after the online visit has settled, so any reading requested offline would raise the
  // later count above it.
  const int asked = interpretations();
  // The user is copied out before setSession replaces the session it is read from.
  const auto me = *container_.read(sessionProvider).me;
  container_.read(socketProvider)->disconnect();
  platform::state::notifierOf(container_, sessionProvider).setSession(SessionState::degraded(me));
  // The page may only be reopened once the app itself reports offline; earlier, the visit could
  // still be answered by the server.
  ASSERT_TRUE(pumpUntilDone([&] { return container_.read(isOfflineProvider); }));
  popToHome(appNavigator());
  auto& offline = openFirstTestOf("vk-mimi");
  ASSERT_EQ(offline.body(), KittenBloodTestScreen::Body::detail) << offline.bodyText();
  // The cached copy keeps no categories: one section, and no reading on a first visit.
  EXPECT_EQ(offline.sectionTitles(), std::vector<std::string>{"Other"});
  EXPECT_EQ(offline.reading(), KittenBloodTestScreen::Reading::unavailable);
  EXPECT_EQ(interpretations(), asked);

  // A test never cached: the error and a Retry that asks again.
  pushAppPage(appNavigator(), AppPage{"KittenBloodTestScreen",
                                      KittenBloodTestInputs{"vk-mimi", "Mimi", {}, {}, {}, "nope"}.toArg()})
      .detach();
  KittenBloodTestScreen* missing = nullptr;
  ASSERT_TRUE(pumpUntilDone([&] {
    missing = visible<KittenBloodTestScreen>();
    return missing && missing->body() == KittenBloodTestScreen::Body::failed;
  }));
  EXPECT_EQ(missing->bodyText(), "No cached blood test");
  ASSERT_NE(missing->retryButton(), nullptr);
  clickWidget(*missing->retryButton());
  ASSERT_TRUE(pumpUntilDone([&] { return missing->body() == KittenBloodTestScreen::Body::failed; }));
}

}  // namespace
