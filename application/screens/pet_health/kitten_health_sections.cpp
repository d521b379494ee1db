/*
 * Builds the sections of a cat's health page as GTK widgets. The free functions turn one
 * VetraneKitten into a finished body: the weight chart, or rows of vaccinations, blood tests,
 * events and notes joined by rowsWithDividers(). Where a section opens a further page, the
 * argument string is made while building, so a click does not need the cat any more.
 * KittenPastHealthReports differs in that it watches a provider for its cat's id and redraws its
 * own body whenever that changes.
 */
#include "application/screens/pet_health/kitten_health_sections.h"

#include <glibmm/markup.h>
#include <gtkmm/button.h>
#include <gtkmm/spinner.h>

#include "application/core/common/app_provider_container.h"
#include "application/core/pet_health/vetrane_dates.h"
#include "application/core/pet_health/vetrane_kittens_providers.h"
#include "application/core/shell/app_navigation.h"
#include "application/core/shell/app_navigator.h"
#include "application/screens/pet_health/kitten_blood_test_screen.h"
#include "application/screens/pet_health/kitten_health_page_args.h"
#include "application/screens/pet_health/kitten_weight_data_screen.h"
#include "application/screens/pet_health/kitten_vitals_views.h"
#include "application/screens/pet_health/pet_health_kit.h"
#include "application/widgets/kit/container_children.h"
#include "application/widgets/pet_health/vetrane_trend_chart.h"
#include "platform/async/clock.h"

namespace vantrel {

namespace {

// Dividers go between rows only: three rows get two, and an empty list gives an empty box.
Gtk::Box* rowsWithDividers(const std::vector<Gtk::Widget*>& rows) {
  auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (i) box->pack_start(*petHealthDivider(16), Gtk::PACK_SHRINK);
    box->pack_start(*rows[i], Gtk::PACK_SHRINK);
  }
  return box;
}

}  // namespace

VetraneTrendChartConfig kittenWeightChartConfig(const VetraneKitten& k, std::uint32_t accent) {
  VetraneTrendChartConfig c;
  // Read once, so undated points and the age used for the baseline refer to the same moment.
  const auto now = platform::clock().wallNow();
  for (const auto& r : vetraneWeightsByDate(k.weightRecords)) {
    // A weighing whose date cannot be read is kept and placed at the present moment, while its
    // label goes through the raw-date fallback.
    const auto d = vetraneParseIsoDate(r.date);
    // A dated weighing sits at noon of its day, so a zone change never moves it across midnight.
    c.inputs.points.push_back({d ? vetraneLocalMidnight(*d) + std::chrono::hours(12) : now,
                               static_cast<double>(r.weightGrams), std::to_string(r.weightGrams) + " g",
                               vetraneFormatDateOrRaw(r.date), std::nullopt});
  }
  const auto hex = petHealthHex(accent);
  // Adds one header line, so the order of the calls is the order on screen. The label is escaped
  // because the line is parsed as markup; the size works out to 9216 Pango units, or 9 pt.
  auto stat = [&](const char* en, const char* hu, double v) {
    c.headerMarkup.push_back("<span size=\"" + std::to_string(12 * PANGO_SCALE * 3 / 4) +
                             "\" weight=\"600\"><span>" +
                             Glib::Markup::escape_text(petHealthText(en, hu)) + "</span><span foreground=\"" + hex +
                             "\">" + vetraneFixed(v, 1) + " g/day</span></span>");
  };
  // Both velocities are worked out from the points, so this has to follow the loop above. When one
  // cannot be determined its line is left out instead of showing zero.
  if (const auto v = vetraneVelocityPerDay(c.inputs.points))
    stat("Growth velocity: ", "Növekedési sebesség: ", *v);
  if (const auto v = vetraneRecentVelocity(c.inputs.points))
    stat("Past 30-day velocity: ", "Utolsó 30 nap sebessége: ", *v);
  const auto birth = k.birthDate ? vetraneParseIsoDate(*k.birthDate) : std::nullopt;
  // Without a band the baseline fields keep their defaults. Birth date, sex and today's date
  // decide whether there is one; an unreadable birth date is passed on as none.
  if (const auto band = vetraneAdultWeightBaseline(birth, k.sex, vetraneLocalDate(now))) {
    c.inputs.baselineLower = band->lowerGrams;
    c.inputs.baselineUpper = band->upperGrams;
  }
  c.inputs.axisUnit = VetraneTrendAxisUnit::grams;
  c.axisTitle = petHealthText("Weight (kg)", "Súly (kg)");
  c.dataButtonLabel = petHealthText("Weight history", "Súlyelőzmények");
  c.areaLabel = petHealthText("Area chart", "Területdiagram");
  c.barLabel = petHealthText("Bar chart", "Oszlopdiagram");
  c.accentColor = accent;
  return c;
}

