/*
 * Provides the home's banners, activity bar, cards column and footer as GTK widgets that keep
 * themselves current. Those that depend on data listen to providers through their own scope_ and
 * answer a change by running update() or rebuild(), which read the current values afresh; their
 * constructors call the same method once for the first paint. The button banners hide when they
 * have nothing to say, while the status slot and the footer replace their children.
 * MobileHomeCards works out which cards belong in the column as a list of keys and brings its
 * widgets in line with it, creating them through make().
 */
#include "application/screens/home/home_cards.h"

#include <algorithm>

#include <glibmm/markup.h>
#include <gtkmm/image.h>

#include "application/core/common/app_provider_container.h"
#include "application/core/data/connections_notifier.h"
#include "application/core/data/show_offline_banner_notifier.h"
#include "application/core/data/stats_providers.h"
#include "application/core/diagnostics/device_issue_counts.h"
#include "application/core/home/home_module_slots.h"
#include "application/core/home/home_module_sources.h"
#include "application/core/home/home_texts.h"
#include "application/core/network/network_reachability.h"
#include "application/core/pets/kitten_home_classic_layout.h"
#include "application/core/privacy/screen_security.h"
#include "application/core/session/app_feature_flags.h"
#include "application/core/session/offline_state.h"
#include "application/core/shell/app_navigation.h"
#include "application/core/shell/app_navigator.h"
#include "application/core/shell/app_routes.h"
#include "application/l10n/app_localizations.h"
#include "application/screens/home/connection_flow.h"
#include "application/screens/home/home_module_cards.h"
#include "application/services/upload/media_upload_queue.h"
#include "application/widgets/account/offline_reconnect_banner.h"
#include "application/widgets/home/home_footer_icon_button.h"
#include "application/widgets/home/home_loading_placeholder.h"
#include "application/widgets/home/home_styles.h"
#include "application/widgets/kit/container_children.h"
#include "application/widgets/kit/css_colour.h"
#include "application/widgets/kit/symbolic_icon.h"
#include "application/widgets/pets/kitten_weight_diff_card.h"
#include "application/widgets/privacy/allow_one_screenshot_footer_button.h"
#include "platform/state/state.h"

namespace vantrel {

namespace {

// Colours are written as alpha, red, green, blue. The same violet returns below with a lower
// alpha: 0x147C6FF0 has alpha 0x14, 20 of 255, or about 8 percent.
constexpr std::uint32_t kAccent = 0xFF7C6FF0;

std::string tr(const char* en, const char* hu) { return AppLocalizations::of().pick(en, hu); }

// The order is start, top, end, bottom. Start and end follow the text direction, so the sides swap
// in a right-to-left layout.
void margins(Gtk::Widget& w, int start, int top, int end, int bottom) {
  w.set_margin_start(start);
  w.set_margin_top(top);
  w.set_margin_end(end);
  w.set_margin_bottom(bottom);
}

// The image is managed: the container the caller packs it into owns it.
Gtk::Image* icon(const char* name, int size) {
  auto* i = Gtk::make_managed<Gtk::Image>();
  setSymbolicIcon(*i, name, size);
  return i;
}

// Pango markup colour for a label in a fixed colour.
void colourLabel(Gtk::Label& l, const std::string& text, std::uint32_t argb, const char* weight, int sizePt) {
  // The text is escaped because a bare ampersand or angle bracket in it would make the markup
  // invalid. Pango counts the size in 1024ths of a point, so 12 becomes 12288.
  l.set_markup("<span foreground=\"" + cssHex(argb) + "\" weight=\"" + weight + "\" size=\"" +
               std::to_string(sizePt * 1024) + "\">" + Glib::Markup::escape_text(text) + "</span>");
}

}  // namespace

// Banner button.

HomeBannerButton::HomeBannerButton(const char* iconName, HomeCardLook look, std::uint32_t ink)
    : frame_(look, Gtk::ORIENTATION_HORIZONTAL, 10) {
  // Called by the button itself, so a banner does not depend on another home widget having been
  // built earlier.
  ensureHomeStyles();
  get_style_context()->add_class("home-banner");
  set_relief(Gtk::RELIEF_NONE);
  auto* inner = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 10);
  margins(*inner, 14, 12, 12, 12);
  auto* i = icon(iconName, 20);
  i->get_style_context()->add_class("home-banner-icon");
  inner->pack_start(*i, Gtk::PACK_SHRINK);
  text_.set_xalign(0);
  // A long text is cut with an ellipsis instead of widening the column, and since the label takes
  // the spare width the arrow stays at the far edge.
  text_.set_ellipsize(Pango::ELLIPSIZE_END);
  text_.get_style_context()->add_class("home-banner-text");
  inner->pack_start(text_, Gtk::PACK_EXPAND_WIDGET);
  inner->pack_start(*icon("go-next-symbolic", 16), Gtk::PACK_SHRINK);
  frame_.pack_start(*inner, Gtk::PACK_EXPAND_WIDGET);
  add(frame_);
  (void)ink;
  // The order matters: once the flag is set, show_all() skips the button and its contents. Showing
  // them first leaves the inside ready, and after that set_visible() on the button is enough to
  // show or hide the banner, whatever show_all() runs on its parents.
  show_all();
  set_no_show_all(true);
}

