/*
 * Shows one blood test and its interpretation, driven by a handful of state fields rather than by
 * editing widgets in place. The constructor decodes the page argument and starts load(), which
 * fills detail_ or error_; after a successful fetch it goes on to loadInterpretation(), whose
 * failures stay inside the interpretation card. Each step changes the fields and then calls
 * update(), which throws the body away and rebuilds it from them. The card builders read detail_,
 * so update() calls them only once it is set. The free helpers at the top lay out the badges and
 * the five-column result table.
 */
#include "application/screens/pet_health/kitten_blood_test_screen.h"

#include <gtkmm/button.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/flowbox.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/spinner.h>

#include "application/core/common/app_provider_container.h"
#include "application/core/pet_health/vetrane_blood_test_rules.h"
#include "application/core/pet_health/vetrane_health_cache.h"
#include "application/core/pet_health/vetrane_service.h"
#include "application/core/pet_health/vetrane_trend_rules.h"
#include "application/core/session/offline_state.h"
#include "application/core/session/session_state.h"
#include "application/core/shell/app_page.h"
#include "application/core/transport/api_provider.h"
#include "application/screens/pet_health/pet_health_kit.h"
#include "application/widgets/kit/container_children.h"
#include "application/widgets/kit/vantrel_refresh_indicator.h"
#include "application/widgets/shell/app_bar_back.h"

namespace vantrel {

// Writes an absent optional as JSON null, which fromArg() reads back as absent, so the two
// functions must agree on the key names.
std::string KittenBloodTestInputs::toArg() const {
  const auto opt = [](const std::optional<std::string>& v) { return v ? nlohmann::json(*v) : nlohmann::json(); };
  return nlohmann::json{{"kittenId", kittenId}, {"name", name},       {"sex", opt(sex)}, {"birthDate", opt(birthDate)},
                        {"species", opt(species)}, {"testId", testId}}
      .dump();
}

// Does not throw on a bad argument: text that is not a JSON object yields inputs with empty
// strings and no optionals. A missing or wrongly typed key affects just its own field.
KittenBloodTestInputs KittenBloodTestInputs::fromArg(const std::string& arg) {
  KittenBloodTestInputs in;
  // The false turns parse exceptions off; malformed text gives a discarded value, which
  // is_object() then rejects.
  const auto j = nlohmann::json::parse(arg, nullptr, false);
  if (!j.is_object()) return in;
  // The type check comes before get() because get<std::string>() throws on null or a number, and
  // toArg() does write nulls.
  const auto text = [&](const char* k) -> std::optional<std::string> {
    const auto it = j.find(k);
    return it != j.end() && it->is_string() ? std::optional(it->get<std::string>()) : std::nullopt;
  };
  in.kittenId = text("kittenId").value_or("");
  in.name = text("name").value_or("");
  in.sex = text("sex");
  in.birthDate = text("birthDate");
  in.species = text("species");
  in.testId = text("testId").value_or("");
  return in;
}

KittenBloodTestInputs KittenBloodTestInputs::of(const VetraneKitten& k, const std::string& testId) {
  return {k.id, k.name, k.sex, k.birthDate, k.species, testId};
}

namespace {

// The colour argument is the name of a CSS class, not a colour value.
Gtk::Label* badge(const std::string& text, const char* colour) {
  auto* l = Gtk::make_managed<Gtk::Label>(text);
  l->get_style_context()->add_class("pet-health-badge");
  l->get_style_context()->add_class(colour);
  l->set_valign(Gtk::ALIGN_CENTER);
  return l;
}

// The icon takes iconColour, while the text gets its look from the value or body class chosen by
// bold. An empty tooltip sets none.
Gtk::Widget* summaryItem(const std::string& icon, const std::string& text, std::uint32_t iconColour, bool bold,
                         const std::string& tooltip = {}) {
  auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
  auto* i = Gtk::make_managed<Gtk::Label>();
  i->set_markup(petHealthSpan(icon, iconColour, "normal", 14));
  row->pack_start(*i, Gtk::PACK_SHRINK);
  row->pack_start(*petHealthLabel(text, bold ? "pet-health-value" : "pet-health-body"), Gtk::PACK_SHRINK);
  if (!tooltip.empty()) row->set_tooltip_text(tooltip);
  return row;
}

// The flag's pill: HIGH and LOW (and any other text) red, NORMAL green.
Gtk::Widget* flagBadge(const std::optional<std::string>& flag) {
  // A result without a flag still gets an empty box, so the row keeps five cells and the last
  // column its width.
  if (!flag) return Gtk::make_managed<Gtk::Box>();
  // The comparison is exact, so a flag spelled "normal" would come out red.
  auto* b = badge(*flag, *flag == "NORMAL" ? "pet-health-badge-green" : "pet-health-badge-red");
  b->set_halign(Gtk::ALIGN_END);
  return b;
}

// Column widths in the proportions 2.8 : 1.0 : 1.1 : 1.4 : 1.1 of a 640 px table.
constexpr double kColumnWeights[] = {2.8, 1.0, 1.1, 1.4, 1.1};
constexpr int kTableWidth = 640;
// The 7.4 is the sum of the weights and must change with them. The cast truncates: the first
// column gets 2.8 / 7.4 * 624 = 236 px, the second 84. The index must stay below the five weights.
int columnWidth(int i) { return static_cast<int>(kColumnWeights[i] / 7.4 * (kTableWidth - 16)); }

// Builds the header as well as the result rows, so that their columns line up. Cells must be
// non-null and at most five, one per column weight; a null background leaves the row without an
// extra class.
Gtk::Box* tableRow(std::vector<Gtk::Widget*> cells, const char* background) {
  auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 0);
  row->get_style_context()->add_class("pet-health-blood-row");
  if (background) row->get_style_context()->add_class(background);
  for (std::size_t i = 0; i < cells.size(); ++i) {
    // The size request is a minimum width; -1 leaves the height to the content, so a row grows
    // with its tallest cell.
    cells[i]->set_size_request(columnWidth(static_cast<int>(i)), -1);
    if (i + 1 < cells.size()) cells[i]->set_margin_end(10);
    // Spare width goes to the first column alone. The others stay at their own size, which keeps
    // them aligned from row to row.
    row->pack_start(*cells[i], i == 0 ? Gtk::PACK_EXPAND_WIDGET : Gtk::PACK_SHRINK);
  }
  return row;
}

// The alignment moves the text inside the cell, so right-aligned numbers end at the same edge down
// the column.
Gtk::Label* cellText(const std::string& text, const char* cssClass, bool right) {
  auto* l = petHealthLabel(text, cssClass, true);
  l->set_xalign(right ? 1 : 0);
  return l;
}

}  // namespace