Gtk::Widget* kittenWeightHistoryBody(const VetraneKitten& k, std::uint32_t accent) {
  if (k.weightRecords.empty())
    return petHealthLabel(petHealthText("Not enough weigh-ins yet", "Még nincs elég mérés"), "pet-health-grey");
  auto config = kittenWeightChartConfig(k, accent);
  // The records are serialised now and the handler owns the string, so the data page shows the
  // weights the chart was built from. It must be set before the config is moved into the chart.
  config.onOpenData = [arg = KittenWeightDataInputs{k.weightRecords, accent}.toArg()] {
    pushAppPage(appNavigator(), AppPage{std::string(KittenWeightDataScreen::kPageType), arg}).detach();
  };
  auto* chart = Gtk::make_managed<VetraneTrendChart>(std::move(config));
  chart->set_name("KittenWeightChart");
  return chart;
}

Gtk::Widget* kittenVaccinationsBody(const VetraneKitten& k) {
  std::vector<Gtk::Widget*> rows;
  for (const auto& v : k.vaccinations)
    rows.push_back(petHealthMetricRow(v.vaccineName, vetraneFormatDateOrRaw(v.vaccinationDate)));
  return rowsWithDividers(rows);
}

Gtk::Widget* kittenBloodTestsBody(const VetraneKitten& k) {
  std::vector<Gtk::Widget*> rows;
  for (const auto& t : k.bloodTests) {
    // A tappable row with a rounded highlight: the test's own page.
    auto* button = Gtk::make_managed<Gtk::Button>();
    button->set_name("BloodTestRow");
    button->set_relief(Gtk::RELIEF_NONE);
    button->get_style_context()->add_class("pet-health-row");
    button->add(*petHealthMetricRow(vetraneFormatDateOrRaw(t.testDate), std::to_string(t.resultCount) + " results"));
    // Each row's handler carries a finished argument for its own test id, so it stays valid after
    // k is gone.
    button->signal_clicked().connect([arg = KittenBloodTestInputs::of(k, t.id).toArg()] {
      pushAppPage(appNavigator(), AppPage{std::string(KittenBloodTestScreen::kPageType), arg}).detach();
    });
    rows.push_back(button);
  }
  return rowsWithDividers(rows);
}

Gtk::Widget* kittenEventsBody(const VetraneKitten& k) {
  std::vector<Gtk::Widget*> rows;
  for (const auto& e : k.events) rows.push_back(petHealthMetricRow(e.title, vetraneFormatDateOrRaw(e.eventAt)));
  return rowsWithDividers(rows);
}

Gtk::Widget* kittenNotesBody(const VetraneKitten& k) {
  std::vector<Gtk::Widget*> rows;
  for (const auto& n : k.noteItems) {
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
    box->pack_start(*petHealthLabel(n.title, "pet-health-value", true), Gtk::PACK_SHRINK);
    // A note without content, or with empty content, is just its title; an empty label would still
    // take up the 4 px spacing.
    if (n.content && !n.content->empty()) box->pack_start(*petHealthLabel(*n.content, "pet-health-body", true), Gtk::PACK_SHRINK);
    rows.push_back(box);
  }
  return rowsWithDividers(rows);
}