// Set as plain text, not markup, so callers need not escape anything.
void HomeBannerButton::setText(const std::string& text) { text_.set_text(text); }

// Status banner.

HomeStatusBannerSlot::HomeStatusBannerSlot(platform::state::ProviderContainer& container, bool compact)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), scope_(container), compact_(compact) {
  set_name("HomeStatusBannerSlot");
  // The wide form ignores airplane mode in update(), so it has no reason to listen for it.
  if (compact_) scope_.listen(airplaneModeProvider, [this](const auto*, const auto&) { update(); });
  scope_.listen(showOfflineBannerProvider, [this](const auto*, const auto&) { update(); });
  update();
}

// Keeps at most one banner in the slot, replacing it only when a different kind is due.
void HomeStatusBannerSlot::update() {
  const bool airplane = compact_ && scope_.read(airplaneModeProvider);
  const HomeStatusBanner next = homeStatusBannerFor(airplane, scope_.read(showOfflineBannerProvider));
  // Stops when the right banner is already up, or when none is wanted and none was showing.
  // Without this each provider event would throw the banner away and build the same one again.
  if (next == showing_ && (child_ || next == HomeStatusBanner::none)) return;
  showing_ = next;
  if (child_) {
    discardChild(*this, *child_);
    // The banner was managed and goes with its removal, so the pointer must not be kept; it also
    // stays null when no banner follows.
    child_ = nullptr;
  }
  if (next == HomeStatusBanner::airplane) {
    // The fill and the border share one blue and differ in alpha: 0x2E is about 18 percent and
    // 0x40 about 25.
    auto* card = Gtk::make_managed<HomeCardFrame>(HomeCardLook{.radius = 16, .fill = 0x2E6FB1F0, .border = 0x406FB1F0},
                                                  Gtk::ORIENTATION_HORIZONTAL, 10);
    card->set_name("AirplaneModeBanner");
    margins(*card, 16, 8, 16, 0);
    auto* inner = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 10);
    margins(*inner, 14, 12, 14, 12);
    inner->pack_start(*icon("airplane-mode-symbolic", 20), Gtk::PACK_SHRINK);
    auto* text = Gtk::make_managed<Gtk::Label>(tr("Airplane mode is on — turn it off to reconnect",
                                                  "Repülőgép üzemmód bekapcsolva — kapcsold ki az újracsatlakozáshoz"));
    text->set_xalign(0);
    // This sentence may run over several lines, unlike the button banners, which cut theirs short.
    text->set_line_wrap(true);
    text->get_style_context()->add_class("home-banner-text");
    inner->pack_start(*text, Gtk::PACK_EXPAND_WIDGET);
    card->pack_start(*inner, Gtk::PACK_EXPAND_WIDGET);
    child_ = card;
  } else if (next == HomeStatusBanner::offline) {
    const auto& l10n = AppLocalizations::of();
    // The compact form speaks of saved messages and brings its own outer margins; the other speaks
    // of cached data and has none.
    child_ = compact_ ? Gtk::make_managed<OfflineReconnectBanner>(l10n.offlineShowingSavedMessages(),
                                                                 BannerMargin{16, 8, 16, 0}, false)
                      : Gtk::make_managed<OfflineReconnectBanner>(l10n.offlineShowingCachedData(), BannerMargin{}, true);
  }
  if (child_) {
    pack_start(*child_, Gtk::PACK_SHRINK);
    child_->show_all();
  }
}

// Connection requests.

