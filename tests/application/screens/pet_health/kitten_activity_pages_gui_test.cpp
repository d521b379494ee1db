// A cat's activity and comparison sections and the three data pages under Xvfb against the
// devserver, reached by clicks from the home's weight card: the daily pager turned by its chevron
// and by a sideways drag, the activity data page opened on the period shown, the comparison's
// touched day, its table page with month and age headings, the weight data page from the weight
// chart, a cat whose walks all lie after its newest weigh-in, and each page in both themes and
// languages.
#include <gtest/gtest.h>
#include <gtkmm.h>

#include <nlohmann/json.hpp>

#include "application/core/common/app_provider_container.h"
#include "application/core/pet_health/vetrane_comparison_rules.h"
#include "application/core/pet_health/vetrane_health_cache.h"
#include "application/core/pets/kitten_daily_walk.h"
#include "application/core/pets/kitten_tracking.h"
#include "platform/async/clock.h"
#include "application/core/pets/kitten_home_classic_layout.h"
#include "application/core/shell/app_navigation.h"
#include "application/core/shell/app_theme_mode.h"
#include "application/core/shell/layout_mode.h"
#include "application/l10n/app_localizations.h"
#include "application/screens/home/home_list.h"
#include "application/screens/home/home_screen.h"
#include "application/screens/pet_health/kitten_activity_sections.h"
#include "application/screens/pet_health/kitten_daily_activity_screen.h"
#include "application/screens/pet_health/kitten_data_page_kit.h"
#include "application/screens/pet_health/kitten_health_detail_screen.h"
#include "application/screens/pet_health/kitten_health_list_screen.h"
#include "application/screens/pet_health/kitten_weight_activity_data_screen.h"
#include "application/screens/pet_health/kitten_weight_data_screen.h"
#include "application/vantrel_app.h"
#include "application/widgets/kit/app_theme.h"
#include "application/widgets/pet_health/vetrane_comparison_chart.h"
#include "application/widgets/pet_health/vetrane_data_elements.h"
#include "application/widgets/pet_health/vetrane_trend_chart.h"
#include "application/widgets/pets/kitten_weight_diff_card.h"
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