// bodyBox_ has to exist before update() runs. That first update() shows the loading placeholder,
// since loading_ starts out true, and load() is then detached because a constructor cannot wait
// for it.
KittenBloodTestScreen::KittenBloodTestScreen(const AppPage& page)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), scope_(appProviderContainer()), in_(KittenBloodTestInputs::fromArg(page.arg)) {
  ensurePetHealthStyles();
  set_name(std::string(kPageType));
  get_style_context()->add_class("app-page");
  auto* bar = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
  bar->get_style_context()->add_class("app-bar");
  bar->pack_start(*appBarBackAndHomeLeading(petHealthText("Home", "Kezdőlap")), Gtk::PACK_SHRINK);
  auto* title = Gtk::make_managed<Gtk::Label>(petHealthText("Blood Test Result", "Vérkép eredmény"));
  title->get_style_context()->add_class("app-bar-title");
  bar->pack_start(*title, Gtk::PACK_SHRINK);
  pack_start(*bar, Gtk::PACK_SHRINK);
  bodyBox_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
  pack_start(*bodyBox_, Gtk::PACK_EXPAND_WIDGET);
  update();
  show_all();
  load().detach();
}

// The order of the tests sets the priority. loadInterpretation() keeps the earlier interpretation_
// while it runs and when it fails, so loading and failure must be tested first or the old text
// would hide them. With nothing fetched, as after an offline start, the result is unavailable.
KittenBloodTestScreen::Reading KittenBloodTestScreen::reading() const {
  if (interpretationLoading_) return Reading::loading;
  if (interpretationError_) return Reading::failed;
  if (interpretation_ && interpretation_->pending) return Reading::pending;
  if (interpretation_ && interpretation_->hasText()) return Reading::text;
  return Reading::unavailable;
}

