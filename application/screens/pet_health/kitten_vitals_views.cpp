/*
 * Turns a tracked cat's heart and breathing readings into labels, chips and charts, and lays out
 * the weekly summary text. The compact column and the chips are drawn once from the pet they are
 * given. The charts instead follow the vitals history provider: the section asks it to load after
 * the first frame, and each change it reports runs updateCharts(), which redraws them from
 * scratch.
 */
#include "application/screens/pet_health/kitten_vitals_views.h"

#include <glibmm/markup.h>
#include <sstream>

#include <glibmm/main.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/label.h>

#include "application/core/common/app_provider_container.h"
#include "application/core/pet_health/vetrane_dates.h"
#include "application/core/pet_health/weight_diff_rules.h"
#include "application/core/pets/kitten_vitals.h"
#include "application/screens/pet_health/pet_health_kit.h"
#include "application/widgets/kit/container_children.h"
#include "application/widgets/pet_health/vetrane_trend_chart.h"
#include "platform/async/clock.h"
#include "platform/state/state.h"

namespace vantrel {

namespace {

const char* kindIcon(KittenVitalKind k) { return k == KittenVitalKind::heart ? "♥" : "≋"; }
std::uint32_t kindColour(KittenVitalKind k) { return k == KittenVitalKind::heart ? 0xFFDC2626 : 0xFF0EA5E9; }

// The height is requested even when there is no text, so rows with and without a reading line up:
// at px 20 the label asks for at least 24 pixels.
Gtk::Widget* metricLine(const std::optional<KittenVitalLine>& line, int px, const char* weight, bool centred) {
  auto* l = Gtk::make_managed<Gtk::Label>();
  l->set_xalign(centred ? 0.5 : 0);
  l->set_size_request(-1, static_cast<int>(px * 1.2));
  if (line && !line->text.empty())
    l->set_markup(petHealthSpan(kindIcon(line->kind), kindColour(line->kind), "bold", 11) + " " +
                  petHealthSpan(line->text, petHealthOnPage(kittenVitalLineColour(*line)), weight, px));
  return l;
}

// A day key split at "-" into three whole numbers is that local day; anything else is now.
std::chrono::system_clock::time_point dayKeyDate(const std::string& key) {
  // Aiming at noon leaves room for a clock change: if the clock shifts by an hour that morning,
  // the point lands at 11:00 or 13:00, still on the right day.
  if (auto d = vetraneParseDate(key)) return vetraneLocalMidnight(*d) + std::chrono::hours(12);
  return platform::clock().wallNow();
}

}  // namespace

// A null pet, or one whose vitals are not to be shown, gives two empty rows rather than no column.
// If a kind occurred twice among the lines, the later one would win.
Gtk::Widget* kittenVitalsCompactColumn(const TractivePet* pet, bool centred, int px, const char* weight) {
  auto* col = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
  col->set_name("KittenVitalsCompactColumn");
  std::optional<KittenVitalLine> heart, resp;
  if (pet && pet->showVitalsUi())
    for (const auto& l : kittenVitalLinesForPet(*pet, petHealthHungarian()))
      (l.kind == KittenVitalKind::heart ? heart : resp) = l;
  col->pack_start(*metricLine(heart, px, weight, centred), Gtk::PACK_SHRINK);
  col->pack_start(*metricLine(resp, px, weight, centred), Gtk::PACK_SHRINK);
  return col;
}

// Splits the text at line ends and trims each line, including the carriage return of Windows line
// ends. "A", a blank line and " B " give two labels, "A" and "B". With fewer than two non-blank
// lines the whole text becomes one trimmed label, which is empty for empty text.
Gtk::Widget* vetraneHealthSummaryBody(const std::string& text, const char* cssClass) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    const auto a = line.find_first_not_of(" \t\r");
    if (a == std::string::npos) continue;
    lines.push_back(line.substr(a, line.find_last_not_of(" \t\r") - a + 1));
  }
  auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 3);
  if (lines.size() < 2) {
    const auto a = text.find_first_not_of(" \t\r\n");
    const std::string whole = a == std::string::npos ? "" : text.substr(a, text.find_last_not_of(" \t\r\n") - a + 1);
    box->pack_start(*petHealthLabel(whole, cssClass, true), Gtk::PACK_SHRINK);
  } else {
    for (const auto& l : lines) box->pack_start(*petHealthLabel(l, cssClass, true), Gtk::PACK_SHRINK);
  }
  return box;
}