// Every test starts signed in with a phone layout and seeded cats, and moves on by real clicks.
// Page changes and slides take time, so the helpers and tests poll for the state they need before
// touching a widget.
class KittenActivityPagesGuiTest : public testsupport::HomeGuiFixture {
 protected:
  void SetUp() override {
    HomeGuiFixture::SetUp();
    // This status is kept in static memory that outlives a fixture, so it is dropped before the
    // test's own server is asked.
    VetraneHealthCache::forgetStatusInMemory();
    window_->set_default_size(420, 1800);
    layout(AppLayoutPreference::mobile);
    // Only Borak gets a tracker here. The explicit json::array keeps a list of one pet a list,
    // since a bare braced list can be read in another way. Both seeds go in before signing in, so
    // the first load after it already finds them.
    server_->call("POST", "/api/dev/tractive",
                  {{"email", "demo1@example.com"},
                   {"enabled", true},
                   {"access", true},
                   {"pets", json::array({json{{"id", "pet-borak"}, {"trackerId", "TRK-BORAK"}, {"name", "Borak"}}})}});
    server_->call("POST", "/api/dev/vetrane/demo", {{"email", "demo1@example.com"}});
    signIn("demo1@example.com");
  }
  template <class W>
  W* visible() {
    // The cast gives null while a page of another type is on top, so callers can poll this until
    // their page arrives.
    return dynamic_cast<W*>(app_->visiblePage());
  }
  void press(Gtk::Widget& w) {
    // GTK reports a width of 1 for a widget not yet laid out, and a click aimed at its middle
    // would then miss. A failed ASSERT in a helper leaves the helper, not the test that called it.
    ASSERT_TRUE(pumpUntilDone([&] { return w.get_mapped() && w.get_allocated_width() > 1; }));
    testsupport::clickWidget(GTK_WIDGET(w.gobj()));
  }
  void shot(const std::string& name) { testsupport::screenshot(*window_, name, "pet_health"); }
  // Home -> the weight card -> the list -> a cat's card, by clicks.
  KittenHealthDetailScreen& openCat(std::size_t index) {
    // The layout is switched before the home is shown, because the weight card is searched for in
    // that layout.
    platform::state::notifierOf(container_, kittenHomeClassicLayoutProvider).setEnabled(true);
    auto& home = showHome();
    KittenWeightDiffCard* card = nullptr;
    // The card is looked up afresh on every round, so a list rebuilt while loading does not leave
    // an old pointer behind.
    EXPECT_TRUE(pumpUntilDone([&] {
      card = findWidget<KittenWeightDiffCard>(home.homeList(), [](auto& w) { return w.get_mapped(); });
      return card && card->showing() == KittenWeightDiffCard::Showing::chips && card->tapArea();
    }));
    // ASSERT needs a function that returns nothing, and this one returns a reference. EXPECT
    // records the failure and the exception ends the test before a null is used.
    if (!card || !card->tapArea()) throw std::runtime_error("no weight card");
    press(*card->tapArea());
    KittenHealthListScreen* list = nullptr;
    // Waiting for all three cards makes indexes 0 to 2 valid for the press below.
    EXPECT_TRUE(pumpUntilDone([&] {
      list = visible<KittenHealthListScreen>();
      return list && list->body() == KittenHealthListScreen::Body::cards && list->cards().size() == 3;
    }));
    if (!list) throw std::runtime_error("no list");
    press(*list->cards()[index]);
    KittenHealthDetailScreen* detail = nullptr;
    // The page can be on top before its data has come, so the wait goes on until it shows the
    // record.
    EXPECT_TRUE(pumpUntilDone([&] {
      detail = visible<KittenHealthDetailScreen>();
      return detail && detail->body() == KittenHealthDetailScreen::Body::record;
    }));
    if (!detail) throw std::runtime_error("no detail");
    return *detail;
  }
  // Drags sideways across the widget's input window with the first button held.
  void dragSideways(Gtk::Widget& w, double dx) {
    ASSERT_TRUE(pumpUntilDone([&] { return w.get_mapped() && w.get_allocated_width() > 1; }));
    auto m = testsupport::middleOf(GTK_WIDGET(w.gobj()));
    // Handling the events may rebuild the widget, so a reference keeps the window alive until the
    // release has been sent.
    g_object_ref(m.window);
    testsupport::sendButton(m.window, GDK_BUTTON_PRESS, m.x, m.y);
    // Six small steps let the gesture see a movement grow: for 160 pixels each is about 27. The 2
    // pixels downwards keep the drag clearly sideways without being perfectly level.
    for (int i = 1; i <= 6; ++i) testsupport::sendButtonMotion(m.window, m.x + dx * i / 6, m.y + 2);
    testsupport::sendButton(m.window, GDK_BUTTON_RELEASE, m.x + dx, m.y + 2);
    g_object_unref(m.window);
  }
  void language(bool hungarian) {
    // Blocking here means the language is in place before the caller opens the next page.
    platform::blockOn(platform::state::notifierOf(container_, appLanguageProvider)
                          .setLanguage(hungarian ? AppLanguage::hu : AppLanguage::en));
  }
};