// Runs at start, from Retry and from the pull to refresh. It clears the old errors but keeps
// detail_, so update() can hide the earlier result behind the placeholder or an error without
// losing it. OwnerGone is rethrown in each handler before any member is touched; the other
// exceptions become screen state.
platform::Task<void> KittenBloodTestScreen::load() {
  loading_ = true;
  error_.reset();
  interpretationError_.reset();
  update();
  auto& c = appProviderContainer();
  VetraneHealthCache cache(c.read(localDbProvider));
  // Offline, the cache is the sole source and the interpretation is not requested.
  if (c.read(isOfflineProvider)) {
    std::optional<VetraneBloodTestDetail> cached;
    try {
      cached = co_await platform::guarded(lifetime_, cache.readBloodTest(in_.kittenId, in_.testId));
    } catch (const platform::OwnerGone&) {
      throw;
    } catch (const std::exception& e) {
      // Kept so that the generic "No cached blood test" text below does not replace the message of
      // a failed read.
      error_ = e.what();
    }
    if (cached) detail_ = std::move(cached);
    else if (!error_) error_ = "No cached blood test";
    loading_ = false;
    update();
    co_return;
  }
  // C++ does not allow co_await inside a catch block, so the exception is stored here and the
  // cache is read after the handler has ended.
  std::exception_ptr failure;
  try {
    VetraneService service(c.read(apiProvider));
    auto fetched = co_await platform::guarded(lifetime_, service.getBloodTest(in_.kittenId, in_.testId));
    // The cache row is made while fetched is still whole; further down it is moved into detail_.
    auto row = bloodDetailToCacheJson(fetched);
    co_await platform::guarded(lifetime_, cache.writeBloodTest(in_.kittenId, in_.testId, std::move(row)));
    detail_ = std::move(fetched);
    // Loading ends before the interpretation is requested, so the results are on screen while its
    // card still shows a spinner.
    loading_ = false;
    update();
    // Ordinary failures are caught inside loadInterpretation(), so a missing interpretation does
    // not send an already shown result down the cache path.
    co_await loadInterpretation();
    co_return;
  } catch (const platform::OwnerGone&) {
    throw;
  } catch (const std::exception&) {
    failure = std::current_exception();
  }
  std::optional<VetraneBloodTestDetail> cached;
  try {
    cached = co_await platform::guarded(lifetime_, cache.readBloodTest(in_.kittenId, in_.testId));
  } catch (const platform::OwnerGone&) {
    // A failing cache read is dropped here on purpose of the message: the user then sees the error
    // of the server attempt, held in failure.
    throw;
  } catch (const std::exception&) {
  }
  // A cached copy is shown without an error message; the stored failure reaches the user only when
  // there is no copy.
  if (cached) detail_ = std::move(cached);
  else error_ = petHealthErrorText(failure);
  loading_ = false;
  update();
}

// Also runs alone, from the Retry button in the interpretation card, so the test itself is not
// fetched again. Both calls to update() rebuild the whole body, the first for the spinner and the
// second for the outcome.
platform::Task<void> KittenBloodTestScreen::loadInterpretation() {
  interpretationLoading_ = true;
  interpretationError_.reset();
  update();
  try {
    VetraneService service(appProviderContainer().read(apiProvider));
    interpretation_ =
        co_await platform::guarded(lifetime_, service.getBloodTestInterpretation(in_.kittenId, in_.testId));
  } catch (const platform::OwnerGone&) {
    throw;
  } catch (const std::exception&) {
    // interpretation_ is left as it was; reading() reports the failure because it tests the error
    // first.
    interpretationError_ = petHealthErrorText(std::current_exception());
  }
  interpretationLoading_ = false;
  update();
}