ConnectionRequestsBanner::ConnectionRequestsBanner(platform::state::ProviderContainer& container)
    : HomeBannerButton("contact-new-symbolic", HomeCardLook{.radius = 16, .fill = 0x147C6FF0, .border = 0x297C6FF0},
                       kAccent),
      scope_(container) {
  set_name("ConnectionRequestsBanner");
  // The margins sit on the button itself, so they vanish with it and a hidden banner leaves no gap
  // in the column.
  margins(*this, 16, 8, 16, 0);
  signal_clicked().connect([this] {
    // The sheet runs detached and can outlast this click, so the lifetime token goes along with
    // the plain pointer to the banner.
    showIncomingConnectionsSheet(this, lifetime_.token(), scope_.container()).detach();
  });
  scope_.listen(connectionsProvider, [this](const auto*, const auto&) { update(); });
  update();
}

void ConnectionRequestsBanner::update() {
  const auto& conns = scope_.read(connectionsProvider);
  // While loading or after a failure: nothing.
  const auto text = conns.hasData() ? connectionRequestsBannerText(*conns.valueOrNull()) : std::nullopt;
  // With no text to show, the label is emptied as well as hidden, so an earlier count does not
  // linger in it.
  setText(text.value_or(""));
  set_visible(text.has_value());
}

// Issues.

IssuesHomeBanner::IssuesHomeBanner(platform::state::ProviderContainer& container)
    : HomeBannerButton("dialog-warning-symbolic", HomeCardLook{.radius = 16, .fill = 0x29F6B964, .border = 0x4DF6B964},
                       0xFFB7791F),
      scope_(container) {
  set_name("IssuesHomeBanner");
  margins(*this, 16, 8, 16, 0);
  signal_clicked().connect([] { pushAppPage(appNavigator(), AppPage{"IssueLogScreen", ""}).detach(); });
  scope_.listen(appFeatureFlagsProvider, [this](const auto*, const auto&) { update(); });
  scope_.listen(actionableDeviceIssueCountProvider, [this](const auto*, const auto&) { update(); });
  update();
}

// Shown only when the feature flag is on and at least one issue is open to action; either source
// changing leads back here.
void IssuesHomeBanner::update() {
  const int n = scope_.read(actionableDeviceIssueCountProvider);
  const bool on = scope_.read(appFeatureFlagsProvider).issuesUiEnabled && n > 0;
  // A hidden banner keeps its old text, which does no harm because the text is written anew before
  // the banner is shown again.
  if (on) setText(issuesBannerText(n, AppLocalizations::of().isHungarian()));
  set_visible(on);
}

// Media-bank uploads.

MediaBankUploadBanner::MediaBankUploadBanner(platform::state::ProviderContainer& container, std::function<void()> onTap)
    : HomeBannerButton("send-to-symbolic", HomeCardLook{.radius = 16, .fill = 0x1F7C6FF0, .border = 0x297C6FF0}, kAccent),
      scope_(container) {
  set_name("MediaBankUploadBanner");
  // The shell's bar sits under the content here instead of floating over it, so the banner keeps
  // a small gap instead of the floating bar's room.
  margins(*this, 16, 4, 16, 8);
  // The callback is moved into the handler, which then owns it. It may be empty, and calling an
  // empty std::function throws, hence the test.
  signal_clicked().connect([tap = std::move(onTap)] {
    if (tap) tap();
  });
  scope_.listen(mediaUploadQueueProvider, [this](const auto*, const auto&) { update(); });
  update();
}

// Counts only the jobs that activeMediaBankUploadJobs() picks from the queue, so other uploads do
// not raise the banner; with three such jobs the text is made for 3, and with none the banner
// hides.
void MediaBankUploadBanner::update() {
  const auto jobs = activeMediaBankUploadJobs(scope_.read(mediaUploadQueueProvider));
  if (!jobs.empty())
    setText(mediaBankUploadBannerText(static_cast<std::int64_t>(jobs.size()), AppLocalizations::of().isHungarian()));
  set_visible(!jobs.empty());
}

// Activity.

ActivityChip::ActivityChip(const ActivityFigure& f)
    : HomeCardFrame(HomeCardLook{.radius = 12, .fill = (f.colour & 0xFFFFFF) | 0x1A000000u,
                                 .border = (f.colour & 0xFFFFFF) | 0x40000000u},
                    Gtk::ORIENTATION_HORIZONTAL, 6) {
  // The frame's colours keep the figure's red, green and blue and replace its alpha. A figure of
  // 0xFF3FB59A gets the fill 0x1A3FB59A, about 10 percent, and the border 0x403FB59A, about 25
  // percent.
  set_name("ActivityChip");
  auto* inner = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
  margins(*inner, 10, 6, 12, 6);
  auto* i = icon(f.icon.c_str(), 14);
  inner->pack_start(*i, Gtk::PACK_SHRINK);
  // The label takes the figure's own colour unchanged, so the text stands out from the pale fill
  // of the same hue.
  colourLabel(label_, f.label, f.colour, "semibold", 12);
  inner->pack_start(label_, Gtk::PACK_SHRINK);
  pack_start(*inner, Gtk::PACK_SHRINK);
  // Keeps the chip at the width of its content instead of filling its place in the flow box.
  set_halign(Gtk::ALIGN_START);
  show_all();
}