TEST_F(KittenActivityPagesGuiTest, FromTheCatsPageToEveryDataPage) {
  auto& detail = openCat(0);
  ASSERT_EQ(detail.title(), "Borak");
  auto* daily = detail.dailyActivity();
  ASSERT_NE(daily, nullptr);
  EXPECT_EQ(daily->subtitle(), "This month");
  EXPECT_FALSE(daily->pager().previousButton().get_sensitive()) << "no page before the first";
  EXPECT_TRUE(daily->pager().nextButton().get_sensitive());
  ASSERT_TRUE(pumpUntilIdle());
  shot("health_activity_sections_light_en");

  // The chevron turns the page; a sideways drag turns it back.
  press(daily->pager().nextButton());
  ASSERT_TRUE(pumpUntilDone([&] { return daily->pager().page() == 1; }));
  EXPECT_EQ(daily->subtitle(), "This year");
  // The pager has two pages, so on the second one the next button goes dead.
  EXPECT_FALSE(daily->pager().nextButton().get_sensitive());
  // A positive distance drags to the right, which brings back the page before.
  dragSideways(daily->pager().pagesArea(), 160);
  ASSERT_TRUE(pumpUntilDone([&] { return daily->pager().page() == 0; }));
  EXPECT_EQ(daily->subtitle(), "This month");
  // A sideways touchpad scroll over the pager turns it too, and stays there: the page's list does
  // not move.
  auto* outer = findWidget<Gtk::ScrolledWindow>(&detail, [](auto& w) { return w.get_mapped(); });
  ASSERT_NE(outer, nullptr);
  // The list's position is noted now so it can be compared after the scroll.
  const double scrolled = outer->get_vadjustment()->get_value();
  // The page number changes before the slide has finished, so the drag's slide must come to rest
  // before the next gesture.
  ASSERT_TRUE(pumpUntilDone([&] { return !daily->pager().sliding(); }));
  // The scroll is mostly sideways, 1.5 against 0.2 down. That small downward part is what would
  // move the outer list if the pager let the event through.
  testsupport::wheelOver(GTK_WIDGET(daily->pager().pagesArea().gobj()), GDK_SCROLL_SMOOTH, 1.5, 0.2);
  ASSERT_TRUE(pumpUntilDone([&] { return daily->pager().page() == 1; }));
  EXPECT_EQ(outer->get_vadjustment()->get_value(), scrolled);
  press(daily->pager().previousButton());
  ASSERT_TRUE(pumpUntilDone([&] { return daily->pager().page() == 0 && !daily->pager().sliding(); }));
  press(*daily->pager().dots()[1]);
  ASSERT_TRUE(pumpUntilDone([&] { return daily->pager().page() == 1 && !daily->pager().sliding(); }));

  // The data button of the year's chart opens the activity page on the year.
  ASSERT_NE(daily->dataButton(1), nullptr);
  press(*daily->dataButton(1));
  KittenDailyActivityScreen* activity = nullptr;
  // The pointer is assigned inside the condition, so the page found by the last poll is the one
  // used afterwards.
  ASSERT_TRUE(pumpUntilDone([&] { return (activity = visible<KittenDailyActivityScreen>()) != nullptr; }));
  // The pager and the selector above it keep the period separately, so both are checked.
  EXPECT_EQ(activity->periods().page(), 1);
  EXPECT_EQ(activity->periods().selector().selectedIndex(), 1);
  const auto& year = activity->pageView(1);
  ASSERT_FALSE(year.empty);
  ASSERT_EQ(year.stats.size(), 3u);
  // The third figure is the number of days tracked, already written as text, so the row count is
  // turned into text to compare.
  EXPECT_EQ(std::to_string(year.rowValues.size()), year.stats[2]) << "one row per day tracked";
  ASSERT_TRUE(pumpUntilIdle());
  shot("health_activity_data_year_light_en");
  press(*activity->periods().selector().segments()[0]);
  ASSERT_TRUE(pumpUntilDone([&] { return activity->periods().page() == 0 && !activity->periods().sliding(); }));
  ASSERT_TRUE(pumpUntilIdle());
  shot("health_activity_data_month_light_en");
  popAppRoute(appNavigator());
  // Comparing addresses shows that the same page object came back, so the references taken from it
  // before are still good.
  ASSERT_TRUE(pumpUntilDone([&] { return visible<KittenHealthDetailScreen>() == &detail; }));
  EXPECT_EQ(detail.dailyActivity()->pager().page(), 1) << "the section keeps its page";

  // The comparison: the next period, a touched day's summary, then its table on that period.
  auto* cmp = detail.comparison();
  ASSERT_NE(cmp, nullptr);
  EXPECT_EQ(cmp->subtitle(), "Past 2 months");
  // The comparison follows no swipe, only its controls.
  dragSideways(cmp->pager().pagesArea(), -160);
  // Nothing is expected to happen, so there is no state to poll for. The queue is drained instead,
  // giving a wrong page turn the chance to show. Dragging left would ask for the next page.
  ASSERT_TRUE(pumpUntilIdle());
  EXPECT_EQ(cmp->pager().page(), 0);
  press(cmp->pager().nextButton());
  ASSERT_TRUE(pumpUntilDone([&] { return cmp->pager().page() == 1 && !cmp->pager().sliding(); }));
  EXPECT_EQ(cmp->subtitle(), "Past 5 months");
  // The search starts at the current page, so it finds the five month chart and not the one of the
  // first period.
  auto* chart = findWidget<VetraneWeightActivityComparisonChart>(cmp->pager().currentPage(), [](auto& w) { return w.get_mapped(); });
  ASSERT_NE(chart, nullptr);
  {
    auto& plot = chart->plot();
    // The press is placed 58 pixels in from the right edge, so the plot needs its real width
    // first. A width above 100 keeps that point inside it.
    ASSERT_TRUE(pumpUntilDone([&] { return plot.get_mapped() && plot.get_allocated_width() > 100; }));
    auto m = testsupport::middleOf(GTK_WIDGET(plot.gobj()));
    // The right end of the plot is the newest weigh-in, today.
    testsupport::sendButton(m.window, GDK_BUTTON_PRESS, plot.get_allocated_width() - 58, m.y);
    // The button stays down from here: the touched day lasts as long as the press, and the summary
    // and the picture are taken meanwhile.
    ASSERT_TRUE(pumpUntilDone([&] { return chart->touchedDay().has_value(); }));
    const auto summary = chart->summaryText();
    EXPECT_NE(summary.find(" g"), std::string::npos) << summary;
    EXPECT_NE(summary.find(" km"), std::string::npos) << summary;
    EXPECT_NE(summary.find(" old"), std::string::npos) << summary;
    ASSERT_TRUE(pumpUntilIdle());
    shot("health_comparison_touched_light_en");
    testsupport::sendButton(m.window, GDK_BUTTON_RELEASE, plot.get_allocated_width() - 58, m.y);
    ASSERT_TRUE(pumpUntilDone([&] { return !chart->touchedDay(); }));
  }
  // The section stands on its second period, and the table must open on the same one.
  press(cmp->showDataButton());
  KittenWeightActivityDataScreen* table = nullptr;
  ASSERT_TRUE(pumpUntilDone([&] { return (table = visible<KittenWeightActivityDataScreen>()) != nullptr; }));
  EXPECT_EQ(table->periods().page(), 1);
  const auto& lines = table->pageLines(1);
  ASSERT_GE(lines.size(), 4u);
  // Searching backwards from position 0 can match only at the start, so this is a test for a
  // prefix. A page begins with a month heading, then an age heading, then its newest row.
  EXPECT_EQ(lines[0].rfind("month: ", 0), 0u) << lines[0];
  EXPECT_EQ(lines[1].rfind("age: Age ", 0), 0u) << lines[1];
  // The newest day is the newest weigh-in (today by the server's calendar).
  EXPECT_EQ(lines[2].rfind("row: ", 0), 0u) << lines[2];
  EXPECT_NE(lines[2].find(" g | "), std::string::npos) << lines[2];
  int months = 0;
  // Each comparison counts as 0 or 1. Five months back from 15 June is 15 January, which touches
  // six calendar months, so five headings is a cautious lower bound.
  for (const auto& l : lines) months += l.rfind("month: ", 0) == 0;
  EXPECT_GE(months, 5) << "five months and a part";
  ASSERT_TRUE(pumpUntilIdle());
  shot("health_comparison_data_light_en");
  // The table's pages follow the selector only.
  press(*table->periods().selector().segments()[0]);
  ASSERT_TRUE(pumpUntilDone([&] { return table->periods().page() == 0 && !table->periods().sliding(); }));
  // The shorter period must give fewer lines than the five months read before.
  EXPECT_LT(table->pageLines(0).size(), lines.size());
  popAppRoute(appNavigator());
  ASSERT_TRUE(pumpUntilDone([&] { return visible<KittenHealthDetailScreen>() == &detail; }));

  // The weight chart's data button opens the weigh-ins by period.
  auto* weightChart = findWidget<VetraneTrendChart>(&detail, [](auto& w) { return w.get_name() == "KittenWeightChart"; });
  // The chart is found by widget name, since its type alone does not say which trend it draws.
  ASSERT_NE(weightChart, nullptr);
  press(weightChart->dataButton());
  KittenWeightDataScreen* weights = nullptr;
  ASSERT_TRUE(pumpUntilDone([&] { return (weights = visible<KittenWeightDataScreen>()) != nullptr; }));
  ASSERT_NE(weights->periods(), nullptr);
  const auto& yearWeights = weights->pageView(1);
  ASSERT_FALSE(yearWeights.empty);
  // Rows run from newest to oldest, so the first row and the first figure must show the same
  // weight.
  EXPECT_EQ(yearWeights.stats[0], yearWeights.rowValues.front()) << "the last weight is the newest row";
  ASSERT_TRUE(pumpUntilIdle());
  shot("health_weight_data_light_en");
}