// Picks one body in the order loading, error, nothing, detail. The error comes before detail_
// because a failed reload may leave an older detail_ in place.
void KittenBloodTestScreen::update() {
  discardChildren(*bodyBox_);
  // sectionCard() appends to this list, so without the reset each rebuild would add the titles
  // again.
  sections_.clear();
  // The button belonged to the body just discarded. The pointer stays null except in the failed
  // state.
  retry_ = nullptr;
  if (loading_) {
    body_ = Body::loading;
    bodyText_ = showPetHealthPlaceholder(*bodyBox_, PetHealthPlaceholder::loading);
    return;
  }
  if (error_) {
    body_ = Body::failed;
    auto* col = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);
    col->set_valign(Gtk::ALIGN_CENTER);
    bodyText_ = showPetHealthPlaceholder(*col, PetHealthPlaceholder::failed, *error_);
    retry_ = Gtk::make_managed<Gtk::Button>(petHealthText("Retry", "Újra"));
    retry_->set_name("BloodTestRetry");
    retry_->get_style_context()->add_class("suggested-action");
    retry_->set_halign(Gtk::ALIGN_CENTER);
    retry_->signal_clicked().connect([this] { load().detach(); });
    col->pack_start(*retry_, Gtk::PACK_SHRINK);
    bodyBox_->pack_start(*col, Gtk::PACK_EXPAND_WIDGET);
    bodyBox_->show_all();
    return;
  }
  if (!detail_) {
    body_ = Body::empty;
    bodyText_.clear();
    return;
  }
  body_ = Body::detail;
  bodyText_.clear();
  auto* scroll = Gtk::make_managed<Gtk::ScrolledWindow>();
  // No sideways scrolling for the page as a whole; the wide result tables scroll inside their own
  // cards.
  scroll->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_ALWAYS);
  auto* list = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 14);
  list->set_margin_start(16);
  list->set_margin_end(16);
  list->set_margin_top(12);
  list->set_margin_bottom(24);
  list->set_halign(Gtk::ALIGN_FILL);
  list->pack_start(*summaryCard(), Gtk::PACK_SHRINK);
  if (detail_->notes) {
    // Notes made up of whitespace get no card. Otherwise both ends are trimmed: for "  ok " a is 2
    // and b is 3, so substr(2, 2) gives "ok".
    const auto a = detail_->notes->find_first_not_of(" \t\r\n");
    if (a != std::string::npos) {
      const auto b = detail_->notes->find_last_not_of(" \t\r\n");
      auto* card = petHealthSurfaceCard();
      auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
      row->pack_start(*petHealthLabel("📄", "pet-health-body"), Gtk::PACK_SHRINK);
      row->pack_start(*petHealthLabel(detail_->notes->substr(a, b - a + 1), "pet-health-body", true),
                      Gtk::PACK_EXPAND_WIDGET);
      card->pack_start(*row, Gtk::PACK_SHRINK);
      list->pack_start(*card, Gtk::PACK_SHRINK);
    }
  }
  for (const auto& s : vetraneBloodTestSections(*detail_)) list->pack_start(*sectionCard(s.category, s.results), Gtk::PACK_SHRINK);
  list->pack_start(*interpretationCard(), Gtk::PACK_SHRINK);
  // At most 920 wide, centred.
  const int width = get_allocated_width();
  if (width > 920) list->set_size_request(920, -1);
  // With 1200 px available the list asks for 920 and is centred; with 800 it fills the width
  // inside its margins.
  list->set_halign(width > 920 ? Gtk::ALIGN_CENTER : Gtk::ALIGN_FILL);
  list->set_valign(Gtk::ALIGN_START);
  scroll->add(*list);
  // The indicator is handed the task of load() itself, where the Retry button detaches it.
  auto* pull = Gtk::make_managed<VantrelRefreshIndicator>([this] { return load(); }, *scroll);
  bodyBox_->pack_start(*pull, Gtk::PACK_EXPAND_WIDGET);
  bodyBox_->show_all();
}

