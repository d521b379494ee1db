// The server statistics page under Xvfb against the devserver, reached by a click on the settings
// home's "Server" row: the service and assistant cards from the two polls, the seven-day token
// bars, the server's odd answers (down, a capitalised database, no balance, no days), a poll that
// fails before its first answer and a pull that starts it again, the offline card, and the grid's
// two or three columns. Pictures in test-artifacts/admin/, light and dark, English and Hungarian.
#include <gtest/gtest.h>
#include <gtkmm.h>

#include "application/core/network/network_reachability.h"
#include "application/core/session/offline_state.h"
#include "application/core/shell/app_theme_mode.h"
#include "application/core/transport/socket_service.h"
#include "application/l10n/app_localizations.h"
#include "application/screens/admin/stats_screen.h"
#include "application/screens/settings/home/settings_screen.h"
#include "application/widgets/charts/chart_canvas.h"
#include "support/gui_helpers.h"
#include "support/modal_queries.h"
#include "support/pointer_events.h"
#include "support/widget_snapshot.h"
#include "tests/application/screens/home/home_gui_fixture.h"

using namespace vantrel;
using nlohmann::json;
using testsupport::pumpUntilDone;

namespace {

// Fixture for the page tests. The window, the page and the polls are real; what the server answers
// is steered through its /api/dev calls. Every server override, theme or language a test here sets
// is put back in TearDown, so a test that needs another one sets it itself.
class StatsScreenGuiTest : public testsupport::HomeGuiFixture {
 protected:
  // The base SetUp has to run first, since the layout, the window and the server calls below rely
  // on it. A window 420 wide keeps the card grids under the 560 limit, so they start with two
  // columns.
  void SetUp() override {
    HomeGuiFixture::SetUp();
    layout(AppLayoutPreference::mobile);
    window_->set_default_size(420, 860);
    // TearDown resets the statistics too; doing it here as well covers a run that ended before its
    // TearDown.
    server_->call("POST", "/api/dev/stats", {{"reset", true}});
    signIn("demo2@example.com");  // no admin: the page is everyone's
  }
  // All of this comes before the base TearDown, while the server handle and the container can
  // still be used. Setting both failure counts to zero drops a failure that was ordered but not
  // yet used up by a poll.
  void TearDown() override {
    server_->call("POST", "/api/dev/stats", {{"reset", true}});
    server_->call("POST", "/api/dev/state-faults", {{"statusFailures", 0}, {"orlaineFailures", 0}});
    platform::state::notifierOf(container_, appThemeModeProvider).setMode(AppThemeMode::light);
    platform::state::notifierOf(container_, appLanguageProvider).hydrate(AppLanguage::en);
    HomeGuiFixture::TearDown();
  }
  // Settings home, then its "Server" row, clicked.
  StatsScreen* openStats() {
    pushAppPage(appNavigator(), AppPage{"SettingsScreen", {}}).detach();
    SettingsScreen* home = nullptr;
    // EXPECT is used because ASSERT needs a function that returns void. After a timeout the
    // pointer may be null, so the helper returns nullptr and each caller checks for it with
    // ASSERT_NE.
    EXPECT_TRUE(pumpUntilDone([&] {
      home = dynamic_cast<SettingsScreen*>(app_->visiblePage());
      return home && home->get_mapped();
    }));
    if (!home) return nullptr;
    Gtk::Widget* row = nullptr;
    EXPECT_TRUE(pumpUntilDone([&] {
      // The row is looked up again on each turn. GTK gives a widget that is not laid out yet a 1
      // by 1 allocation, and a real click needs the row's final place, hence the width check.
      row = home->row("StatsScreen");
      return row && row->get_mapped() && row->get_allocated_width() > 1;
    }));
    if (!row) return nullptr;
    testsupport::clickWidget(row->gobj());
    StatsScreen* page = nullptr;
    EXPECT_TRUE(pumpUntilDone([&] {
      page = dynamic_cast<StatsScreen*>(app_->visiblePage());
      return page && page->get_mapped();
    }));
    return page;
  }
  // value / title / note of each card of a grid.
  static std::vector<std::string> cardTexts(const ServerStatsGrid& grid) {
    std::vector<std::string> out;
    for (auto* cell : grid.cells()) {
      std::string line;
      // The predicate returns false for each label, so the search never stops early and visits the
      // whole cell. The texts are gathered as a side effect, in the order visited, for example
      // "Online | Status | API + WebSocket".
      testsupport::findWidget<Gtk::Label>(cell, [&](Gtk::Label& l) {
        line += (line.empty() ? "" : " | ") + l.get_text();
        return false;
      });
      out.push_back(line);
    }
    return out;
  }
  // Compares the whole joined line, so value, title and note must all match and come from the same
  // card.
  static bool hasCard(const ServerStatsGrid& grid, const std::string& text) {
    for (const auto& t : cardTexts(grid))
      if (t == text) return true;
    return false;
  }
  void picture(const std::string& name) { testsupport::screenshot(*window_, name, "admin"); }
};

}  // namespace

