/*
 * Shows one cat's health record and lets the user add a weight, export a report or pull to
 * refresh. The constructor subscribes to the providers, and update() redraws the whole body from
 * their current values: a placeholder when the record is hidden, failed or loading, otherwise its
 * sections. The actions don't redraw the body themselves; a refresh or a saved weight invalidates
 * the record's provider, whose listener leads back to update(). Waits through guarded() are tied
 * to lifetime_ and end with the page, while the post in saveWeight runs on without it.
 */
#include "application/screens/pet_health/kitten_health_detail_screen.h"

#include <gtkmm/scrolledwindow.h>

#include "application/core/common/app_provider_container.h"
#include "application/core/errors/api_error_message.h"
#include "platform/async/completer.h"
#include "application/core/data/state_inputs.h"
#include "application/core/pet_health/vetrane_kittens_providers.h"
#include "application/core/pet_health/vetrane_prefs.h"
#include "application/core/pet_health/vetrane_service.h"
#include "application/core/pet_health/vetrane_trend_rules.h"
#include "application/core/pets/kitten_tracking.h"
#include "application/core/pets/kitten_vitals.h"
#include "application/core/session/offline_state.h"
#include "application/core/shell/app_page.h"
#include "application/core/transport/api_provider.h"
#include "application/screens/pet_health/kitten_activity_sections.h"
#include "application/screens/pet_health/kitten_health_sections.h"
#include "application/screens/pet_health/kitten_information_card.h"
#include "application/screens/pet_health/kitten_vitals_views.h"
#include "application/screens/pet_health/pet_health_kit.h"
#include "application/screens/pet_health/vetrane_health_report_export.h"
#include "application/screens/pet_health/vetrane_health_report_hand_off.h"
#include "application/widgets/kit/container_children.h"
#include "application/widgets/kit/vantrel_refresh_indicator.h"
#include "application/widgets/pet_health/vetrane_weight_gram_dial.h"
#include "application/widgets/shell/app_bar_back.h"
#include "application/widgets/shell/app_toast.h"
#include "platform/state/state.h"

namespace vantrel {

KittenHealthDetailScreen::KittenHealthDetailScreen(const AppPage& page)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), scope_(appProviderContainer()), id_(page.arg) {
  ensurePetHealthStyles();
  set_name(std::string(kPageType));
  get_style_context()->add_class("app-page");
  auto* bar = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
  bar->get_style_context()->add_class("app-bar");
  bar->pack_start(*appBarBackAndHomeLeading(petHealthText("Home", "Kezdőlap")), Gtk::PACK_SHRINK);
  title_ = Gtk::make_managed<Gtk::Label>(petHealthText("Kittens Health", "Macskák egészsége"));
  title_->get_style_context()->add_class("app-bar-title");
  title_->set_ellipsize(Pango::ELLIPSIZE_END);
  bar->pack_start(*title_, Gtk::PACK_SHRINK);
  addWeight_ = Gtk::make_managed<Gtk::Button>("⚖");
  addWeight_->set_name("AddWeightButton");
  addWeight_->get_style_context()->add_class("app-bar-icon");
  addWeight_->set_tooltip_text(petHealthText("Add weight", "Súly rögzítése"));
  addWeight_->signal_clicked().connect([this] { showAddWeight().detach(); });
  bar->pack_end(*addWeight_, Gtk::PACK_SHRINK);
  export_ = Gtk::make_managed<Gtk::Button>("📄");
  export_->set_name("ExportHealthReportButton");
  export_->get_style_context()->add_class("app-bar-icon");
  export_->set_tooltip_text(petHealthText("Export health report", "Egészségügyi jelentés exportálása"));
  export_->signal_clicked().connect([this] { exportReport().detach(); });
  bar->pack_end(*export_, Gtk::PACK_SHRINK);
  pack_start(*bar, Gtk::PACK_SHRINK);
  // update() clears only this box, so the app bar and its buttons outlive each redraw.
  bodyBox_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
  pack_start(*bodyBox_, Gtk::PACK_EXPAND_WIDGET);

  scope_.listen(vetraneShowHealthProvider, [this](const bool*, const bool&) { update(); });
  scope_.listen(vetraneHealthShowingCachedProvider, [this](const bool*, const bool&) { update(); });
  // The offline flag lives in the app's container; its change reaches a session-scoped listener
  // only on that scope's next flush, so the page follows the flag itself too.
  scope_.listen(isOfflineProvider, [this](const bool*, const bool&) {
    // Compared with what is on screen, so a change of the flag that leaves the banner as it is
    // causes no redraw.
    if (scope_.read(vetraneHealthShowingCachedProvider) != bannerShown_) update();
  });
  scope_.listen(kittenTrackingProvider, [this](const KittenTrackingState*, const KittenTrackingState& s) {
    // Only the resting vitals follow the tracked pets while the page is open.
    const auto* pet = shown_ ? kittenPetForName(s.pets, shown_->name) : nullptr;
    // Uses the same test as update(). Other changes to the same pet give an equal id and no
    // redraw; a pet that appears, goes away or stops showing vitals changes it.
    const std::optional<std::string> now = pet && pet->showVitalsUi() ? std::optional(pet->id) : std::nullopt;
    if (now != shownPetId_) update();
  });
  // An empty id has no record to follow; update() shows the hidden placeholder for it.
  if (!id_.empty()) scope_.listen(vetraneKittenDetailProvider(id_), [this](const auto*, const auto&) { update(); });
  update();
  show_all();
}