// The seeded dates are all in 2020, so nothing falls in the current month or year whenever the
// test runs. The comparison's window ends at the newest weigh-in, 2 January 2020, which leaves the
// walk of 1 February outside it.
TEST_F(KittenActivityPagesGuiTest, WalksOnlyAfterTheNewestWeighInAndUnreadableDates) {
  // Tessu: weighed last on 2 January, every walk later; one walk and one weigh-in undated.
  server_->call("POST", "/api/dev/vetrane/kitten",
                {{"email", "demo1@example.com"},
                 {"id", "vk-tessu"},
                 {"weightRecords", json::array({json{{"id", "t1"}, {"date", "2020-01-01"}, {"weightGrams", 3900}},
                                                json{{"id", "t2"}, {"date", "2020-01-02"}, {"weightGrams", 3950}}})},
                 {"dailyActivities",
                  json::array({json{{"id", "d1"}, {"activityDate", "2020-02-01"}, {"distanceMeters", 900}},
                               json{{"id", "d2"}, {"activityDate", "tomorrow-ish"}, {"distanceMeters", 700}}})}});
  // Tessu is the second card. Her record was replaced before this call, so the page loads the new
  // one.
  auto& detail = openCat(1);
  ASSERT_EQ(detail.title(), "Tessu");
  auto* daily = detail.dailyActivity();
  ASSERT_NE(daily, nullptr);
  EXPECT_EQ(daily->emptyText(0), "No activity recorded yet (This month)");
  EXPECT_EQ(daily->emptyText(1), "No activity recorded yet (This year)");
  auto* cmp = detail.comparison();
  ASSERT_NE(cmp, nullptr);
  EXPECT_EQ(cmp->emptyText(0), "No activity recorded yet (Past 2 months)");
  EXPECT_EQ(cmp->emptyText(1), "No activity recorded yet (Past 5 months)");
  // The table can be opened even though both charts are empty, because the weigh-ins alone still
  // give it rows.
  press(cmp->showDataButton());
  KittenWeightActivityDataScreen* table = nullptr;
  ASSERT_TRUE(pumpUntilDone([&] { return (table = visible<KittenWeightActivityDataScreen>()) != nullptr; }));
  EXPECT_EQ(table->periods().page(), 0);
  // Only the weigh-in days, every other cell a dash.
  std::vector<std::string> rows;
  for (const auto& l : table->pageLines(0))
    if (l.rfind("row: ", 0) == 0) rows.push_back(l);
  // Two rows for two weigh-ins: neither the walk outside the window nor the one with the
  // unreadable date adds a row.
  ASSERT_EQ(rows.size(), 2u);
  // The newer weigh-in, 3950 g, comes first, and the cells after it are dashes because there is no
  // walk to fill them.
  EXPECT_NE(rows[0].find("| 3950 g | — | — | —"), std::string::npos) << rows[0];
  ASSERT_TRUE(pumpUntilIdle());
  shot("health_comparison_data_weights_only_light_en");
}