// Needs detail_ to be set. Name and result count are shown in each case; the date, lab, method,
// age and abnormal count are left out when they have no value to show.
Gtk::Widget* KittenBloodTestScreen::summaryCard() {
  const bool hu = petHealthHungarian();
  const auto accent = vetraneKittenAccent(in_.sex);
  auto* card = petHealthSurfaceCard();
  card->set_name("BloodTestSummary");
  auto* flow = Gtk::make_managed<Gtk::FlowBox>();
  flow->set_selection_mode(Gtk::SELECTION_NONE);
  flow->set_min_children_per_line(2);
  flow->set_max_children_per_line(8);
  flow->set_valign(Gtk::ALIGN_START);
  flow->set_column_spacing(14);
  flow->set_row_spacing(8);
  flow->set_homogeneous(false);
  const auto add = [&](Gtk::Widget* w) { flow->add(*w); };
  add(summaryItem("🐾", in_.name, accent, true));
  // The date is formatted at noon rather than midnight, so an hour's clock change cannot push it
  // onto a neighbouring day. A date that does not parse is left out.
  if (const auto d = vetraneParseIsoDate(detail_->testDate))
    add(summaryItem("📅", vetraneFormatSkeleton(vetraneLocalMidnight(*d) + std::chrono::hours(12), "yMMMMd"),
                    petHealthInkColour(), false, petHealthText("Blood work date", "Vérvétel dátuma")));
  if (detail_->labName && !detail_->labName->empty())
    add(summaryItem("🏢", *detail_->labName, petHealthInkColour(), false));
  if (detail_->labNo && !detail_->labNo->empty()) add(summaryItem("🏷", "# " + *detail_->labNo, petHealthInkColour(), false));
  if (detail_->ocrMethod && !detail_->ocrMethod->empty()) add(badge(*detail_->ocrMethod, "pet-health-badge-grey"));
  if (const auto age = vetraneAgeAtBloodTest(in_.birthDate, detail_->testDate, hu))
    add(summaryItem("🎂", *age, petHealthInkColour(), false,
                    petHealthText("Age when blood work was done", "Életkor a vérvételkor")));
  add(badge(std::to_string(detail_->results.size()) + petHealthText(" results", " eredmény"), "pet-health-badge-grey"));
  if (const int abnormal = detail_->abnormalCount(); abnormal > 0)
    add(badge(std::to_string(abnormal) + petHealthText(" abnormal", " eltérés"), "pet-health-badge-red"));
  card->pack_start(*flow, Gtk::PACK_SHRINK);
  return card;
}

// Adds its title to sections_ as a side effect, so the order of the calls in update() is the order
// sectionTitles() reports.
Gtk::Widget* KittenBloodTestScreen::sectionCard(const std::string& category, const std::vector<VetraneTestResult>& results) {
  const auto title = vetraneBloodCategoryTitle(category, petHealthHungarian());
  sections_.push_back(title);
  auto* card = petHealthSurfaceCard();
  card->set_spacing(4);
  card->pack_start(*petHealthLabel(title, "pet-health-title"), Gtk::PACK_SHRINK);
  card->pack_start(*petHealthLabel(std::to_string(results.size()) + petHealthText(" parameters", " paraméter"),
                                   "pet-health-subtitle"),
                   Gtk::PACK_SHRINK);
  card->pack_start(*petHealthDivider(12), Gtk::PACK_SHRINK);
  auto* table = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
  // The table keeps at least this width even in a narrow window, which is what makes the sideways
  // scroller below necessary.
  table->set_size_request(kTableWidth, -1);
  table->pack_start(*tableRow({cellText(petHealthText("Parameter", "Paraméter"), "pet-health-tiny", false),
                               cellText(petHealthText("Value", "Érték"), "pet-health-tiny", true),
                               cellText(petHealthText("Unit", "Egység"), "pet-health-tiny", false),
                               cellText(petHealthText("Reference", "Referencia"), "pet-health-tiny", false),
                               cellText(petHealthText("Flag", "Jelzés"), "pet-health-tiny", true)},
                              nullptr),
                    Gtk::PACK_SHRINK);
  const std::string species = in_.species.value_or("");
  for (std::size_t i = 0; i < results.size(); ++i) {
    const auto& r = results[i];
    auto* name = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 1);
    auto* line = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 4);
    // A sub-parameter is indented and marked with an arrow to set it under its parent. The indent
    // is inside the name cell, so the other columns do not shift.
    if (r.isSubParameter()) {
      line->set_margin_start(14);
      line->pack_start(*petHealthLabel("↳", "pet-health-grey"), Gtk::PACK_SHRINK);
    }
    line->pack_start(*cellText(r.displayParamName(), "pet-health-value", false), Gtk::PACK_EXPAND_WIDGET);
    name->pack_start(*line, Gtk::PACK_SHRINK);
    if (r.parameter && vetraneLooksReadable(r.parameter->nameGr))
      name->pack_start(*cellText(*r.parameter->nameGr, "pet-health-tiny", false), Gtk::PACK_SHRINK);
    // The row and value styling follow isAbnormal(), whereas the badge colour follows the flag's
    // text.
    const bool abnormal = r.isAbnormal();
    // Abnormal rows take their own background but still count in the striping: if row 1 is
    // abnormal, rows 0 and 2 are both even.
    auto* row = tableRow({name, cellText(vetraneFormatBloodValue(r), abnormal ? "pet-health-blood-abnormal" : "pet-health-body", true),
                          cellText(r.unit.value_or("—"), "pet-health-body", false),
                          cellText(vetraneFormatBloodReference(r, species), "pet-health-body", false), flagBadge(r.flag)},
                         abnormal ? "pet-health-blood-row-abnormal"
                                  : (i % 2 == 0 ? "pet-health-blood-row-even" : "pet-health-blood-row-odd"));
    row->set_name(abnormal ? "BloodResultAbnormal" : "BloodResult");
    table->pack_start(*row, Gtk::PACK_SHRINK);
  }
  // Narrower than the table: it scrolls sideways.
  auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
  scroller->set_policy(Gtk::POLICY_AUTOMATIC, Gtk::POLICY_NEVER);
  // With vertical scrolling off, the scroller passes on the table's full height, and the page's
  // outer scroller moves through the rows.
  scroller->set_propagate_natural_height(true);
  scroller->add(*table);
  card->pack_start(*scroller, Gtk::PACK_SHRINK);
  return card;
}