// Pure model checks without a window. The unit is chosen before rounding: 999999 is still below a
// million, so it is shown in thousands as 999.999, which one decimal rounds to "1000.0k". Millions
// carry two decimals, so 1234567 gives "1.23M".
TEST(ServerStatsModelTest, CompactCountsColumnsAndBars) {
  const std::pair<double, const char*> counts[] = {
      {0, "0"}, {999, "999"}, {1000, "1.0k"}, {1500, "1.5k"}, {999999, "1000.0k"}, {1000000, "1.00M"}, {1234567, "1.23M"}};
  for (const auto& [n, text] : counts) EXPECT_EQ(compactTokenCount(n), text) << n;
  // A width of exactly 560 still belongs to two columns; the third starts one pixel later.
  EXPECT_EQ(serverStatsGridColumns(560), 2);
  EXPECT_EQ(serverStatsGridColumns(561), 3);
  EXPECT_EQ(burnBarHeights(std::vector<ServerStatsBurnDay>(7)), std::vector<double>(7, 4)) << "seven empty days";
  // The heights fit a base of 4 plus 80 times the day's share of the largest day: 0 gives 4, 500
  // of 1000 gives 4 + 40 = 44, and 1000 gives 84. A week without tokens has no largest day to
  // divide by and stays at the base.
  EXPECT_EQ(burnBarHeights({{"", 0}, {"", 500}, {"", 1000}}), (std::vector<double>{4, 44, 84}));
  const json stats = {{"tokens", {{"last7Days", json::array({{{"day", "2026-12-13"}, {"totalTokens", 5}},
                                                              {{"day", "12-13"}},
                                                              {{"day", 7}, {"totalTokens", "many"}},
                                                              "not a day"})}}}};
  const auto days = assistantBurnDays(stats);
  // Four entries in, four days out: even the entry that is a bare string keeps its place, so the
  // bars stay aligned with the days sent. Only a last7Days that is no array, or statistics that
  // are no object, give an empty list.
  ASSERT_EQ(days.size(), 4u);
  // The label fits the day text without its first five characters: "2026-12-13" leaves "12-13",
  // while "12-13" itself has nothing left and gives an empty label.
  EXPECT_EQ(days[0].label, "12-13");
  EXPECT_EQ(days[0].tokens, 5);
  EXPECT_EQ(days[1].label, "") << "a short day text";
  EXPECT_EQ(days[2].tokens, 0) << "a count of another type is missing";
  EXPECT_TRUE(assistantBurnDays({{"tokens", {{"last7Days", "x"}}}}).empty());
  EXPECT_TRUE(assistantBurnDays(json::array()).empty());
}

// Fields of a wrong type must neither throw nor be converted. The string "true" is not a true ok,
// and a memory of 12 is no object to take a heap size from. The second argument selects Hungarian.
TEST(ServerStatsModelTest, OddStatusMapsReadAsMissing) {
  const auto down = serverServiceCards({{"ok", "true"}, {"db", "Connected"}, {"memory", 12}, {"version", 3}}, false);
  ASSERT_EQ(down.size(), 6u);
  EXPECT_EQ(down[0].value, "Down") << "only a true ok is online";
  EXPECT_EQ(down[0].accent, 0xFFE57373u);
  EXPECT_EQ(down[1].value, "\u2014");
  EXPECT_EQ(down[2].value, "Offline") << "only the exact lower-case text counts";
  EXPECT_EQ(down[3].value, "\u2014 MB");
  EXPECT_EQ(down[4].note, "Node \u00b7 ");
  // A version sent as a number is still shown, unlike a missing one, which reads "v?" below.
  EXPECT_EQ(down[5].value, "v3");
  const auto up = serverServiceCards({{"ok", true}, {"memory", {{"heapUsedMb", 12.5}}}}, true);
  EXPECT_EQ(up[0].value, "Elérhető");
  EXPECT_EQ(up[3].value, "12.5 MB") << "a number as received";
  EXPECT_EQ(up[5].value, "v?");
  const auto usage = assistantUsageCards({{"tokens", {{"today", "x"}, {"total", {{"totalTokens", 1500}, {"requests", 3}}}}}}, false);
  // The today entry is a string instead of an object, so both its count and its requests fall to
  // zero, while total beside it is read normally.
  EXPECT_EQ(usage[0].value, "0");
  EXPECT_EQ(usage[0].note, "0 requests");
  EXPECT_EQ(usage[1].value, "1.5k");
  EXPECT_EQ(usage[2].value, "\u2014");
  EXPECT_EQ(usage[2].note, "unavailable");
  EXPECT_EQ(usage[3].note, "lite: \u2014");
}

