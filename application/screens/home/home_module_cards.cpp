/*
 * Builds the home's column of module cards and keeps it in step with the application state.
 * HomeModuleCards listens to one inputs provider, has the rules turn those inputs into an ordered
 * list of card kinds, and syncs its child widgets to that list. The update and ticket cards share
 * one button base and each listens to its own provider, so their content changes without the
 * column making them anew. Their constructors build the widgets first, then subscribe, then call
 * update() for the first fill. Taps leave as calls on a provider's notifier or as a pushed page,
 * and what they change comes back through the listeners.
 */
#include "application/screens/home/home_module_cards.h"

#include <algorithm>
#include <chrono>

#include <glibmm/ustring.h>
#include <gtkmm/image.h>

#include "application/core/app_update/app_update_format.h"
#include "application/core/app_update/app_update_notifier.h"
#include "application/core/home/home_module_sources.h"
#include "application/core/journal/journal_home_ticket_prefs.h"
#include "application/core/journal/journal_notifier.h"
#include "application/core/journal/journal_providers.h"
#include "application/core/journal/journal_ticket_theme.h"
#include "application/core/pet_health/weight_diff_rules.h"
#include "application/core/shell/app_navigation.h"
#include "application/core/shell/app_navigator.h"
#include "application/l10n/app_localizations.h"
#include "application/l10n/app_update_texts.h"
#include "application/screens/app_update/app_update_cards.h"
#include "application/web_apps/web_apps_home_section.h"
#include "application/widgets/home/home_styles.h"
#include "application/widgets/kit/symbolic_icon.h"
#include "application/widgets/kit/container_children.h"
#include "application/widgets/kit/style_sheet.h"
#include "application/widgets/pets/kitten_weight_diff_card.h"
#include "platform/async/clock.h"
#include "platform/state/state.h"

namespace vantrel {

namespace {

std::string tr(const char* en, const char* hu) { return AppLocalizations::of().pick(en, hu); }

// The image is managed, so it belongs to whichever container it is put into.
Gtk::Image* icon(const char* name, int size) {
  auto* i = Gtk::make_managed<Gtk::Image>();
  setSymbolicIcon(*i, name, size);
  return i;
}

void ensureModuleCardStyles() {
  installStyleSheetOnce(R"css(
    .home-tile-name { font-size: 11px; font-weight: 700; }
  )css");
}

// There is no top margin: the 8 px below each card is the gap to the next one.
void cardMargins(Gtk::Widget& w) {
  w.set_margin_start(16);
  w.set_margin_end(16);
  w.set_margin_bottom(8);
}

// Click handlers cannot await, so the push runs detached and its result is not looked at.
void openPage(AppPage page) { pushAppPage(appNavigator(), std::move(page)).detach(); }

// Wall time, not a steady clock, since the result is set against ticket dates, which are epoch
// milliseconds too.
std::int64_t nowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(platform::clock().wallNow().time_since_epoch()).count();
}

}  // namespace

// Card button.

HomeModuleCardButton::HomeModuleCardButton(const char* iconName, std::uint32_t tint)
    : frame_(HomeCardLook{.radius = 20}, Gtk::ORIENTATION_HORIZONTAL, 12) {
  ensureHomeStyles();
  ensureModuleCardStyles();
  get_style_context()->add_class("home-banner");
  set_relief(Gtk::RELIEF_NONE);
  cardMargins(*this);
  inner_.set_border_width(12);
  // Kept in square_ as well, so that setTint() can refill it after construction.
  auto* square = Gtk::make_managed<HomeCardFrame>(HomeCardLook{.radius = 12, .fill = tint, .borderless = true});
  square_ = square;
  square->set_size_request(40, 40);
  auto* glyph = icon(iconName, 20);
  glyph->get_style_context()->add_class("home-accent-icon");
  square->pack_start(*glyph, Gtk::PACK_EXPAND_WIDGET);
  square->set_valign(Gtk::ALIGN_CENTER);
  inner_.pack_start(*square, Gtk::PACK_SHRINK);
  auto* texts = &texts_;
  texts->set_valign(Gtk::ALIGN_CENTER);
  // Left out of show_all, both the one ending this constructor and any by a parent: setTexts()
  // alone decides which labels show, and an empty one would otherwise take up a row.
  for (auto* l : {&overline_, &title_, &line_}) {
    l->set_xalign(0);
    l->set_ellipsize(Pango::ELLIPSIZE_END);
    l->set_no_show_all(true);
    texts->pack_start(*l, Gtk::PACK_SHRINK);
  }
  overline_.get_style_context()->add_class("home-card-subtitle");
  title_.get_style_context()->add_class("home-card-title");
  // The two-line limit works only with wrapping and ellipsizing both on; the loop above has set
  // the second. A longer title ends in an ellipsis on its second line.
  title_.set_lines(2);
  title_.set_line_wrap(true);
  line_.get_style_context()->add_class("home-card-subtitle");
  inner_.pack_start(*texts, Gtk::PACK_EXPAND_WIDGET);
  trailing_ = icon("go-next-symbolic", 16);
  trailing_->set_valign(Gtk::ALIGN_CENTER);
  inner_.pack_start(*trailing_, Gtk::PACK_SHRINK);
  frame_.pack_start(inner_, Gtk::PACK_EXPAND_WIDGET);
  add(frame_);
  show_all();
}