TEST_F(KittenActivityPagesGuiTest, TodaysWalkFromTheTrackerCountsOnTheMonthPage) {
  // Tessu walked 1.2 km today by her tracker; the server has one walk of this year, on 1 January,
  // and a weigh-in today.
  const auto now = platform::clock().wallNow();
  // Today comes from the application's own clock and local calendar, so the test and the pages
  // agree on the day.
  const auto today = vetraneLocalDate(now);
  const VetraneDate newYear{today.year(), std::chrono::month{1}, std::chrono::day{1}};
  // A date such as 2025-01-01 takes 10 characters and its ending zero, which fits in 16.
  char newYearText[16], todayText[16];
  std::snprintf(newYearText, sizeof newYearText, "%04d-01-01", static_cast<int>(today.year()));
  // The zero padding matters: month 3 must be written 03 to give the year-month-day form the
  // server is sent elsewhere.
  std::snprintf(todayText, sizeof todayText, "%04d-%02u-%02u", static_cast<int>(today.year()),
                static_cast<unsigned>(today.month()), static_cast<unsigned>(today.day()));
  // Borak is listed again beside Tessu so that both have trackers. The walk carries today's local
  // day key, which marks its 1200 metres as today's.
  server_->call("POST", "/api/dev/tractive",
                {{"email", "demo1@example.com"},
                 {"enabled", true},
                 {"access", true},
                 {"pets", json::array({json{{"id", "pet-borak"}, {"trackerId", "TRK-BORAK"}, {"name", "Borak"}},
                                       json{{"id", "pet-tessu"}, {"trackerId", "TRK-TESSU"}, {"name", "Tessu"},
                                            {"dailyWalkMeters", 1200}, {"dailyWalkDay", kittenLocalDayKey()}}})}});
  server_->call("POST", "/api/dev/vetrane/kitten",
                {{"email", "demo1@example.com"},
                 {"id", "vk-tessu"},
                 {"weightRecords", json::array({json{{"id", "t1"}, {"date", todayText}, {"weightGrams", 3950}}})},
                 {"dailyActivities",
                  json::array({json{{"id", "d1"}, {"activityDate", newYearText}, {"distanceMeters", 300}}})}});
  // The fixture signed in with the earlier pet list, so tracking is read again, and finished,
  // before any page is opened.
  platform::blockOn(platform::state::notifierOf(container_, kittenTrackingProvider).refresh());
  auto& detail = openCat(1);
  ASSERT_EQ(detail.title(), "Tessu");
  auto* daily = detail.dailyActivity();
  ASSERT_NE(daily, nullptr);
  ASSERT_NE(daily->dataButton(1), nullptr) << "the year's chart";
  // In January the stored walk of the 1st belongs to this month too and the chart has something to
  // draw, so the empty text is checked in the other months.
  const bool newYearInMonth = today.month() == std::chrono::month{1};
  if (!newYearInMonth) {
    EXPECT_EQ(daily->emptyText(0), "No activity recorded yet (This month)") << "the chart leaves the live walk out";
  }
  press(daily->pager().nextButton());
  ASSERT_TRUE(pumpUntilDone([&] { return daily->pager().page() == 1 && !daily->pager().sliding(); }));
  press(*daily->dataButton(1));
  KittenDailyActivityScreen* activity = nullptr;
  ASSERT_TRUE(pumpUntilDone([&] { return (activity = visible<KittenDailyActivityScreen>()) != nullptr; }));
  // The screen opened on the year, but the month's page can be read without turning to it.
  const auto& month = activity->pageView(0);
  ASSERT_FALSE(month.empty);
  EXPECT_EQ(month.todayDistance, "1.20 km");
  EXPECT_EQ(month.rowValues.front(), "1.20 km") << "today first";
  // On 15 January there are two rows, today's live walk and the stored one. On 1 January both fall
  // on the same day and make one row, and from February on only the live walk is in the month.
  EXPECT_EQ(month.rowValues.size(), newYearInMonth && today != newYear ? 2u : 1u);
  const auto& year = activity->pageView(1);
  // The year page has no live walk: on 1 January its today is the stored walk of that day.
  EXPECT_EQ(year.todayDistance, today == newYear ? "0.30 km" : "") << "the year page has no live walk";
  popAppRoute(appNavigator());
  ASSERT_TRUE(pumpUntilDone([&] { return visible<KittenHealthDetailScreen>() == &detail; }));
  // The newest weigh-in is today, so the comparison takes the live walk, but only beside a stored
  // walk inside its window. The two months begin at the first weigh-in in them (today), so only
  // on 1 January does the stored walk fall inside; the five months reach back to it until June.
  auto* cmp = detail.comparison();
  ASSERT_NE(cmp, nullptr);
  // An empty text here means that a chart is drawn. Both sides are true on 1 January and false on
  // other days.
  EXPECT_EQ(cmp->emptyText(0).empty(), today == newYear);
  // On 20 May five months back is 20 December, so New Year lies inside and the chart is drawn. On
  // 20 June it is 20 January, the difference is negative and the empty text stays.
  EXPECT_EQ(cmp->emptyText(1).empty(), vetraneCalendarDaysBetween(vetraneSubtractMonths(today, 5), newYear) >= 0);
}