TEST_F(StatsScreenGuiTest, TheSettingsServerRowShowsTheLiveStatusAndTheAssistantsWeek) {
  showHome();
  auto* page = openStats();
  ASSERT_NE(page, nullptr);
  // The two polls answer independently, so both states must reach "data" before either grid is
  // read.
  ASSERT_TRUE(pumpUntilDone([&] { return page->serviceState() == "data" && page->assistantState() == "data"; }));
  EXPECT_FALSE(page->embedded());
  // Both grid references are taken once and read again after later polls. That works only while
  // the page updates its grids in place instead of building new ones.
  const auto& service = page->serviceGrid();
  EXPECT_TRUE(hasCard(service, "Online | Status | API + WebSocket")) << testing::PrintToString(cardTexts(service));
  EXPECT_TRUE(hasCard(service, "Connected | Database | MongoDB"));
  EXPECT_TRUE(hasCard(service, "v1.0.0 | Version | Vantrel server"));
  const auto& usage = page->assistantGrid();
  EXPECT_TRUE(hasCard(usage, "1.28M | Tokens all-time | 1432 requests")) << testing::PrintToString(cardTexts(usage));
  EXPECT_TRUE(hasCard(usage, "12.48 USD | Balance | DeepSeek credit"));
  EXPECT_TRUE(hasCard(usage, "deepseek-chat | Model | lite: deepseek-lite"));
  // While the bars grow, the shown heights lie below the targets, so comparing or picturing them
  // has to wait for the end of the animation.
  ASSERT_TRUE(pumpUntilDone([&] { return page->burnChart() && !page->burnChart()->animating(); }));
  const auto* chart = page->burnChart();
  const auto bars = chart->shownHeights();
  ASSERT_EQ(bars.size(), 7u);
  EXPECT_EQ(bars, chart->targetHeights()) << "the bars grew to their heights";
  // The busiest day fills the full 84, whatever its count, because the heights are relative to it.
  EXPECT_DOUBLE_EQ(*std::max_element(bars.begin(), bars.end()), 84);
  EXPECT_EQ(page->serviceGrid().columns(), 2);
  EXPECT_TRUE(testsupport::iconsMissingFromTheme(page).empty()) << testing::PrintToString(testsupport::iconsMissingFromTheme(page));
  picture("stats_light_en");
  EXPECT_TRUE(testsupport::saveDrawing(const_cast<ServerStatsBurnChart&>(*chart), testsupport::artifactDir("admin"),
                                       "stats_chart_light_en"));
  platform::state::notifierOf(container_, appThemeModeProvider).setMode(AppThemeMode::dark);
  picture("stats_dark_en");
  EXPECT_TRUE(testsupport::saveDrawing(const_cast<ServerStatsBurnChart&>(*chart), testsupport::artifactDir("admin"),
                                       "stats_chart_dark_en"));

  // The next polls bring what the server says now: down, an odd database text, no balance and no
  // days hide the chart; an uptime that is no text shows the dash.
  server_->call("POST", "/api/dev/stats",
                {{"status", {{"ok", false}, {"db", "Connected"}, {"uptimeHuman", json::array()}}},
                 {"orlaine", {{"balance", nullptr}, {"tokens", {{"last7Days", json::array()}}}}}});
  // Nothing here starts a poll, so the change shows only when the page's own next one comes round;
  // that is why this wait has a longer limit.
  ASSERT_TRUE(pumpUntilDone([&] { return hasCard(service, "Down | Status | API + WebSocket"); }, 20000));
  EXPECT_TRUE(hasCard(service, "Offline | Database | MongoDB"));
  EXPECT_TRUE(hasCard(service, "\u2014 | Uptime | since restart"));
  ASSERT_TRUE(pumpUntilDone([&] { return hasCard(usage, "\u2014 | Balance | unavailable"); }, 20000));
  EXPECT_TRUE(hasCard(usage, "0 | Tokens today | 0 requests"));
  // No separate wait is needed: the chart and the balance card come from the same assistant
  // answer, already seen above. The chart pointer taken earlier must not be used from here on.
  EXPECT_EQ(page->burnChart(), nullptr) << "no days, no chart";

  // Wider than 560 px: three columns.
  window_->resize(760, 860);
  // The column count follows the width the grid is given, which changes only once GTK has laid out
  // the resized window.
  ASSERT_TRUE(pumpUntilDone([&] { return page->serviceGrid().columns() == 3; }));
  picture("stats_wide_dark_en");
}