// An empty string hides its label, so the row and its spacing go too. The update card, for
// instance, passes no overline and starts at the title.
void HomeModuleCardButton::setTexts(const std::string& overline, const std::string& title, const std::string& line) {
  overline_.set_text(overline);
  overline_.set_visible(!overline.empty());
  title_.set_text(title);
  title_.set_visible(!title.empty());
  line_.set_text(line);
  line_.set_visible(!line.empty());
}

void HomeModuleCardButton::setTint(std::uint32_t tint) {
  // Works on a copy of the look, so the corner radius and the missing border survive the new fill.
  auto look = square_->look();
  look.fill = tint;
  square_->setLook(look);
}


void HomeModuleCardButton::setTrailing(Gtk::Widget& widget) {
  // The old control goes while trailing_ still points to it; a pointer to it held elsewhere must
  // not be used afterwards.
  if (trailing_) discardChild(inner_, *trailing_);
  trailing_ = &widget;
  widget.set_valign(Gtk::ALIGN_CENTER);
  inner_.pack_start(widget, Gtk::PACK_SHRINK);
  // Reaches the widget's children too, except those marked no-show-all. A caller that wants some
  // to stay hidden must mark them before this call, as both cards below do.
  widget.show_all();
}

// Update offer.

AppUpdateHomeCard::AppUpdateHomeCard(platform::state::ProviderContainer& container)
    : HomeModuleCardButton("software-update-available-symbolic", 0x1F7C6FF0), scope_(container) {
  set_name("AppUpdateHomeCard");
  ensureAppUpdateStyles();
  auto& l10n = AppLocalizations::of();
  skip_.set_label(l10n.appUpdatesSkipVersion());
  skip_.set_relief(Gtk::RELIEF_NONE);
  skip_.set_name("AppUpdateSkip");
  skip_.signal_clicked().connect(
      [this] { platform::state::notifierOf(scope_.container(), appUpdateProvider).skipCurrentUpdate(); });
  auto* trailing = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 0);
  // Shown or hidden by update() alone, whatever a show_all of the home's column does.
  skip_.set_no_show_all(true);
  chevron_.set_from_icon_name("go-next-symbolic", Gtk::ICON_SIZE_BUTTON);
  chevron_.set_pixel_size(16);
  chevron_.set_no_show_all(true);
  trailing->pack_start(skip_, Gtk::PACK_SHRINK);
  trailing->pack_start(chevron_, Gtk::PACK_SHRINK);
  setTrailing(*trailing);
  // The progress parts wrap onto a second line when the card is narrow.
  figures_.set_selection_mode(Gtk::SELECTION_NONE);
  figures_.set_max_children_per_line(3);
  figures_.set_homogeneous(false);
  figures_.set_row_spacing(0);
  figures_.set_column_spacing(0);
  bytes_ = Gtk::make_managed<DownloadByteSizePair>(0, 0, "home-card-subtitle");
  for (auto* l : {&percent_, &eta_}) l->get_style_context()->add_class("home-card-subtitle");
  // progressLine() joins these three in the same order, so a change here belongs there too.
  figures_.add(percent_);
  figures_.add(*bytes_);
  figures_.add(eta_);
  bar_.get_style_context()->add_class("app-update-bar");
  progress_.pack_start(figures_, Gtk::PACK_SHRINK);
  progress_.pack_start(bar_, Gtk::PACK_SHRINK);
  // Its parts shown now: show_all stops at a widget that is left out of it.
  figures_.show_all();
  bar_.show();
  progress_.set_no_show_all(true);
  texts().pack_start(progress_, Gtk::PACK_SHRINK);
  signal_clicked().connect([this] { tapped(); });
  scope_.listen(appUpdateProvider, [this](const auto*, const auto&) { update(); });
  // Must stay after bytes_ is made, which update() uses without a check.
  update();
}