// Copies the id and range limits because updateCharts() needs them later, and keeps no reference
// to the pet. The chips are not redrawn, so new readings need a new section.
KittenVitalsSection::KittenVitalsSection(const TractivePet& pet, std::uint32_t accent)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8),
      scope_(appProviderContainer()),
      petId_(pet.id),
      heartLower_(pet.heartRangeLower),
      heartUpper_(pet.heartRangeUpper),
      respLower_(pet.respiratoryRangeLower),
      respUpper_(pet.respiratoryRangeUpper),
      accent_(accent) {
  set_name("KittenVitalsSection");
  pack_start(*petHealthLabel(petHealthText("Today's average", "Mai átlag"), "pet-health-small"), Gtk::PACK_SHRINK);
  auto* chips = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
  chips->set_homogeneous(true);
  const bool hu = petHealthHungarian();
  auto chip = [&](KittenVitalKind kind, const std::optional<int>& reading, const std::optional<std::string>& status,
                  const char* unit, const std::string& name) {
    // A reading of 0 counts as missing, like an absent one. A status alone is enough for a chip,
    // which then carries the name of the measure in place of a number.
    const bool has = reading.value_or(0) >= 1 || (status && !status->empty());
    if (!has) return;
    const std::string label = reading.value_or(0) >= 1 ? std::to_string(*reading) + unit : name;
    const bool range = kittenVitalsIsRangeStatus(status);
    std::string subtitle;
    // The status text is left out only when there is a number and the status is not a range
    // status. A chip without a number always asks for the status label, since the name alone would
    // say nothing about the cat.
    if (!(reading.value_or(0) >= 1 && !range)) subtitle = kittenVitalsStatusLabel(status, hu);
    // The normal colour is the page's ink, so a normal reading reads on a dark page too.
    const auto colour = kittenVitalsStatusColour(status, petHealthInkColour());
    auto* tile = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
    tile->get_style_context()->add_class("pet-health-summary");
    auto css = Gtk::CssProvider::create();
    css->load_from_data(".pet-health-summary { background-color: alpha(" + petHealthHex(accent_) + ", 0.10); }");
    // The provider is attached to this tile's own style context, so the tint does not reach other
    // widgets with the same class. Its priority is above the application level, so it wins over
    // rules set there.
    tile->get_style_context()->add_provider(css, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 3);
    auto* head = Gtk::make_managed<Gtk::Label>();
    head->set_xalign(0);
    head->set_markup(petHealthSpan(kindIcon(kind), kindColour(kind), "bold", 16) + " " +
                     petHealthSpan(label, colour, "bold", 18));
    tile->pack_start(*head, Gtk::PACK_SHRINK);
    if (!subtitle.empty()) {
      auto* sub = Gtk::make_managed<Gtk::Label>();
      sub->set_xalign(0);
      sub->set_margin_start(20);
      sub->set_markup(petHealthSpan(subtitle, colour, "600", 11));
      tile->pack_start(*sub, Gtk::PACK_SHRINK);
    }
    chips->pack_start(*tile, Gtk::PACK_EXPAND_WIDGET);
  };
  chip(KittenVitalKind::heart, pet.heartRateBpm, pet.heartRateStatus, " bpm",
       petHealthText("Heart rate", "Szívritmus"));
  chip(KittenVitalKind::respiratory, pet.respiratoryRateRpm, pet.respiratoryRateStatus, " rpm",
       petHealthText("Respiratory rate", "Légzésszám"));
  pack_start(*chips, Gtk::PACK_SHRINK);
  charts_box_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);
  pack_start(*charts_box_, Gtk::PACK_SHRINK);
  pack_start(*petHealthLabel(petHealthText("Tractive is not a medical device. While it can detect health trends, "
                                           "always seek advice from a vet.",
                                           "A Tractive nem orvosi eszköz. Egészségügyi kérdésben mindig kérj "
                                           "tanácsot állatorvostól."),
                             "pet-health-tiny", true),
             Gtk::PACK_SHRINK);
  scope_.listen(kittenVitalsHistoryProvider, [this](const auto*, const auto&) { updateCharts(); });
  // Draws whatever history is already held, so the charts need not wait for the request below. The
  // chart box must exist by now, as updateCharts() fills it.
  updateCharts();
  // Asks once, after the first frame.
  Glib::signal_idle().connect_once([id = petId_] {
    // Captures a copy of the id and not the section, so the call still works if the section is
    // destroyed before the idle runs. The result comes back through the provider's listener, not
    // from here.
    platform::state::notifierOf(appProviderContainer(), kittenVitalsHistoryProvider).loadHistory(id).detach();
  });
}

// The box is emptied and the count reset together, so chartCount() matches the charts on the page
// after each pass.
void KittenVitalsSection::updateCharts() {
  discardChildren(*charts_box_);
  charts_ = 0;
  const auto days = scope_.read(kittenVitalsHistoryProvider).daysFor(petId_);
  auto series = [&](bool heart) {
    std::vector<VetraneChartPoint> pts;
    for (const auto& d : days) {
      const auto v = heart ? d.heartRateBpm : d.respiratoryRateRpm;
      // Days without a reading, or with 0, are skipped rather than plotted, so they do not pull
      // the line down to zero. Readings of 60, 0 and 62 give two points.
      if (v.value_or(0) >= 1)
        pts.push_back({dayKeyDate(d.dayKey), static_cast<double>(*v), std::to_string(*v) + (heart ? " bpm" : " rpm"),
                       d.dayKey, std::nullopt});
    }
    // A measure without a single usable day gets no chart and does not raise the count, so the
    // section can hold none, one or two.
    if (pts.empty()) return;
    const std::string title = heart ? petHealthText("Heart rate", "Szívritmus")
                                    : petHealthText("Respiratory rate", "Légzésszám");
    VetraneTrendChartConfig c;
    c.inputs.points = std::move(pts);
    const auto lo = heart ? heartLower_ : respLower_, hi = heart ? heartUpper_ : respUpper_;
    // Each limit is set on its own, so a pet with only one of them still passes that one to the
    // chart.
    if (lo) c.inputs.safeZoneLower = *lo;
    if (hi) c.inputs.safeZoneUpper = *hi;
    c.axisTitle = title;
    c.headerMarkup = {"<b>" + Glib::Markup::escape_text(title) + "</b>"};
    c.dataButtonLabel = petHealthText("Show activity data", "Aktivitásadatok megjelenítése");
    c.areaLabel = petHealthText("Area chart", "Területdiagram");
    c.barLabel = petHealthText("Bar chart", "Oszlopdiagram");
    c.accentColor = accent_;
    charts_box_->pack_start(*Gtk::make_managed<VetraneTrendChart>(std::move(c)), Gtk::PACK_SHRINK);
    ++charts_;
  };
  // Heart rate goes first, because the charts stack in the order they are packed.
  series(true);
  series(false);
  // Later passes run when the section may already be on screen, and new GTK 3 widgets start
  // hidden, so they must be shown here.
  charts_box_->show_all();
}

}  // namespace vantrel