TEST_F(KittenActivityPagesGuiTest, ThePagesInBothThemesAndLanguages) {
  // Going through the clicks once loads the cats and their records; the rounds below then open the
  // page directly.
  openCat(0);
  for (const bool dark : {false, true}) {
    for (const bool hungarian : {false, true}) {
      // Light English is left out because the first test already takes those pictures, so three
      // combinations remain.
      if (!dark && !hungarian) continue;
      const std::string suffix = std::string(dark ? "dark" : "light") + (hungarian ? "_hu" : "_en");
      // Through the setting, as the app applies it (a theme applied directly is put back by the
      // app at its next look at the setting).
      platform::state::notifierOf(container_, appThemeModeProvider).setMode(dark ? AppThemeMode::dark : AppThemeMode::light);
      language(hungarian);
      // Each round goes back to the home first, so the cat's page is built anew under the new
      // theme and language.
      popToHome(appNavigator());
      pushAppPage(appNavigator(), AppPage{"KittenHealthDetailScreen", "vk-borak"}).detach();
      KittenHealthDetailScreen* d = nullptr;
      // The comparison is part of the condition because it is used without a check further down.
      ASSERT_TRUE(pumpUntilDone([&] {
        d = visible<KittenHealthDetailScreen>();
        return d && d->body() == KittenHealthDetailScreen::Body::record && d->comparison();
      }));
      if (hungarian) {
        EXPECT_EQ(d->dailyActivity()->subtitle(), "Ez a hónap");
        EXPECT_EQ(d->comparison()->subtitle(), "Elmúlt 2 hónap");
      }
      // Scrolled to the two sections.
      auto* scroll = findWidget<Gtk::ScrolledWindow>(d, [](auto& w) { return w.get_mapped(); });
      ASSERT_NE(scroll, nullptr);
      ASSERT_TRUE(pumpUntilIdle());
      int y = 0;
      d->dailyActivity()->translate_coordinates(*scroll->get_child(), 0, 0, y, y);
      // The section ends up 8 pixels below the top edge. GTK keeps the value within the list's
      // range, so a section near the end simply scrolls as far as it can.
      scroll->get_vadjustment()->set_value(y - 8);
      ASSERT_TRUE(pumpUntilIdle());
      shot("health_activity_sections_" + suffix);
      auto* open = d->dailyActivity()->dataButton(0);
      ASSERT_NE(open, nullptr);
      press(*open);
      ASSERT_TRUE(pumpUntilDone([&] { return visible<KittenDailyActivityScreen>() != nullptr; }));
      ASSERT_TRUE(pumpUntilIdle());
      shot("health_activity_data_" + suffix);
      popAppRoute(appNavigator());
      // The same page must be on top again, since the next press goes through its pointer.
      ASSERT_TRUE(pumpUntilDone([&] { return visible<KittenHealthDetailScreen>() == d; }));
      press(d->comparison()->showDataButton());
      ASSERT_TRUE(pumpUntilDone([&] { return visible<KittenWeightActivityDataScreen>() != nullptr; }));
      if (hungarian) {
        // Reading with at() makes a table that is too short fail with an exception instead of
        // reading past its end.
        EXPECT_EQ(visible<KittenWeightActivityDataScreen>()->pageLines(0).at(1).rfind("age: Kor ", 0), 0u);
      }
      ASSERT_TRUE(pumpUntilIdle());
      shot("health_comparison_data_" + suffix);
      popAppRoute(appNavigator());
      ASSERT_TRUE(pumpUntilDone([&] { return visible<KittenHealthDetailScreen>() == d; }));
      // The page is opened directly with one weigh-in from 2020, because the seeded cat has recent
      // weights and her own button would not lead to an empty page.
      pushAppPage(appNavigator(), AppPage{std::string(KittenWeightDataScreen::kPageType),
                                          KittenWeightDataInputs{{{"w", "2020-01-01", 4000}}, 0xFFF38FB6}.toArg()})
          .detach();
      ASSERT_TRUE(pumpUntilDone([&] { return visible<KittenWeightDataScreen>() != nullptr; }));
      EXPECT_TRUE(visible<KittenWeightDataScreen>()->pageView(0).empty) << "weigh-ins of earlier years only";
      ASSERT_TRUE(pumpUntilIdle());
      shot("health_weight_data_empty_" + suffix);
    }
  }
  // The last round leaves dark and Hungarian, so both settings are put back to light and English.
  platform::state::notifierOf(container_, appThemeModeProvider).setMode(AppThemeMode::light);
  language(false);
}

}  // namespace

