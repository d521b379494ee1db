/*
 * Builds both pages of the table once, in the constructor, and hands them to the period selector.
 * The constructor reads its inputs from the page argument and parses the birth date before
 * buildPage runs, because buildPage decides on age headings from it. For each page the rules code
 * supplies the rows, and buildPage turns them into widgets while appending a plain text line for
 * each heading and row to lines_, which pageLines exposes. Every table row is a grid of its own,
 * so the columns line up only because the cmpTable helpers give each grid the same spans. Day
 * labels and markup colours are fixed at build time.
 */
#include "application/screens/pet_health/kitten_weight_activity_data_screen.h"

#include <cmath>

#include <gtkmm/cssprovider.h>
#include <gtkmm/grid.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>

#include "application/core/pet_health/vetrane_activity_rules.h"
#include "application/core/shell/app_page.h"
#include "application/screens/pet_health/kitten_data_page_kit.h"
#include "application/screens/pet_health/pet_health_kit.h"
#include "application/widgets/kit/app_theme.h"
#include "application/widgets/pet_health/vetrane_comparison_chart.h"
#include "application/widgets/pet_health/vetrane_health_report_pdf.h"
#include "application/widgets/pets/cat_icon.h"
#include "platform/async/clock.h"

namespace vantrel {

namespace {

constexpr std::uint32_t kTableOrange = kVetraneComparisonWeightColour;
// Columns share the width 26 : 18 : 18 : 18 : 20, as spans of a homogeneous grid of 50.
constexpr int kTableSpans[] = {13, 9, 9, 9, 10};

// The provider is attached to this one widget's style context, so the rule reaches neither its
// children nor other boxes, even though the selector is a plain "box". Each call adds a further
// provider, so call it once per widget.
void cmpTableStyle(Gtk::Widget& w, const std::string& css) {
  auto p = Gtk::CssProvider::create();
  p->load_from_data(css);
  w.get_style_context()->add_provider(p, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 1);
}

// Equal unit columns are what make a span a share of the width: a cell of 13 units out of 50 takes
// 26 percent whatever its text.
Gtk::Grid* cmpTableGrid() {
  auto* g = Gtk::make_managed<Gtk::Grid>();
  g->set_column_homogeneous(true);
  g->set_column_spacing(0);
  return g;
}

// A cell starts where the spans before it end: column 2 starts at unit 13 + 9 = 22 and covers 9
// units. The column must be 0 to 4, since it indexes kTableSpans directly.
void cmpTableAttach(Gtk::Grid& g, int column, Gtk::Widget& w) {
  // A little air between neighbouring columns.
  if (column > 0) w.set_margin_start(6);
  int at = 0;
  for (int i = 0; i < column; ++i) at += kTableSpans[i];
  g.attach(w, at, 0, kTableSpans[column], 1);
}

// Takes finished markup, so plain text has to be escaped first, which petHealthSpan does.
// Ellipsizing lets a cell shrink below its text width; otherwise one long value would widen the
// equal unit columns and with them the whole row.
Gtk::Label* cmpTableCell(const std::string& markup, bool right) {
  auto* l = Gtk::make_managed<Gtk::Label>();
  l->set_markup(markup);
  l->set_xalign(right ? 1 : 0);
  l->set_valign(Gtk::ALIGN_START);
  l->set_ellipsize(Pango::ELLIPSIZE_END);
  return l;
}

// The padding is set as margins on the child rather than on the band, so the background colour
// also fills the space around the text. Margins the child had before are overwritten.
Gtk::Box* cmpTableBand(Gtk::Widget& child, const std::string& background, int top, int bottom, int side) {
  auto* band = Gtk::make_managed<Gtk::Box>();
  cmpTableStyle(*band, "box { background-color: " + background + "; }");
  child.set_margin_start(side);
  child.set_margin_end(side);
  child.set_margin_top(top);
  child.set_margin_bottom(bottom);
  band->pack_start(child, Gtk::PACK_EXPAND_WIDGET);
  return band;
}

}  // namespace

// Halves round away from zero, so 69.5 and 56.2 give "70/56". A value standing alone carries no
// mark of which side it came from: a lone low of 48 reads "48", just as a lone high would.
std::string kittenComparisonPairCell(std::optional<double> first, std::optional<double> second) {
  const auto r = [](double v) { return std::to_string(std::lround(v)); };
  if (first && second) return r(*first) + "/" + r(*second);
  if (first) return r(*first);
  if (second) return r(*second);
  return "—";
}

KittenWeightActivityDataScreen::KittenWeightActivityDataScreen(const AppPage& page)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), in_(KittenWeightActivityDataInputs::fromArg(page.arg)) {
  ensurePetHealthStyles();
  set_name(std::string(kPageType));
  get_style_context()->add_class("app-page");
  // Stays empty when no date is given or it does not parse, and the pages then have no age
  // headings.
  if (in_.birthDate) birth_ = vetraneParseIsoDate(*in_.birthDate);
  pack_start(*kittenDataPageAppBar(petHealthText("Weight vs activity data", "Súly vs aktivitás adatok")), Gtk::PACK_SHRINK);
  const std::vector<std::string> labels{petHealthText("Past 2 months", "Elmúlt 2 hónap"),
                                        petHealthText("Past 5 months", "Elmúlt 5 hónap")};
  periods_ = Gtk::make_managed<KittenPeriodPages>(labels, kTableOrange, in_.initialPage, false);
  // The position ties three things together: labels[i], lines_[i] and the period buildPage picks,
  // where 0 means 2 months and 1 means 5.
  for (int i = 0; i < 2; ++i) periods_->addPage(*buildPage(i, labels[i]));
  pack_start(*periods_, Gtk::PACK_EXPAND_WIDGET);
  show_all();
}