KittenHealthDetailScreen::~KittenHealthDetailScreen() {
  // info_ owns the card while a list holds it as a child, so it is taken out of the list before
  // either is destroyed.
  if (info_ && info_->get_parent()) info_->get_parent()->remove(*info_);
}

// Rebuilds the body from nothing, testing the cases in order: hidden, failed, loading, record. The
// widget pointers, section titles and banner flag are cleared first, so an early return leaves
// none of them describing the old body.
void KittenHealthDetailScreen::update() {
  // The card has to leave the old tree before discardChildren clears it, because it may be used
  // again below.
  if (info_ && info_->get_parent()) info_->get_parent()->remove(*info_);
  discardChildren(*bodyBox_);
  vitals_ = nullptr;
  daily_ = nullptr;
  comparison_ = nullptr;
  sections_.clear();
  bannerShown_ = false;
  auto placeholder = [&](PetHealthPlaceholder kind, Body b, const std::string& failure = {}) {
    body_ = b;
    bodyText_ = showPetHealthPlaceholder(*bodyBox_, kind, failure);
  };
  const std::string fallbackTitle = petHealthText("Kittens Health", "Macskák egészsége");
  if (!scope_.read(vetraneShowHealthProvider) || id_.empty()) {
    title_->set_text(fallbackTitle);
    addWeight_->set_sensitive(false);
    addWeight_->set_visible(false);
    shown_.reset();
    placeholder(PetHealthPlaceholder::hidden, Body::hidden);
    return;
  }
  addWeight_->set_visible(true);
  const auto& v = scope_.read(vetraneKittenDetailProvider(id_));
  const auto* k = v.valueOrNull();
  addWeight_->set_sensitive(k != nullptr);
  // Tested before the value, so an error is shown even if a record is held beside it.
  if (v.hasError()) {
    title_->set_text(fallbackTitle);
    shown_.reset();
    placeholder(PetHealthPlaceholder::failed, Body::failed, petHealthErrorText(v.errorOrNull()));
    return;
  }
  // Reached only with no record to show; a reload that still holds the previous one goes on
  // displaying it.
  if (!k) {
    title_->set_text(fallbackTitle);
    placeholder(PetHealthPlaceholder::loading, Body::loading);
    return;
  }
  body_ = Body::record;
  bodyText_.clear();
  // A copy, because k points into the provider's value, which a reload can replace. The tracking
  // listener and exportReport read the name from it later.
  shown_ = *k;
  title_->set_text(k->name);
  const auto accent = vetraneKittenAccent(k->sex);

  auto* scroll = Gtk::make_managed<Gtk::ScrolledWindow>();
  scroll->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  auto* list = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 14);
  list->set_margin_start(16);
  list->set_margin_end(16);
  list->set_margin_top(12);
  list->set_margin_bottom(24);
  if (scope_.read(vetraneHealthShowingCachedProvider)) {
    bannerShown_ = true;
    auto* banner = petHealthLabel("☁ " + petHealthText("Showing saved health records (offline)",
                                                      "Mentett egészségügyi adatok (offline)"),
                                  "pet-health-banner", true);
    banner->set_name("VetraneOfflineBanner");
    list->pack_start(*banner, Gtk::PACK_SHRINK);
  }
  // For the same id the card takes the new data and keeps its state. Otherwise a new card replaces
  // it, and the old one, already detached above, is destroyed.
  if (info_ && info_->kittenId() == k->id)
    info_->setKitten(*k);
  else
    info_ = std::make_unique<KittenInformationCard>(*k, accent);
  list->pack_start(*info_, Gtk::PACK_SHRINK);
  // Records the title and packs the card together, so sectionTitles() follows the order on screen.
  // The daily, comparison and past-reports widgets are packed without this card and add their
  // titles by hand.
  auto section = [&](const std::string& title, const char* icon, std::uint32_t colour, Gtk::Widget* body) {
    sections_.push_back(title);
    list->pack_start(*petHealthSectionCard(title, icon, colour, body), Gtk::PACK_SHRINK);
  };
  section(petHealthText("Weight history", "Súlyelőzmények"), "⚖", accent, kittenWeightHistoryBody(*k, accent));
  const auto* pet = kittenPetForName(scope_.read(kittenTrackingProvider).pets, k->name);
  // Set by the same rule as in the tracking listener; if the two differed, that listener would
  // redraw needlessly or miss a change.
  shownPetId_.reset();
  if (pet && pet->showVitalsUi()) {
    shownPetId_ = pet->id;
    vitals_ = Gtk::make_managed<KittenVitalsSection>(*pet, accent);
    section(petHealthText("Resting vitals", "Nyugalmi értékek"), "♥", 0xFFDC2626, vitals_);
  }
  // From here on a section needs entries in its list, apart from the past reports at the end,
  // which are drawn for each record.
  if (!k->vaccinations.empty())
    section(petHealthText("Vaccinations", "Oltások"), "✚", 0xFF22C55E, kittenVaccinationsBody(*k));
  if (!k->bloodTests.empty())
    section(petHealthText("Blood tests", "Vérképek"), "🩸", 0xFFDC2626, kittenBloodTestsBody(*k));
  if (!k->dailyActivities.empty()) {
    sections_.push_back(petHealthText("Daily activity", "Napi aktivitás"));
    // Each redraw makes a new summary, so the callback stores the chosen page and the next summary
    // starts there: a user on page 1 is still on page 1 after a reload.
    daily_ = Gtk::make_managed<KittenDailyActivitySummary>(k->dailyActivities, accent,
                                                           kittenTodayWalkKm(appProviderContainer(), k->name), dailyPage_,
                                                           [this](int p) { dailyPage_ = p; });
    list->pack_start(*daily_, Gtk::PACK_SHRINK);
  }
  if (!k->events.empty()) section(petHealthText("Events", "Események"), "◆", 0xFF7C6FF0, kittenEventsBody(*k));
  if (!k->noteItems.empty()) section(petHealthText("Notes", "Jegyzetek"), "✎", 0xFF6B7280, kittenNotesBody(*k));
  // Needs both lists: three weights without an activity day give no comparison.
  if (!k->weightRecords.empty() && !k->dailyActivities.empty()) {
    sections_.push_back(petHealthText("Weight vs Activity Comparison", "Súly vs aktivitás összehasonlítás"));
    comparison_ = Gtk::make_managed<KittenWeightActivityComparisonSection>(
        *k, kittenTodayWalkKm(appProviderContainer(), k->name), comparisonPage_, [this](int p) { comparisonPage_ = p; });
    list->pack_start(*comparison_, Gtk::PACK_SHRINK);
  }
  sections_.push_back(petHealthText("Past health reports", "Korábbi egészségügyi jelentések"));
  list->pack_start(*Gtk::make_managed<KittenPastHealthReports>(id_, accent), Gtk::PACK_SHRINK);
  scroll->add(*list);
  auto* pull = Gtk::make_managed<VantrelRefreshIndicator>([this] { return pullToRefresh(); }, *scroll);
  bodyBox_->pack_start(*pull, Gtk::PACK_EXPAND_WIDGET);
  // GTK 3 widgets start hidden, and later redraws come after the constructor's show_all(), so the
  // new body must be shown here.
  bodyBox_->show_all();
}

