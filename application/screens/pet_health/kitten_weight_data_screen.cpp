/*
 * Builds the month page and the year page from one list of weigh-ins. The constructor stops at a
 * centred text when there are no weigh-ins at all; otherwise it builds both pages and gives them
 * to the period selector. buildPage gets its points from kittenWeightDataPoints, which filters by
 * year and optionally by month, and derives the summary and the rows from them. It also copies the
 * displayed texts into views_, which pageView exposes.
 */
#include "application/screens/pet_health/kitten_weight_data_screen.h"

#include <algorithm>
#include <cmath>

#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>

#include "application/core/pet_health/vetrane_activity_rules.h"
#include "application/core/shell/app_page.h"
#include "application/screens/pet_health/kitten_data_page_kit.h"
#include "application/screens/pet_health/pet_health_kit.h"
#include "application/widgets/pet_health/vetrane_data_elements.h"
#include "platform/async/clock.h"

namespace vantrel {

// The year has to match in either case; an empty month lets the whole year through. Today's date
// does not filter anything here, it only serves the day label.
std::vector<VetraneChartPoint> kittenWeightDataPoints(const std::vector<VetraneWeightRecord>& weights, int y,
                                                      std::optional<unsigned> m, bool hu) {
  const auto today = vetraneLocalDate(platform::clock().wallNow());
  std::vector<VetraneChartPoint> out;
  for (const auto& r : vetraneWeightsByDate(weights)) {
    const auto d = vetraneParseIsoDate(r.date);
    // A record whose date does not parse is dropped. That test comes first because the later ones
    // dereference the date.
    if (!d || static_cast<int>(d->year()) != y || (m && static_cast<unsigned>(d->month()) != *m)) continue;
    // Noon keeps the point well inside its own day: on a day when the clocks change, twelve hours
    // after midnight is 11:00 or 13:00, still the same date.
    out.push_back({vetraneLocalMidnight(*d) + std::chrono::hours(12), static_cast<double>(r.weightGrams),
                   std::to_string(r.weightGrams) + " g", formatVetraneDayLabel(*d, hu, today), std::nullopt});
  }
  return out;
}

KittenWeightDataScreen::KittenWeightDataScreen(const AppPage& page)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), in_(KittenWeightDataInputs::fromArg(page.arg)) {
  ensurePetHealthStyles();
  set_name(std::string(kPageType));
  get_style_context()->add_class("app-page");
  pack_start(*kittenDataPageAppBar(petHealthText("Weight history", "Súlyelőzmények")), Gtk::PACK_SHRINK);
  // On this path periods_ stays null and both views keep their default empty state. A period
  // without weigh-ins is a different case, handled inside buildPage.
  if (in_.weights.empty()) {
    auto* t = petHealthLabel(petHealthText("Not enough weigh-ins yet", "Még nincs elég mérés"), "pet-health-grey");
    t->set_name("KittenWeightDataEmpty");
    t->set_xalign(0.5);
    pack_start(*t, Gtk::PACK_EXPAND_WIDGET);
    show_all();
    return;
  }
  const std::vector<std::string> labels{petHealthText("This month", "Ez a hónap"), petHealthText("This year", "Ez az év")};
  periods_ = Gtk::make_managed<KittenPeriodPages>(labels, in_.accent, 0, true);
  for (int i = 0; i < 2; ++i) periods_->addPage(*buildPage(i, labels[i]));
  pack_start(*periods_, Gtk::PACK_EXPAND_WIDGET);
  show_all();
}

// On a day in March 2025, page 0 asks for 2025 and month 3, page 1 for 2025 alone. In January both
// pages therefore list the same points.
Gtk::Widget* KittenWeightDataScreen::buildPage(int index, const std::string& label) {
  const auto today = vetraneLocalDate(platform::clock().wallNow());
  const auto points = kittenWeightDataPoints(in_.weights, static_cast<int>(today.year()),
                                             index == 0 ? std::optional(static_cast<unsigned>(today.month())) : std::nullopt,
                                             petHealthHungarian());
  auto& view = views_[index];
  if (points.empty()) {
    auto* empty = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
    empty->set_name("KittenWeightEmptyPage");
    empty->set_valign(Gtk::ALIGN_CENTER);
    empty->set_halign(Gtk::ALIGN_CENTER);
    empty->set_margin_start(32);
    empty->set_margin_end(32);
    auto* icon = Gtk::make_managed<Gtk::Label>();
    icon->set_markup(petHealthSpan("⚖", 0xFFD1D5DB, "normal", 72));
    empty->pack_start(*icon, Gtk::PACK_SHRINK);
    auto* t = petHealthLabel(petHealthText("Not enough weigh-ins yet", "Még nincs elég mérés"), "pet-health-value");
    t->set_xalign(0.5);
    t->set_margin_top(8);
    empty->pack_start(*t, Gtk::PACK_SHRINK);
    auto* l = petHealthLabel(label, "pet-health-grey");
    l->set_xalign(0.5);
    empty->pack_start(*l, Gtk::PACK_SHRINK);
    return empty;
  }
  // Views start out as empty, so only a page that has points needs to clear the flag.
  view.empty = false;
  double total = 0, largest = 0;
  // The total feeds the average; the heaviest weigh-in of the page is the reference for the fill
  // of each row, so the two pages can fill the same weigh-in differently.
  for (const auto& p : points) {
    total += p.value;
    largest = std::max(largest, p.value);
  }
  const auto grams = [](double v) { return std::to_string(std::lround(v)) + " g"; };
  // The points are not empty here, so back() and the division are valid. Being in date order, the
  // last point is the latest weigh-in. Weights of 3450, 3500 and 3600 average 3516.67, shown as
  // "3517 g".
  const std::vector<VetraneDataSummaryStat> stats{
      {"⚖", petHealthText("Last weight", "Utolsó súly"), grams(points.back().value), in_.accent},
      {"⌀", petHealthText("Average", "Átlag"), grams(total / points.size()), in_.accent},
      {"▦", petHealthText("Days tracked", "Rögzített napok"), std::to_string(points.size()), in_.accent}};
  for (const auto& s : stats) view.stats.push_back(s.value);
  auto* list = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 14);
  list->set_margin_start(16);
  list->set_margin_end(16);
  list->set_margin_top(14);
  list->set_margin_bottom(24);
  list->pack_start(*vetraneDataSummaryCard(in_.accent, nullptr, stats), Gtk::PACK_SHRINK);
  std::vector<Gtk::Widget*> rows;
  // Walks the date-ordered points backwards to put the newest on top. The last argument is true
  // for every row except the oldest, which has none after it.
  for (auto it = points.rbegin(); it != points.rend(); ++it) {
    view.rowValues.push_back(it->valueLabel);
    auto* icon = Gtk::make_managed<Gtk::Label>();
    icon->set_markup(petHealthSpan("⚖", in_.accent, "normal", 18));
    rows.push_back(kittenDataDayRow(icon, in_.accent, *it, kittenDataFillFraction(it->value, largest),
                                    std::next(it) != points.rend()));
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