HomeStatsBar::HomeStatsBar(platform::state::ProviderContainer& container)
    : HomeCardFrame(HomeCardLook{.radius = 20, .gradientTo = 0x14F6B964}), scope_(container) {
  set_name("HomeStatsBar");
  margins(*this, 16, 0, 16, 8);
  // Sets a least height and leaves the width free, so the frame does not collapse while it has no
  // body.
  set_size_request(-1, 40);
  scope_.listen(appStatsProvider, [this](const auto*, const auto&) { update(); });
  scope_.listen(isOfflineProvider, [this](const auto*, const auto&) { update(); });
  scope_.listen(appLocaleProvider, [this](const auto*, const auto&) {
    if (fade_) {
      discardChild(*this, *fade_);
      fade_ = nullptr;
    }
    update();
  });
  update();
  show_all();
}

std::vector<std::string> HomeStatsBar::chipLabels() const {
  std::vector<std::string> out;
  if (!chips_) return out;
  for (auto* child : chips_->get_children()) {
    // A Gtk::FlowBox wraps each widget it is given in a FlowBoxChild, so the chip has to be taken
    // out of its wrapper; anything that is not a chip is passed over.
    auto* flowChild = dynamic_cast<Gtk::FlowBoxChild*>(child);
    if (auto* chip = flowChild ? dynamic_cast<const ActivityChip*>(flowChild->get_child()) : nullptr)
      out.push_back(chip->label());
  }
  return out;
}

// Builds the title and the flow box at the first value and afterwards replaces only the chips.
void HomeStatsBar::update() {
  const auto& stats = scope_.read(appStatsProvider);
  const auto* value = stats.valueOrNull();
  if (!value) {
    // Loading (offline) or failed: the frame stays, its body is empty.
    if (fade_) {
      discardChild(*this, *fade_);
      fade_ = nullptr;
      chips_ = nullptr;
    }
    return;
  }
  const bool hu = AppLocalizations::of().isHungarian();
  if (!fade_) {
    auto* body = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 10);
    margins(*body, 16, 14, 16, 14);
    auto* title = Gtk::make_managed<Gtk::Label>();
    title->set_xalign(0);
    title->get_style_context()->add_class("home-activity-title");
    // Written just when the body is built, so a change of language takes a new body to show.
    title->set_text(hu ? "AKTIVITÁS" : "ACTIVITY");
    body->pack_start(*title, Gtk::PACK_SHRINK);
    chips_ = Gtk::make_managed<Gtk::FlowBox>();
    chips_->set_selection_mode(Gtk::SELECTION_NONE);
    chips_->set_column_spacing(8);
    chips_->set_row_spacing(8);
    chips_->set_homogeneous(false);
    chips_->set_max_children_per_line(5);
    body->pack_start(*chips_, Gtk::PACK_SHRINK);
    fade_ = Gtk::make_managed<HomeContentFadeIn>(body);
    pack_start(*fade_, Gtk::PACK_SHRINK);
    fade_->show_all();
  }
  // New figures in place: the fade does not start again.
  discardChildren(*chips_);
  // Which figures appear, and in what order, is decided by activityFigures(); here each one simply
  // becomes a chip.
  for (const auto& f : activityFigures(*value, hu)) {
    auto* chip = Gtk::make_managed<ActivityChip>(f);
    chips_->add(*chip);
  }
  chips_->show_all();
}

// New group.