// Fills lines_[index] by appending and never clears it, so it is to run once per index.
Gtk::Widget* KittenWeightActivityDataScreen::buildPage(int index, const std::string& label) {
  const auto rows = buildWeightActivityDataRows(in_.activities, index == 0 ? 2 : 5, in_.weights);
  auto& lines = lines_[index];
  if (rows.empty()) {
    lines.push_back("empty");
    auto* empty = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
    empty->set_name("KittenComparisonEmptyPage");
    empty->set_valign(Gtk::ALIGN_CENTER);
    empty->set_halign(Gtk::ALIGN_CENTER);
    empty->set_margin_start(32);
    empty->set_margin_end(32);
    empty->pack_start(*Gtk::make_managed<CatIcon>(0xFFD1D5DB, 96), Gtk::PACK_SHRINK);
    auto* t = petHealthLabel(petHealthText("No weight or activity data for this period",
                                           "Nincs súly- vagy aktivitásadat erre az időszakra"),
                             "pet-health-value", true);
    t->set_justify(Gtk::JUSTIFY_CENTER);
    t->set_xalign(0.5);
    t->set_margin_top(8);
    empty->pack_start(*t, Gtk::PACK_SHRINK);
    auto* l = petHealthLabel(label, "pet-health-grey");
    l->set_xalign(0.5);
    empty->pack_start(*l, Gtk::PACK_SHRINK);
    return empty;
  }
  const bool hu = petHealthHungarian();
  const auto today = vetraneLocalDate(platform::clock().wallNow());
  // "No value" is a faint grey, faint on either page.
  const bool dark = AppTheme::applied().colours().dark;
  const std::uint32_t ink = petHealthInkColour(), grey = dark ? 0xFF9E97BD : 0xFF6B7280, light = dark ? 0xFF5B5675 : 0xFFB8BEC8;
  const auto span = [](const std::string& t, std::uint32_t c, const char* weight, int px) {
    return petHealthSpan(t, c, weight, px);
  };
  // The month heading formatter receives the dates of the whole page along with the row's own, so
  // they are gathered before the first heading is made.
  std::vector<VetraneDate> all;
  for (const auto& r : rows) all.push_back(r.date);
  std::vector<Gtk::Widget*> widgets;
  // Column headings.
  {
    auto* g = cmpTableGrid();
    const char* en[] = {"Date", "Weight", "Dist", "Temp (H/L)", "Wind (S/G)"};
    const char* hun[] = {"Dátum", "Súly", "Táv", "Hőm. (M/A)", "Szél (Á/L)"};
    for (int c = 0; c < 5; ++c) {
      std::string m = span(petHealthText(en[c], hun[c]), ink, "bold", 11);
      if (c == 4) m += "\n" + span("mph", grey, "normal", 9);
      auto* cell = cmpTableCell(m, c > 0);
      // Headings wrap where data cells are cut off, so the ellipsis set by cmpTableCell is taken
      // back first. The last heading has a second line with the unit; xalign only moves the text
      // block as a whole, and justify is what sets the shorter line flush right.
      cell->set_ellipsize(Pango::ELLIPSIZE_NONE);
      cell->set_line_wrap(true);
      if (c == 4) cell->set_justify(Gtk::JUSTIFY_RIGHT);
      cmpTableAttach(*g, c, *cell);
    }
    widgets.push_back(cmpTableBand(*g, "alpha(#F97316, 0.06)", 10, 10, 12));
  }
  std::string month;
  std::string age;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const auto& r = rows[i];
    char key[16];
    // The year is part of the key, so March 2023 and March 2024 get separate headings. The
    // comparison is with the previous row only, which relies on rows of one month being adjacent.
    // As month starts empty, the first row opens a heading.
    std::snprintf(key, sizeof key, "%d-%02u", static_cast<int>(r.date.year()), static_cast<unsigned>(r.date.month()));
    if (month != key) {
      month = key;
      // Forgetting the age makes its heading appear again under the new month, even when the age
      // text has not changed.
      age.clear();
      const auto text = formatVetraneComparisonMonthGroup(r.date, hu, all);
      lines.push_back("month: " + text);
      auto* l = cmpTableCell("<span letter_spacing=\"150\">" + span(text, ink, "bold", 13) + "</span>", false);
      l->set_name("KittenComparisonMonthHeader");
      widgets.push_back(cmpTableBand(*l, "alpha(#F97316, 0.08)", 12, 6, 16));
    }
    if (birth_) {
      const auto a = formatKittenAgeAtDate(*birth_, r.date);
      // An age of "—" opens no heading and leaves the remembered age alone, so the next row with
      // the same age as before does not repeat it.
      if (a != "—" && a != age) {
        age = a;
        const auto text = petHealthText("Age ", "Kor ") + a;
        lines.push_back("age: " + text);
        auto* l = cmpTableCell(span(text, kTableOrange, "bold", 12), false);
        l->set_name("KittenComparisonAgeHeader");
        widgets.push_back(cmpTableBand(*l, "alpha(#F97316, 0.04)", 10, 6, 16));
      }
    }
    const std::string day = formatVetraneComparisonDayLabel(r.date, hu, today);
    const std::string weight = r.weightGrams ? std::to_string(*r.weightGrams) + " g" : "—";
    const std::string dist = formatVetraneTableDistance(r.distanceMeters);
    const std::string temp = kittenComparisonPairCell(r.tempHighF, r.tempLowF);
    const std::string wind = kittenComparisonPairCell(r.windMaxMph, r.windGustMph);
    // The same strings go into this line and into the cells below, which keeps pageLines in step
    // with what is shown.
    lines.push_back("row: " + day + " | " + weight + " | " + dist + " | " + temp + " | " + wind);
    auto* g = cmpTableGrid();
    g->set_name("KittenComparisonDataRow");
    cmpTableAttach(*g, 0, *cmpTableCell(span(day, ink, "600", 13), false));
    cmpTableAttach(*g, 1, *cmpTableCell(span(weight, r.weightGrams ? kTableOrange : light, "600", 13), true));
    // Weight is coloured when it is present, distance only when it is above zero: a recorded 0 m
    // is as faint as a missing one.
    const bool walked = r.distanceMeters && *r.distanceMeters > 0;
    cmpTableAttach(*g, 2, *cmpTableCell(span(dist, walked ? kVetraneComparisonActivityColour : light, "600", 13), true));
    cmpTableAttach(*g, 3, *cmpTableCell(span(temp, grey, "500", 13), true));
    cmpTableAttach(*g, 4, *cmpTableCell(span(wind, grey, "500", 13), true));
    g->set_margin_start(12);
    g->set_margin_end(12);
    g->set_margin_top(10);
    g->set_margin_bottom(10);
    widgets.push_back(g);
    // The last row gets no divider. Any other row does, also when a month or age heading follows
    // it.
    if (i + 1 < rows.size()) {
      auto* d = petHealthDivider(1);
      d->set_margin_start(12);
      d->set_margin_end(12);
      widgets.push_back(d);
    }
  }
  auto* icon = Gtk::make_managed<Gtk::Label>();
  icon->set_markup(petHealthSpan("▤", kTableOrange, "bold", 18));
  auto* list = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
  list->set_margin_start(16);
  list->set_margin_end(16);
  list->set_margin_top(14);
  list->set_margin_bottom(24);
  // The count is of days, not of widgets, which also include headings and dividers.
  list->pack_start(*kittenDataListCard(icon, label, std::to_string(rows.size()), widgets), Gtk::PACK_SHRINK);
  auto* scroll = Gtk::make_managed<Gtk::ScrolledWindow>();
  // With no horizontal scrolling the table has to fit the window's width, which the ellipsized
  // cells allow.
  scroll->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  scroll->add(*list);
  return scroll;
}

}  // namespace vantrel