TEST_F(StatsScreenGuiTest, AFirstFailedPollShowsItsErrorUntilAPullAndOfflineShowsTheOfflineCard) {
  // Ordered before the page opens, so that the very first status poll uses it up. The assistant
  // poll is not touched, which shows that one card's error leaves the other's data alone.
  server_->call("POST", "/api/dev/state-faults", {{"statusFailures", 1}});
  showHome();
  auto* page = openStats();
  ASSERT_NE(page, nullptr);
  ASSERT_TRUE(pumpUntilDone([&] { return page->serviceState() == "error" && page->assistantState() == "data"; }));
  EXPECT_TRUE(testsupport::showsLabel(page, "Could not reach the server"));
  picture("stats_error_light_en");
  // A pull starts both polls anew.
  auto* label = testsupport::findWidget<Gtk::Label>(page, [](Gtk::Label& l) { return l.get_text() == "SERVICE"; });
  ASSERT_NE(label, nullptr);
  testsupport::dragDown(label->get_window()->gobj(), 40, 10, 100);
  ASSERT_TRUE(pumpUntilDone([&] { return page->serviceState() == "data"; }));
  EXPECT_TRUE(hasCard(page->serviceGrid(), "Online | Status | API + WebSocket"));
  // Leaves the page, so that openStats below builds a new one that has no earlier answers to show.
  // The page pointer is stale until it is assigned again.
  popAppRoute(appNavigator());

  // Waiting for the first answers while offline: the offline card, not the loader.
  server_->call("POST", "/api/dev/stats", {{"delayMs", 4000}});
  // Cut off the way the session sees it: the flag set and no socket.
  if (auto socket = container_.read(socketProvider)) socket->disconnect();
  platform::state::notifierOf(container_, sessionOfflineFlagProvider).set(true);
  // The app must count as offline before the page opens, or its first state could be the loader.
  ASSERT_TRUE(pumpUntilDone([&] { return container_.read(isOfflineProvider); }));
  page = openStats();
  ASSERT_NE(page, nullptr);
  // Read without pumping further; the answers are held back for 4000 ms, so no data can take the
  // card's place first.
  EXPECT_EQ(page->serviceState(), "offline");
  EXPECT_EQ(page->assistantState(), "offline");
  EXPECT_TRUE(testsupport::showsLabel(page, "You're offline \u2014 server data will update when you're back online."));
  picture("stats_offline_light_en");
  platform::state::notifierOf(container_, sessionOfflineFlagProvider).set(false);
  // Only the end of "offline" is checked, because the delayed answers may leave the page loading
  // for a while yet.
  ASSERT_TRUE(pumpUntilDone([&] { return page->serviceState() != "offline"; }));
}

TEST_F(StatsScreenGuiTest, TheStatisticsInHungarian) {
  // Set before the home is shown, so that the pages opened afterwards are built in Hungarian from
  // the start. Product and protocol names in the cards stay the same in both languages.
  platform::state::notifierOf(container_, appLanguageProvider).hydrate(AppLanguage::hu);
  showHome();
  auto* page = openStats();
  ASSERT_NE(page, nullptr);
  ASSERT_TRUE(pumpUntilDone([&] { return page->serviceState() == "data" && page->assistantState() == "data"; }));
  EXPECT_TRUE(hasCard(page->serviceGrid(), "Elérhető | Állapot | API + WebSocket"));
  EXPECT_TRUE(hasCard(page->serviceGrid(), "Csatlakozva | Adatbázis | MongoDB"));
  EXPECT_TRUE(hasCard(page->assistantGrid(), "12.48 USD | Egyenleg | DeepSeek kredit"));
  EXPECT_TRUE(testsupport::showsLabel(page, "SZOLGÁLTATÁS"));
  EXPECT_TRUE(testsupport::showsLabel(page, "Token fogyás \u00b7 utolsó 7 nap"));
  ASSERT_TRUE(pumpUntilDone([&] { return page->burnChart() && !page->burnChart()->animating(); }));
  picture("stats_light_hu");
  platform::state::notifierOf(container_, appThemeModeProvider).setMode(AppThemeMode::dark);
  picture("stats_dark_hu");
}