NewGroupAction::NewGroupAction() : frame_(HomeCardLook{.radius = 20}, Gtk::ORIENTATION_HORIZONTAL, 12) {
  // Nothing in this card depends on data, so it has no listeners. Whether it is shown at all is up
  // to the column that holds it.
  ensureHomeStyles();
  set_name("NewGroupAction");
  get_style_context()->add_class("home-banner");
  set_relief(Gtk::RELIEF_NONE);
  margins(*this, 16, 0, 16, 8);
  auto* inner = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
  margins(*inner, 14, 12, 14, 12);
  auto* square = Gtk::make_managed<HomeCardFrame>(HomeCardLook{.radius = 12, .fill = 0x1F7C6FF0, .borderless = true});
  square->set_size_request(40, 40);
  auto* glyph = icon("system-users-symbolic", 20);
  glyph->get_style_context()->add_class("home-accent-icon");
  glyph->set_valign(Gtk::ALIGN_CENTER);
  square->pack_start(*glyph, Gtk::PACK_EXPAND_WIDGET);
  // Centred so that the square stays 40 high; otherwise it would stretch when the two lines of
  // text beside it are taller.
  square->set_valign(Gtk::ALIGN_CENTER);
  inner->pack_start(*square, Gtk::PACK_SHRINK);
  auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
  texts->set_valign(Gtk::ALIGN_CENTER);
  auto* title = Gtk::make_managed<Gtk::Label>(tr("Start a group chat", "Csoportos beszélgetés indítása"));
  title->set_xalign(0);
  title->get_style_context()->add_class("home-card-title");
  auto* sub = Gtk::make_managed<Gtk::Label>(
      tr("Bring several people into one conversation", "Több embert egy beszélgetésbe hívj"));
  sub->set_xalign(0);
  sub->set_ellipsize(Pango::ELLIPSIZE_END);
  sub->get_style_context()->add_class("home-card-subtitle");
  texts->pack_start(*title, Gtk::PACK_SHRINK);
  texts->pack_start(*sub, Gtk::PACK_SHRINK);
  inner->pack_start(*texts, Gtk::PACK_EXPAND_WIDGET);
  inner->pack_start(*icon("go-next-symbolic", 16), Gtk::PACK_SHRINK);
  frame_.pack_start(*inner, Gtk::PACK_EXPAND_WIDGET);
  add(frame_);
  signal_clicked().connect([] { pushAppPage(appNavigator(), AppPage{"NewGroupScreen", ""}).detach(); });
  show_all();
}

// Cards column.

MobileHomeCards::MobileHomeCards(platform::state::ProviderContainer& container)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), scope_(container) {
  set_name("MobileHomeCards");
  // Five sources decide which cards are in the column. The stats are watched here too, although
  // HomeStatsBar follows them itself, because they also settle whether the bar or its placeholder
  // is listed.
  scope_.listen(appStatsProvider, [this](const auto*, const auto&) { update(); });
  scope_.listen(isOfflineProvider, [this](const auto*, const auto&) { update(); });
  scope_.listen(homeModuleSlotsProvider, [this](const auto*, const auto&) { update(); });
  scope_.listen(homeModuleCardsInputsProvider, [this](const auto*, const auto&) { update(); });
  scope_.listen(kittenHomeClassicLayoutProvider, [this](const auto*, const auto&) { update(); });
  update();
  // Shows the column alone: show_all() would reach into the cards as well and could reveal parts
  // that they keep hidden.
  show();
}

// Tells the column whether the conversations are loading, the one input that does not come from a
// provider. Repeating the same value does nothing.
void MobileHomeCards::setConversationsLoading(bool loading) {
  if (loading == conversationsLoading_) return;
  conversationsLoading_ = loading;
  update();
}

// The one place where a key becomes a widget. The result is managed and belongs to the column once
// it is added; a new HomeCard value needs a case here, or null comes back.
Gtk::Widget* MobileHomeCards::make(HomeCard card) {
  switch (card) {
    // A placeholder has its own key, separate from the real card's, so the end of loading shows up
    // as a changed list and the widget is exchanged.
    case HomeCard::statsPlaceholder: return Gtk::make_managed<HomeStatsBarPlaceholder>();
    case HomeCard::stats: return Gtk::make_managed<HomeStatsBar>(scope_.container());
    case HomeCard::newGroupPlaceholder: return Gtk::make_managed<HomeNewGroupActionPlaceholder>();
    // The real card is wrapped in the fade, so it fades in when it is created, which includes the
    // moment it takes over from its placeholder.
    case HomeCard::newGroup: return Gtk::make_managed<HomeContentFadeIn>(Gtk::make_managed<NewGroupAction>());
    case HomeCard::modules: return Gtk::make_managed<HomeModuleCards>(scope_.container(), false);
    case HomeCard::kittenTracking: return Gtk::make_managed<KittenTrackingCard>(scope_.container());
    case HomeCard::kittenWeight: return Gtk::make_managed<KittenWeightDiffCard>(scope_.container());
  }
  return nullptr;
}