KittenPastHealthReports::KittenPastHealthReports(std::string kittenId, std::uint32_t accent)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), scope_(appProviderContainer()), id_(std::move(kittenId)), accent_(accent) {
  set_name("KittenPastHealthReports");
  // The body box is made first because the section card wraps it. The card stays for the widget's
  // lifetime, and update() replaces only what is inside the box.
  body_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
  pack_start(*petHealthSectionCard(petHealthText("Past health reports", "Korábbi egészségügyi jelentések"), "✦",
                                   accent_, body_),
             Gtk::PACK_SHRINK);
  scope_.listen(vetraneHealthSummaryHistoryProvider(id_), [this](const auto*, const auto&) { update(); });
  // Draws the state the provider has right now; the listener above takes care of later changes.
  update();
}

// Redraws the whole body for the current state. A value is preferred to an error, so reports
// already loaded stay visible when a reload fails; with neither, the spinner shows.
void KittenPastHealthReports::update() {
  discardChildren(*body_);
  const auto& v = scope_.read(vetraneHealthSummaryHistoryProvider(id_));
  const auto* list = v.valueOrNull();
  if (!list && v.hasError()) {
    body_->pack_start(*petHealthLabel(petHealthErrorText(v.errorOrNull()), "pet-health-small", true), Gtk::PACK_SHRINK);
  } else if (!list) {
    auto* spin = Gtk::make_managed<Gtk::Spinner>();
    spin->start();
    spin->set_margin_top(8);
    spin->set_margin_bottom(8);
    body_->pack_start(*spin, Gtk::PACK_SHRINK);
  } else if (list->empty()) {
    body_->pack_start(*petHealthLabel(petHealthText("Weekly summary updates Monday morning.",
                                                    "A heti összefoglaló hétfő reggel frissül."),
                                      "pet-health-italic", true),
                      Gtk::PACK_SHRINK);
  } else {
    const auto lang = petHealthLanguageCode();
    for (std::size_t i = 0; i < list->size(); ++i) {
      const auto& s = (*list)[i];
      if (i) body_->pack_start(*petHealthDivider(18), Gtk::PACK_SHRINK);
      // Gives a formatted date, the raw text if it cannot be parsed, or empty for empty. Emptiness
      // matters in the heading: unless both ends are there, the week key is used instead of half a
      // range.
      auto day = [](const std::string& t) -> std::string {
        if (t.empty()) return t;
        const auto d = vetraneParseIsoDate(t);
        return d ? vetraneFormatDate(*d) : t;
      };
      const auto start = day(s.reportPeriodStart), end = day(s.reportPeriodEnd);
      const std::string heading = !start.empty() && !end.empty() ? start + " – " + end : s.weekKey;
      auto* h = petHealthLabel(heading, "pet-health-value");
      body_->pack_start(*h, Gtk::PACK_SHRINK);
      auto* by = petHealthLabel(petHealthText("Report by Orlaine", "Orlaine jelentése"), "pet-health-tiny");
      by->set_margin_top(2);
      body_->pack_start(*by, Gtk::PACK_SHRINK);
      const auto text = s.textForLocale(lang);
      // A report without text in this language still keeps its heading and byline, so the week
      // remains in the list.
      if (text && text->find_first_not_of(" \t\r\n") != std::string::npos) {
        auto* b = vetraneHealthSummaryBody(*text, "pet-health-body");
        b->set_margin_top(6);
        body_->pack_start(*b, Gtk::PACK_SHRINK);
      }
    }
  }
  // GTK 3 widgets start hidden and these were added after any earlier show_all(), so each redraw
  // has to show them.
  body_->show_all();
}

}  // namespace vantrel