// Acts on the phase at the moment of the tap. A finished ordinary download is installed and an
// offer starts downloading; everything else, such as a running download or a finished rollback
// archive, opens the update page.
void AppUpdateHomeCard::tapped() {
  auto& updates = platform::state::notifierOf(scope_.container(), appUpdateProvider);
  const auto& s = updates.state();
  if (s.phase == AppUpdatePhase::downloadComplete && !s.rollbackMode) return updates.spawn(updates.installUpdate());
  if (s.phase == AppUpdatePhase::updateAvailable) return updates.spawn(updates.startDownload(false));
  openPage(AppPage{"AppUpdateScreen", ""});
}

std::string AppUpdateHomeCard::progressLine() const {
  // update() writes the figures in every phase, so their text alone does not tell whether a
  // download is running; the box's visibility does.
  if (!progress_.get_visible()) return {};
  return std::string(percent_.get_text()) + bytes_->text() + std::string(eta_.get_text());
}

void AppUpdateHomeCard::update() {
  const auto& s = scope_.read(appUpdateProvider);
  const auto& l10n = AppLocalizations::of();
  std::string title, line;
  switch (s.phase) {
    case AppUpdatePhase::downloading: title = appUpdateText(AppUpdateText::downloadingUpdate); break;
    case AppUpdatePhase::downloadComplete:
      title = appUpdateText(AppUpdateText::readyToRestart);
      line = s.remote ? s.remote->label : std::string();
      break;
    // Takes in every phase but the two above, not just the offer itself. With no remote release
    // known the line stays empty and setTexts() hides it.
    default:
      title = l10n.appUpdatesAvailableTitle();
      if (s.remote) line = s.remote->label + " \u00b7 " + formatByteSize(s.remote->sizeBytes);
      break;
  }
  setTexts("", title, line);
  const bool downloading = s.phase == AppUpdatePhase::downloading;
  // Skip and the chevron share the trailing place under opposite conditions, so exactly one of
  // them shows.
  skip_.set_visible(s.phase == AppUpdatePhase::updateAvailable);
  chevron_.set_visible(s.phase != AppUpdatePhase::updateAvailable);
  progress_.set_visible(downloading);
  // At 30 percent this reads "30% · ", the closing space included, because the byte figures follow
  // with no separator of their own.
  percent_.set_text(std::to_string(progressPercent(s)) + "% \u00b7 ");
  bytes_->set(s.bytesReceived, s.totalBytes);
  eta_.set_text(appUpdateText(AppUpdateText::etaSeparator) + formatEta(s.eta));
  bar_.set_fraction(s.progress());
}

// Journal ticket.

HomeUpcomingTicketCard::HomeUpcomingTicketCard(platform::state::ProviderContainer& container)
    : HomeModuleCardButton("x-office-calendar-symbolic", 0x1F6FB1F0), scope_(container) {
  set_name("HomeUpcomingTicketCard");
  date_.set_xalign(0);
  date_.set_ellipsize(Pango::ELLIPSIZE_END);
  date_.get_style_context()->add_class("home-card-subtitle");
  texts().pack_start(date_, Gtk::PACK_SHRINK);
  auto* trailing = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 0);
  chevron_ = icon("go-next-symbolic", 16);
  // Shown or hidden by update() alone: a show_all of the home's column must not bring it back
  // beside the dismiss button.
  chevron_->set_no_show_all(true);
  trailing->pack_start(*chevron_, Gtk::PACK_SHRINK);
  dismiss_.set_image(*icon("window-close-symbolic", 16));
  dismiss_.set_relief(Gtk::RELIEF_NONE);
  dismiss_.set_tooltip_text(tr("Dismiss", "Elrejtés"));
  dismiss_.set_name("HomeUpcomingTicketDismiss");
  dismiss_.set_no_show_all(true);
  dismiss_.signal_clicked().connect([this] {
    // The id is read at the click, so it is the ticket shown then that gets dismissed, not the one
    // from construction. It is empty until update() has seen a first ticket.
    if (!localId_.empty())
      platform::state::notifierOf(scope_.container(), journalHomeDismissedTicketsProvider).dismiss(localId_);
  });
  trailing->pack_start(dismiss_, Gtk::PACK_SHRINK);
  setTrailing(*trailing);
  // dismiss_ is left out of show_all, which therefore never gets to the image inside it; unshown,
  // the button would appear without its icon.
  dismiss_.get_image()->show();
  signal_clicked().connect([this] {
    if (!localId_.empty()) openPage(AppPage{"JournalTicketPreviewScreen", localId_});
  });
  scope_.listen(homeTicketProvider, [this](const auto*, const auto&) { update(); });
  scope_.listen(homeResumeProvider, [this](const auto*, const auto&) {
    scope_.container().invalidate(homeMinuteTickProvider);  // the minute starts over
    refreshJournal();
    // The relative time is worked out from the clock inside update(), so it is redone here and not
    // left as it stood before the return.
    update();
  });
  // After the first frame: the journal syncs and reloads, not awaited; the card shows what the
  // view holds meanwhile.
  Glib::signal_idle().connect_once([this, alive = std::weak_ptr<void>(lifetime_.token())] {
    // The idle callback is not tied to the card, which the column may have removed by now. The
    // weak token expires with the card and keeps the captured pointer from being used after that.
    if (!alive.expired()) refreshJournal();
  });
  update();
}