// Gathers the inputs into one plain struct, lets mobileHomeCards() choose the cards and their
// order, and touches the widgets only if the list differs from the last one.
void MobileHomeCards::update() {
  const auto& stats = scope_.read(appStatsProvider);
  HomeCardsInputs in;
  in.slots = scope_.read(homeModuleSlotsProvider);
  // The false has to match the one given to HomeModuleCards in make(), so that the test for
  // presence and the card itself look at the same set of modules.
  in.modulesPresent = !homeModuleCardsNow(scope_.container(), false).empty();
  in.trackerSlotVisible = scope_.read(homeModuleCardsInputsProvider).kitten != KittenHomeCard::hidden;
  in.classicPetLayout = scope_.read(kittenHomeClassicLayoutProvider);
  in.stats = statsSlotFor(stats.isLoading(), stats.hasValue(), scope_.read(isOfflineProvider));
  in.conversationsLoading = conversationsLoading_;
  auto next = mobileHomeCards(in);
  // Most provider events change no card, and stopping here leaves the existing ones with their
  // state and any running fade.
  if (next == cards_) return;
  syncKeyedChildren(*this, widgets_, next, [this](HomeCard card) { return make(card); });
  // Stored last, since the sync above still reads next; moving it out earlier would hand over an
  // empty list.
  cards_ = std::move(next);
}

// Footer.

MobileHomeFooterActions::MobileHomeFooterActions(platform::state::ProviderContainer& container)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL), scope_(container) {
  set_name("HomeFooter");
  // Gives every button an equal share of the width; its alignment, set in rebuild(), then places
  // it within that share.
  set_homogeneous(true);
  margins(*this, 32, 10, 32, 42);
  scope_.listen(screenSecurityProvider, [this](const auto*, const auto&) { rebuild(); });
  rebuild();
}

// Screen protection decides which buttons there are, so a change replaces the whole row.
void MobileHomeFooterActions::rebuild() {
  const bool on = scope_.read(screenSecurityProvider);
  // An event that leaves the setting as it was keeps the present buttons.
  if (protectionOn_ == on) return;
  protectionOn_ = on;
  discardChildren(*this);
  for (const auto& entry : homeFooterButtons(on)) {
    // Stays null for the entries described by o. A case that makes its own widget sets it, and the
    // shared constructor call after the switch is then skipped.
    Gtk::Widget* button = nullptr;
    HomeFooterIconButtonOptions o;
    switch (entry.button) {
      case FooterButton::feedback:
        o = {tr("Bugs & feature requests", "Hibák és funkciókérések"), "dialog-warning-symbolic", 0xFFD65387, 0xFFFCE4EF,
             [] { pushAppPage(appNavigator(), AppPage{"FeedbackScreen", ""}).detach(); }};
        break;
      case FooterButton::settings:
        o = {tr("Settings", "Beállítások"), "emblem-system-symbolic", 0xFF5B8DEF, 0xFFE3EEFD, [this] {
               // After this frame, and only while the footer is still on screen.
               auto alive = lifetime_.token();
               platform::state::addPostFrameCallback(
                   [] {
                     // If the route gives no page, the settings screen is named directly, so the
                     // button still leads somewhere.
                     pushAppPage(appNavigator(), pageForRoute("settings").value_or(AppPage{"SettingsScreen", ""})).detach();
                   },
                   [this, alive] { return !alive.expired() && get_mapped(); });
             }};
        break;
      case FooterButton::board:
        o = {tr("Board", "Tábla"), "applications-graphics-symbolic", 0xFF3FB59A, 0xFFDDF5EF,
             [] { pushAppPage(appNavigator(), AppPage{"BoardScreen", ""}).detach(); }};
        break;
      case FooterButton::oneScreenshot:
        button = Gtk::make_managed<AllowOneScreenshotFooterButton>(scope_.container());
        break;
    }
    if (!button) button = Gtk::make_managed<HomeFooterIconButton>(std::move(o));
    button->set_halign(entry.align == FooterAlign::start ? Gtk::ALIGN_START
                       : entry.align == FooterAlign::end ? Gtk::ALIGN_END
                                                         : Gtk::ALIGN_CENTER);
    pack_start(*button, Gtk::PACK_EXPAND_WIDGET);
  }
  // Needed after every rebuild, because newly made widgets start out hidden in GTK 3.
  show_all();
}

MobileHomeFooterActions::~MobileHomeFooterActions() = default;

}  // namespace vantrel
