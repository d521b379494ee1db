/*
 * Shows a cat's activity days on two pages, this month and this year, under a period selector. The
 * constructor turns the page argument into in_, makes the pager and calls buildPage once per
 * period. buildPage filters the days, turns them into chart points, merges in today's walk on the
 * month page, and derives both the summary and the rows from that one list. It also writes the
 * displayed figures into views_, which pageView() hands out. Nothing here listens for changes, so
 * the figures stay as they were when the screen was made.
 */
#include "application/screens/pet_health/kitten_daily_activity_screen.h"

#include <algorithm>

#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>

#include "application/core/pet_health/vetrane_activity_rules.h"
#include "application/core/shell/app_page.h"
#include "application/screens/pet_health/kitten_data_page_kit.h"
#include "application/screens/pet_health/pet_health_kit.h"
#include "application/widgets/kit/app_theme.h"
#include "application/widgets/pet_health/vetrane_data_elements.h"
#include "application/widgets/pets/cat_icon.h"
#include "platform/async/clock.h"

namespace vantrel {

KittenDailyActivityScreen::KittenDailyActivityScreen(const AppPage& page)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), in_(KittenDailyActivityInputs::fromArg(page.arg)) {
  ensurePetHealthStyles();
  set_name(std::string(kPageType));
  get_style_context()->add_class("app-page");
  pack_start(*kittenDataPageAppBar(petHealthText("Show activity data", "Aktivitásadatok megjelenítése")), Gtk::PACK_SHRINK);
  const std::vector<std::string> labels{petHealthText("This month", "Ez a hónap"), petHealthText("This year", "Ez az év")};
  periods_ = Gtk::make_managed<KittenPeriodPages>(labels, in_.accent, in_.initialPage, true);
  // The order matters: addPage numbers pages by arrival, so the month must come first to match
  // labels[0] and the index == 0 tests in buildPage.
  for (int i = 0; i < 2; ++i) periods_->addPage(*buildPage(i, labels[i]));
  pack_start(*periods_, Gtk::PACK_EXPAND_WIDGET);
  show_all();
}

Gtk::Widget* KittenDailyActivityScreen::buildPage(int index, const std::string& label) {
  const bool hu = petHealthHungarian();
  // One clock reading serves the filter, the merge and today's figure, so a page built around
  // midnight can't mix two days.
  const auto now = platform::clock().wallNow();
  const auto today = vetraneLocalDate(now);
  const int y = static_cast<int>(today.year());
  const auto days = index == 0 ? filterActivities(in_.activities, y, static_cast<unsigned>(today.month()))
                               : filterActivities(in_.activities, y);
  const auto walk = index == 0 ? in_.todayKm : std::nullopt;
  const auto points = mergeTodayWalkIntoPoints(buildActivityChartPoints(days, hu, now), hu, walk, now);
  // Stats and row values are appended, so a second build for the same index would double them. On
  // the empty path view.empty keeps its default of true.
  auto& view = views_[index];
  if (points.empty()) {
    auto* empty = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
    empty->set_name("KittenActivityEmptyPage");
    empty->set_valign(Gtk::ALIGN_CENTER);
    empty->set_halign(Gtk::ALIGN_CENTER);
    empty->pack_start(*Gtk::make_managed<CatIcon>(0xFF9CA3AF, 96), Gtk::PACK_SHRINK);
    auto* t = petHealthLabel(petHealthText("No activity recorded yet", "Még nincs rögzített aktivitás"), "pet-health-value");
    t->set_xalign(0.5);
    empty->pack_start(*t, Gtk::PACK_SHRINK);
    auto* l = petHealthLabel(label, "pet-health-grey");
    l->set_xalign(0.5);
    empty->pack_start(*l, Gtk::PACK_SHRINK);
    return empty;
  }
  view.empty = false;
  double total = 0, largest = 0;
  for (const auto& p : points) {
    total += p.value;
    largest = std::max(largest, p.value);
  }
  Gtk::Widget* header = nullptr;
  // A point for today wins and the tracker's walk is the fallback. With neither, header stays null
  // and todayDistance stays empty.
  const auto todayKm = todayKmFromPoints(points, now) ? todayKmFromPoints(points, now) : walk;
  if (todayKm) {
    view.todayDistance = formatVetraneKm(*todayKm);
    auto* h = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    h->pack_start(*Gtk::make_managed<CatIcon>(in_.accent, 16), Gtk::PACK_SHRINK);
    h->pack_start(*petHealthLabel(petHealthText("Today's distance", "Mai távolság"), "pet-health-small"), Gtk::PACK_EXPAND_WIDGET);
    auto* v = Gtk::make_managed<Gtk::Label>();
    // The deep stat colour sinks into a dark page: the accent itself there.
    const bool dark = AppTheme::applied().colours().dark;
    v->set_markup(petHealthSpan(view.todayDistance, dark ? in_.accent : vetraneDataStatValueColor(in_.accent), "bold", 15));
    h->pack_end(*v, Gtk::PACK_SHRINK);
    header = h;
  }
  // "Total distance: " loses its first ": " and becomes "Total distance"; the loop then drops
  // spaces left at the end.
  auto statLabel = [](const char* en, const char* hu) {
    auto s = petHealthText(en, hu);
    if (const auto at = s.find(": "); at != std::string::npos) s.erase(at, 2);
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
  };
  // The list can't be empty here, so the division has a divisor. Points of 1.2, 0.8 and 2.0 give a
  // total of 4.0, an average of about 1.33 and 3 days; days without a point don't lower the
  // average.
  const std::vector<VetraneDataSummaryStat> stats{
      {"↝", statLabel("Total distance: ", "Összes távolság: "), formatVetraneKm(total), in_.accent},
      {"⌀", statLabel("Average: ", "Átlag: "), formatVetraneKm(total / points.size()), in_.accent},
      {"▦", statLabel("Days tracked: ", "Rögzített napok: "), std::to_string(points.size()), in_.accent}};
  for (const auto& s : stats) view.stats.push_back(s.value);
  auto* list = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 14);
  list->set_margin_start(16);
  list->set_margin_end(16);
  list->set_margin_top(14);
  list->set_margin_bottom(24);
  list->pack_start(*vetraneDataSummaryCard(in_.accent, header, stats), Gtk::PACK_SHRINK);
  std::vector<Gtk::Widget*> rows;
  // Walks backwards to put the last point on top. std::next(it) equals rend() at the bottom row,
  // which therefore gets no divider. With a largest value of 2.0, a day of 0.8 fills 0.4 of its
  // bar.
  for (auto it = points.rbegin(); it != points.rend(); ++it) {
    view.rowValues.push_back(it->valueLabel);
    rows.push_back(kittenDataDayRow(Gtk::make_managed<CatIcon>(in_.accent, 16), in_.accent, *it,
                                    kittenDataFillFraction(it->value, largest), std::next(it) != points.rend()));
  }
  auto* icon = Gtk::make_managed<Gtk::Label>();
  icon->set_markup(petHealthSpan("☰", in_.accent, "bold", 18));
  list->pack_start(*kittenDataListCard(icon, label, std::to_string(points.size()), rows), Gtk::PACK_SHRINK);
  auto* scroll = Gtk::make_managed<Gtk::ScrolledWindow>();
  scroll->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  scroll->add(*list);
  return scroll;
}

}  // namespace vantrel