void HomeUpcomingTicketCard::refreshJournal() {
  // With no journal to read there is nothing to refresh, and the card stays as it is.
  if (auto journal = scope_.read(journalProvider)) journal->refresh().detach();
}

void HomeUpcomingTicketCard::update() {
  const auto& pick = scope_.read(homeTicketProvider);
  if (!pick) return;  // the column removes the card
  // Both click handlers use this id, so it changes together with the texts below.
  localId_ = pick->item.localId;
  const auto title = pick->item.title.empty() ? tr("Untitled", "Névtelen") : pick->item.title;
  // Dressed by its category, as every journal screen shows a ticket.
  const TicketCategory category = pick->item.ticketCategory;
  // Keeps the accent's colour and replaces its alpha with 0x1F, about 12 percent. An accent of
  // 0xFF336699 is masked to 0x00336699 and becomes 0x1F336699.
  setTint((ticketCategoryStyle(category).accent & 0x00FFFFFFu) | 0x1F000000u);
  // The date is dereferenced here and below without a check: homeTicketProvider must pick only
  // tickets that have one.
  setTexts(pick->isPast ? tr("Recent ticket", "Friss jegy") : tr("Upcoming ticket", "Közelgő jegy"), title,
           ticketCategoryLabel(category, AppLocalizations::of().isHungarian()) + " \u00b7 " +
               formatJournalHomeTicketRelative(*pick->item.ticketDateMs, nowMs(), pick->isPast));
  date_.set_text(formatTicketDate(*pick->item.ticketDateMs));
  // A departed ticket trades the chevron for the dismiss button; a tap on the card itself opens
  // the preview in both cases.
  dismiss_.set_visible(pick->isPast);
  chevron_->set_visible(!pick->isPast);
}

// The column.

std::vector<HomeModuleCard> homeModuleCardsNow(platform::state::ProviderContainer& container, bool expanded) {
  // A single read, not a subscription: a caller that wants later changes must listen to the same
  // provider, as the column does.
  return homeModuleCards(container.read(homeModuleCardsInputsProvider), expanded);
}

HomeModuleCards::HomeModuleCards(platform::state::ProviderContainer& container, bool expanded)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), scope_(container), expanded_(expanded) {
  set_name("HomeModuleCards");
  scope_.listen(homeModuleCardsInputsProvider, [this](const auto*, const auto&) { update(); });
  update();
  show();
}

// The widget comes back managed and without a parent, so the caller has to put it into a
// container. The switch has no default, which lets a compiler that checks enum switches point out
// a new card kind without a case.
Gtk::Widget* HomeModuleCards::make(HomeModuleCard card) {
  auto& c = scope_.container();
  switch (card) {
    case HomeModuleCard::appUpdate: return Gtk::make_managed<AppUpdateHomeCard>(c);
    case HomeModuleCard::upcomingTicket: return Gtk::make_managed<HomeUpcomingTicketCard>(c);
    case HomeModuleCard::webApps: return Gtk::make_managed<WebAppsHomeSection>(c);
    case HomeModuleCard::kittenTracking: return Gtk::make_managed<KittenTrackingCard>(c);
    case HomeModuleCard::kittenWeight: return Gtk::make_managed<KittenWeightDiffCard>(c);
  }
  return nullptr;
}

void HomeModuleCards::update() {
  auto next = homeModuleCardsNow(scope_.container(), expanded_);
  // The inputs can change without changing the list. The comparison includes order, so the same
  // cards in another order still go on to the sync.
  if (next == cards_) return;
  // Widgets are keyed by card kind. Going from update offer and web apps to web apps alone drops
  // the first and keeps the second's widget with its state.
  syncKeyedChildren(*this, widgets_, next, [this](HomeModuleCard card) { return make(card); });
  // Moved only now, because the sync above still reads the list.
  cards_ = std::move(next);
}

}  // namespace vantrel