void KittenHealthDetailScreen::reload() {
  auto& c = appProviderContainer();
  c.invalidate(vetraneKittenDetailProvider(id_));
  platform::state::notifierOf(c, vetraneWeightDiffsProvider).refresh().detach();
}

// Asks for a fresh record and summary history, waits for the record, then loads the vitals history
// of the tracked pet. The record comes first because the pet is found by the record's name.
platform::Task<void> KittenHealthDetailScreen::pullToRefresh() {
  auto& c = appProviderContainer();
  c.invalidate(vetraneKittenDetailProvider(id_));
  c.invalidate(vetraneHealthSummaryHistoryProvider(id_));
  // The pull ends once the record is back (or failed).
  if (c.read(vetraneKittenDetailProvider(id_)).isLoading()) {
    // Shared with the listener, so the completer stays valid for as long as the callback can still
    // use it.
    auto done = std::make_shared<platform::Completer<void>>();
    auto wait = done->task();
    auto sub = c.listen(vetraneKittenDetailProvider(id_), [done](const auto*, const auto& v) {
      if (!v.isLoading()) done->complete();
    });
    co_await platform::guarded(lifetime_, std::move(wait));
  }
  // Read anew, since the wait may have brought another record or a failure. Without a record there
  // is no name to look up and the refresh ends.
  const auto* k = c.read(vetraneKittenDetailProvider(id_)).valueOrNull();
  if (!k) co_return;
  if (const auto* pet = kittenPetForName(c.read(kittenTrackingProvider).pets, k->name))
    co_await platform::guarded(lifetime_, platform::state::notifierOf(c, kittenVitalsHistoryProvider).loadHistory(pet->id));
}