// The comparison chart's look against a committed picture: five months of weekly weigh-ins
// against daily walks, with ages under the dates and a touched day's dashed line and summary.
TEST(VetraneComparisonChartLook, MatchesItsReferencePicture) {
  // This test does not use the home fixture, so it starts GTK itself. The checking form returns
  // false without a display, where the plain one would end the process.
  ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "no display";
  // GTK was started through its C function, so gtkmm's own type registration has to be done
  // separately before any of its widgets is made.
  Gtk::Main::init_gtkmm_internals();
  AppTheme::light(false).apply();
  // The day is fixed, because a picture drawn from the real calendar would change daily and could
  // not match the stored one.
  const VetraneDate last{std::chrono::year{2025}, std::chrono::month{6}, std::chrono::day{30}};
  auto iso = [](VetraneDate d) {
    char b[16];
    std::snprintf(b, sizeof b, "%04d-%02u-%02u", static_cast<int>(d.year()), static_cast<unsigned>(d.month()),
                  static_cast<unsigned>(d.day()));
    return std::string(b);
  };
  std::vector<VetraneWeightRecord> weights;
  // Weekly weights going back 161 days, past the five months shown. The remainder makes a small
  // sawtooth on a falling trend: 4300, 4316, 4332, then 4273 g.
  for (int w = 0; w < 24; ++w)
    weights.push_back({"w" + std::to_string(w), iso(vetraneAddDays(last, -7 * w)), 4300 - w * 9 + (w % 3) * 25});
  std::vector<VetraneDailyActivity> walks;
  // Every sixth day, starting with day 2, has no walk, so the picture includes gaps. Distances
  // stay between 600 and 1499 metres and are the same in every run.
  for (int d = 0; d < 160; ++d)
    if (d % 6 != 2)
      walks.push_back({"a" + std::to_string(d), iso(vetraneAddDays(last, -d)), 600.0 + (d * 53) % 900, 70.0, 52.0, 6.0,
                       12.0, 0.0});
  auto series = buildWeightActivityComparisonSeries(walks, false, 5, std::nullopt, weights,
                                                    vetraneLocalMidnight(last) + std::chrono::hours(12));
  // The builder may return nothing when there is no chart to draw, and the result is dereferenced
  // below.
  ASSERT_TRUE(series);
  Gtk::Window window;
  window.set_default_size(380, 400);
  Gtk::Box column(Gtk::ORIENTATION_VERTICAL, 0);
  column.get_style_context()->add_class("app-page");
  // The last argument is a fixed birth date, so the ages in the picture do not move either. The
  // column owns the managed chart.
  auto* chart = Gtk::make_managed<VetraneWeightActivityComparisonChart>(VetraneComparisonChartConfig{
      *series, "Weight (kg)", "Distance (km)", "Weight", "Activity",
      VetraneDate{std::chrono::year{2023}, std::chrono::month{4}, std::chrono::day{10}}});
  // Shrink packing gives the chart its own natural height, so the picture does not stretch with
  // the window.
  column.pack_start(*chart, Gtk::PACK_SHRINK);
  window.add(column);
  window.show_all();
  // The plot's input window is looked up next, which needs a window that is already realized and
  // drawn.
  ASSERT_TRUE(testsupport::pumpUntilPainted(window));
  // A press near the middle of the plot touches the nearest day of either line.
  auto& plot = chart->plot();
  auto* input = testsupport::inputWindowOf(plot.get_window()->gobj(), GTK_WIDGET(plot.gobj()));
  ASSERT_NE(input, nullptr);
  // The press is held while the picture is compared, since the dashed line and the summary vanish
  // on release.
  testsupport::sendButton(input, GDK_BUTTON_PRESS, plot.get_allocated_width() / 2.0, 100);
  ASSERT_TRUE(pumpUntilDone([&] { return chart->touchedDay().has_value(); }));
  EXPECT_NE(chart->summaryText().find(" old"), std::string::npos) << chart->summaryText();
  // The touched day is set before it is drawn, so one more paint is awaited before the comparison.
  ASSERT_TRUE(testsupport::pumpUntilPainted(window));
  EXPECT_TRUE(testsupport::looksLikeReference(*chart, "tests/application/screens/pet_health/reference", "pet_health",
                                              "comparison_chart_touched"));
  testsupport::sendButton(input, GDK_BUTTON_RELEASE, plot.get_allocated_width() / 2.0, 100);
  ASSERT_TRUE(pumpUntilDone([&] { return !chart->touchedDay(); }));
}