// Draws the state given by reading(). The text case may dereference interpretation_ because
// reading() returns text only when it holds a value.
Gtk::Widget* KittenBloodTestScreen::interpretationCard() {
  const auto accent = vetraneKittenAccent(in_.sex);
  auto* body = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 6);
  switch (reading()) {
    case Reading::loading: {
      auto* spin = Gtk::make_managed<Gtk::Spinner>();
      spin->start();
      spin->set_halign(Gtk::ALIGN_START);
      body->pack_start(*spin, Gtk::PACK_SHRINK);
      break;
    }
    case Reading::failed: {
      body->pack_start(*petHealthLabel(petHealthText("Could not load Orlaine's interpretation.",
                                                     "Nem sikerült betölteni Orlaine értelmezését."),
                                       "pet-health-body", true),
                       Gtk::PACK_SHRINK);
      auto* retry = Gtk::make_managed<Gtk::Button>(petHealthText("Retry", "Újra"));
      retry->set_name("InterpretationRetry");
      retry->set_halign(Gtk::ALIGN_START);
      retry->signal_clicked().connect([this] { loadInterpretation().detach(); });
      body->pack_start(*retry, Gtk::PACK_SHRINK);
      break;
    }
    case Reading::pending:
      body->pack_start(
          *petHealthLabel(petHealthText("Orlaine will review this panel about an hour after it was entered in Brennic Vetrane.",
                                        "Orlaine kb. 1 órával az Brennic Vetrane-be rögzítés után fogja átnézni ezt a panelt."),
                          "pet-health-italic", true),
          Gtk::PACK_SHRINK);
      break;
    case Reading::text:
      body->pack_start(*petHealthLabel(petHealthText("Report by Orlaine", "Orlaine jelentése"), "pet-health-tiny"),
                       Gtk::PACK_SHRINK);
      // If there is no text for the user's language, the label is left blank.
      body->pack_start(
          *petHealthLabel(interpretation_->textForLocale(petHealthLanguageCode()).value_or(""), "pet-health-body", true),
          Gtk::PACK_SHRINK);
      break;
    case Reading::unavailable:
      body->pack_start(*petHealthLabel(petHealthText("Orlaine's interpretation is not available yet.",
                                                     "Orlaine értelmezése még nem érhető el."),
                                       "pet-health-italic", true),
                       Gtk::PACK_SHRINK);
      break;
  }
  auto* card = petHealthSectionCard(
      petHealthText("What does Orlaine think about this report? 🤔", "Mit gondol Orlaine erről a leletéről? 🤔"), "✨",
      accent, body);
  card->set_name("BloodTestInterpretation");
  // A provider added to one widget's style context affects that widget alone, so the accent border
  // does not spread to other boxes. The raised priority lets it win over rules installed at the
  // plain application priority.
  auto css = Gtk::CssProvider::create();
  css->load_from_data("box { border-color: alpha(" + petHealthHex(accent) + ", 0.45); }");
  card->get_style_context()->add_provider(css, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 3);
  return card;
}

}  // namespace vantrel