platform::Task<void> KittenHealthDetailScreen::exportReport() {
  const std::string id = id_;
  if (id.empty()) co_return;
  // Disabled while the report is made, so a second click can't start another export; it is enabled
  // again before the hand-off.
  export_->set_sensitive(false);
  AppToast::show(this, petHealthText("Preparing the health report…", "Jelentés készül…"));
  std::optional<VetraneHealthReportExportResult> result;
  std::string failure;
  try {
    result = co_await platform::guarded(lifetime_, exportVetraneHealthReport(appProviderContainer(), id));
  } catch (const platform::OwnerGone&) {
    // The page no longer exists, so the coroutine must leave at once: the code after the try block
    // uses export_ and shows toasts on this page.
    throw;
  } catch (const std::exception& e) {
    failure = e.what();
  }
  export_->set_sensitive(true);
  if (!failure.empty()) {
    AppToast::error(this, petHealthText("The health report could not be made: ", "A jelentés nem készült el: ") + failure);
    co_return;
  }
  if (!result) {
    AppToast::show(this, petHealthText("No saved health records yet — open health while online first",
                                       "Még nincs mentett adat — nyisd meg online először"));
    co_return;
  }
  const std::string name = shown_ ? shown_->name : "";
  auto handing = handOnVetraneHealthReport(this, result->file,
                                           name + petHealthText(" — health report", " — egészségügyi jelentés"));
  const auto handed = co_await platform::guarded(lifetime_, std::move(handing));
  // Returns before the messages below, which would call the report ready.
  if (handed.failed) co_return;
  const std::string said = result->source == VetraneHealthReportSource::server
                               ? petHealthText("Health report ready to share", "Jelentés kész megosztásra")
                               : petHealthText("Health report from saved records", "Jelentés mentett adatokból");
  AppToast::show(this, handed.note.empty() ? said : said + " — " + handed.note);
}

platform::Task<void> KittenHealthDetailScreen::showAddWeight() {
  const auto* k = appProviderContainer().read(vetraneKittenDetailProvider(id_)).valueOrNull();
  if (!k) co_return;
  // Put in date order before the dates are dropped, because the dial's starting weight is picked
  // from this plain list of numbers.
  std::vector<int> grams;
  for (const auto& r : vetraneWeightsByDate(k->weightRecords)) grams.push_back(r.weightGrams);
  auto pick = showVetraneWeightGramPicker(this, vetraneLastWeightGrams(grams),
                                          petHealthText("Add weight", "Súly rögzítése"), petHealthText("Cancel", "Mégse"),
                                          petHealthText("Save", "Mentés"));
  // k is not used after this wait, as the record may have been replaced while the dial was open.
  // Without a choice nothing is sent.
  const auto chosen = co_await platform::guarded(lifetime_, std::move(pick));
  if (!chosen) co_return;
  co_await saveWeight(*chosen);
}

// The post is awaited without guarded(), so closing the page doesn't stop it. What is needed
// afterwards is taken beforehand: the container, a copy of the id, and a token that tells whether
// the page still exists. After the wait, members may be touched only once that token has been
// checked.
platform::Task<void> KittenHealthDetailScreen::saveWeight(int grams) {
  auto& c = appProviderContainer();
  const std::string id = id_;
  auto life = lifetime_.token();
  try {
    VetraneService service(c.read(apiProvider));
    auto post = service.addWeight(id, grams);
    co_await std::move(post);
  } catch (const std::exception& e) {
    // A weight that did not reach the server is never shown as saved.
    if (!life.expired())
      AppToast::error(this, petHealthText("The weight was not saved: ", "A súly nem mentődött el: ") + apiErrorMessage(e));
    // Leaves before the invalidate, so a failed post triggers no reload.
    co_return;
  }
  // Reloads also when the page was closed while the request ran.
  c.invalidate(vetraneKittenDetailProvider(id));
  // The weight differences have their own provider, which is refreshed separately from the record.
  // An open page redraws through its listener on the record.
  platform::state::notifierOf(c, vetraneWeightDiffsProvider).refresh().detach();
}

}  // namespace vantrel
