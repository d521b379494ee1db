/*
 * Shows the settings home: the profile header, cards of rows that open other pages, and sign-out.
 * A stack switches between a loader and the page, depending on whether the session has a signed-in
 * user. Nearly every change in the watched state leads to rebuild(), which throws the whole column
 * away and makes a new one from the current values. The members that point at rows, labels and the
 * dot therefore hold only until the next rebuild, which resets them before it removes the old
 * widgets. The update dot is the exception and is switched in place. Sign-out runs as a coroutine
 * that asks first, then logs out and returns to the first route.
 */
#include "application/core/app_update/app_update_notifier.h"
#include "application/screens/settings/home/settings_screen.h"

#include <glibmm/main.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/image.h>
#include <gtkmm/stylecontext.h>

#include <cmath>

#include "application/core/common/app_provider_container.h"
#include "application/core/keyboard/in_app_keyboard_prefs.h"
#include "application/core/pets/kitten_tracking.h"
#include "application/core/session/app_feature_flags.h"
#include "application/core/session/session_state.h"
#include "application/core/settings/settings_home_entries.h"
#include "application/core/shell/app_navigation.h"
#include "application/core/shell/app_navigator.h"
#include "application/core/shell/layout_mode.h"
#include "application/core/home/home_prefs.h"
#include "application/core/transport/app_version.h"
#include "application/core/transport/device_info.h"
#include "application/l10n/app_localizations.h"
#include "application/screens/settings/keyboard/settings_in_app_keyboard_screen.h"
#include "application/screens/settings/kit/settings_page_scaffold.h"
#include "application/screens/settings/kit/settings_pastel_icon.h"
#include "application/screens/settings/kit/settings_section.h"
#include "application/screens/settings/kit/settings_tiles.h"
#include "application/widgets/home/avatar_view.h"
#include "application/widgets/kit/style_sheet.h"
#include "application/widgets/shell/app_dialog.h"
#include "application/widgets/shell/app_loader.h"

namespace vantrel {

namespace {

std::string tr(bool hu, const char* en, const char* huText) { return hu ? huText : en; }

void installHomeStyles() {
  installStyleSheetOnce(R"css(
    .settings-profile-card {
      border-radius: 28px;
      border: 1px solid alpha(#FFFFFF, 0.38);
      background-image: linear-gradient(135deg, #8B7FF5, #72ADEC, #63C8B5);
      box-shadow: 0 8px 16px alpha(#7063CC, 0.24);
      padding: 16px;
    }
    .settings-profile-name { font-size: 20px; font-weight: 700; color: #FFFFFF; }
    .settings-profile-email { font-size: 13px; color: alpha(#FFFFFF, 0.90); }
    .settings-profile-hint { font-size: 12px; color: alpha(#FFFFFF, 0.78); }
    .settings-profile-badge { font-size: 11px; font-weight: 600; color: #FFFFFF; background-color: alpha(#FFFFFF, 0.20);
                              border-radius: 8px; padding: 1px 6px; }
    .settings-profile-chevron { color: #FFFFFF; }
    .settings-signout-title { font-size: 15px; font-weight: 600; color: #D32F2F; }
    .settings-signout-icon { color: #D32F2F; }
    .settings-footer-maker { font-size: 13px; font-weight: 600; letter-spacing: 0.2px; color: alpha(#2E2A45, 0.6); }
    .settings-footer-version { font-size: 12px; color: alpha(#2E2A45, 0.51); }
  )css");
}

// Starts the push and lets it run on its own; no row waits for the opened page or uses a result
// from it.
void open(const std::string& pageType) { pushAppPage(appNavigator(), AppPage{pageType, {}}).detach(); }

}  // namespace

// Makes the parts that live as long as the page: the loader, the scaffold and the scroller inside
// it. Only the scroller's content is replaced later. The subscriptions come next, and the closing
// rebuild() fills the page from the state as it stands.
SettingsScreen::SettingsScreen() : Gtk::Box(Gtk::ORIENTATION_VERTICAL), scope_(appProviderContainer()) {
  installHomeStyles();
  set_name(std::string(kPageType));
  get_style_context()->add_class("app-page");
  const bool hu = AppLocalizations::of().isHungarian();
  auto* loader = Gtk::make_managed<AppLoader>(36);
  loader->set_halign(Gtk::ALIGN_CENTER);
  loader->set_valign(Gtk::ALIGN_CENTER);
  stack_.add(*loader, "loading");
  scroller_.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  auto* scaffold = Gtk::make_managed<SettingsPageScaffold>(tr(hu, "Settings", "Beállítások"), scroller_);
  stack_.add(*scaffold, "page");
  pack_start(stack_, Gtk::PACK_EXPAND_WIDGET);
  show_all();

  // The new value is ignored because rebuild() and its helpers read everything they need again.
  // That lets one handler serve providers of different types.
  auto onAny = [this](const auto&) { rebuild(); };
  scope_.watch(sessionProvider, onAny);
  scope_.watch(inAppKeyboardSourceProvider, onAny);
  scope_.watch(inAppKeyboardLayoutProvider, onAny);
  scope_.watch(appFeatureFlagsProvider, onAny);
  scope_.watch(appLanguageProvider, onAny);
  // The home's two flags change rows of this page; the people switch is one of them, so the page
  // is remade after its toggle's signal, not inside it.
  auto later = [this](const auto&) {
    // A one-shot idle is not tied to this widget and may fire after the page is gone. The token
    // tells it so, and the check must come before anything that touches the page.
    Glib::signal_idle().connect_once([this, token = life_.token()] {
      if (!token.expired()) rebuild();
    });
  };
  scope_.listen(hideGroupChatCardOnHomeProvider, [later](const auto*, const bool& v) { later(v); });
  scope_.listen(hidePeoplePanelOnHomeProvider, [later](const auto*, const bool& v) { later(v); });
  // An update snapshot only shows or hides the dot. No row depends on it, so the column and its
  // scroll position are left alone.
  scope_.listen(appUpdateProvider, [this](const auto*, const AppUpdateSnapshot& s) { showUpdateDot(s); });
  rebuild();
}

// Lights the dot for two phases only: an update on offer and a finished download. There is no dot
// until the column has been built, so an early snapshot is dropped here; addFixedCards reads the
// current one when it makes the dot.
void SettingsScreen::showUpdateDot(const AppUpdateSnapshot& s) {
  if (updateDot_)
    updateDot_->set_visible(s.phase == AppUpdatePhase::updateAvailable || s.phase == AppUpdatePhase::downloadComplete);
}

SettingsScreen::~SettingsScreen() = default;

// Files the tile under its page type for row() and hands it back, so a row can be made, registered
// and added in one expression. A second tile with the same type replaces the first in the map.
SettingsNavTile* SettingsScreen::track(const std::string& pageType, SettingsNavTile* tile) {
  rows_[pageType] = tile;
  return tile;
}

// Remakes the column from the current state, or shows the loader while there is no signed-in user.
// It must not run inside a signal of one of its own rows, because the row would be destroyed while
// its handler is still running.
void SettingsScreen::rebuild() {
  const auto& session = scope_.read(sessionProvider);
  // Both checks are needed: the helpers below dereference the user without looking again. On this
  // early return the old column stays in place behind the loader.
  if (!session.loggedIn() || !session.me) {
    stack_.set_visible_child("loading");
    return;
  }
  const bool hu = AppLocalizations::of().isHungarian();
  // Every pointer into the old column is dropped before the column goes. Some are set again only
  // under a condition, such as the badge for administrators, and would otherwise dangle.
  rows_.clear();
  hidePeople_ = nullptr;
  titles_.clear();
  adminBadge_ = nullptr;
  updateDot_ = nullptr;
  version_ = nullptr;
  signOut_ = nullptr;
  if (scroller_.get_child()) scroller_.remove();  // the viewport goes with its column
  column_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 16);
  column_->set_margin_start(16);
  column_->set_margin_end(16);
  column_->set_margin_top(12);
  column_->set_margin_bottom(32);
  addHeader(*column_);
  addMainCard(*column_, hu);
  addFixedCards(*column_, hu);
  scroller_.add(*column_);
  // Shows everything new except the update dot, which opts out of show_all and keeps the
  // visibility that showUpdateDot() gave it.
  scroller_.show_all();
  stack_.set_visible_child("page");
}

// Builds the profile card from the signed-in user; the whole card is one button that opens the
// profile page. It relies on rebuild() having checked that there is a user.
void SettingsScreen::addHeader(Gtk::Box& column) {
  const bool hu = AppLocalizations::of().isHungarian();
  const AppUser& me = *scope_.read(sessionProvider).me;
  auto* tap = Gtk::make_managed<Gtk::EventBox>();
  // A box gets no button events by itself, so an event box wraps it. Without a visible window it
  // catches the clicks but paints no background behind the card's rounded corners.
  tap->set_visible_window(false);
  auto* card = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 14);
  card->get_style_context()->add_class("settings-profile-card");
  auto* avatar = Gtk::make_managed<AvatarView>(30);
  avatar->showUser(me);
  avatar->set_valign(Gtk::ALIGN_CENTER);
  card->pack_start(*avatar, Gtk::PACK_SHRINK);
  auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
  texts->set_valign(Gtk::ALIGN_CENTER);
  auto* nameLine = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
  auto* name = Gtk::make_managed<Gtk::Label>(me.displayName);
  name->get_style_context()->add_class("settings-profile-name");
  name->set_ellipsize(Pango::ELLIPSIZE_END);
  name->set_xalign(0);
  nameLine->pack_start(*name, Gtk::PACK_SHRINK);
  if (me.isAdmin()) {
    auto* badge = Gtk::make_managed<Gtk::Label>(tr(hu, "Administrator", "Adminisztrátor"));
    badge->get_style_context()->add_class("settings-profile-badge");
    badge->set_valign(Gtk::ALIGN_CENTER);
    nameLine->pack_start(*badge, Gtk::PACK_SHRINK);
    adminBadge_ = badge;
  }
  texts->pack_start(*nameLine, Gtk::PACK_SHRINK);
  auto* email = Gtk::make_managed<Gtk::Label>(me.email);
  email->get_style_context()->add_class("settings-profile-email");
  email->set_ellipsize(Pango::ELLIPSIZE_END);
  email->set_xalign(0);
  texts->pack_start(*email, Gtk::PACK_SHRINK);
  auto* hint = Gtk::make_managed<Gtk::Label>(tr(hu, "Tap to edit profile", "Koppints a profil szerkesztéséhez"));
  hint->get_style_context()->add_class("settings-profile-hint");
  hint->set_xalign(0);
  texts->pack_start(*hint, Gtk::PACK_SHRINK);
  card->pack_start(*texts, Gtk::PACK_EXPAND_WIDGET);
  auto* chevron = Gtk::make_managed<Gtk::Image>();
  chevron->set_from_icon_name("go-next-symbolic", Gtk::ICON_SIZE_BUTTON);
  chevron->get_style_context()->add_class("settings-profile-chevron");
  card->pack_end(*chevron, Gtk::PACK_SHRINK);
  tap->add(*card);
  tap->signal_button_release_event().connect([](GdkEventButton* e) {
    // Only the primary button opens the profile. Other buttons do nothing, but their release is
    // still marked as handled.
    if (e->button == 1) open("SettingsProfileScreen");
    return true;
  });
  column.pack_start(*tap, Gtk::PACK_SHRINK);
}

// Fills the main card with two fixed rows, then the entries that settingsHomeEntries returns for
// the session type, the admin role, the pet access, the keyboard summary and the language.
void SettingsScreen::addMainCard(Gtk::Box& column, bool hu) {
  auto& c = appProviderContainer();
  const auto& me = *scope_.read(sessionProvider).me;
  SettingsHomeConditions when;
  when.ubuntuTouchSession = isUbuntuTouchSession();
  when.admin = me.isAdmin();
  // The tracker is looked at only while the server's pet module is on.
  if (scope_.read(appFeatureFlagsProvider).kittenModuleEnabled) {
    // This method runs on every rebuild, so the flag keeps the subscription to one; otherwise each
    // rebuild would add another, and every change would rebuild several times over. The flag is
    // set before the watch, so a rebuild from within it could not subscribe again. The watch is
    // not taken back if the module is switched off later.
    if (!kittenWatched_) {
      kittenWatched_ = true;
      scope_.watch(kittenTrackingProvider, [this](const auto&) { rebuild(); });
    }
    const auto& pets = scope_.read(kittenTrackingProvider);
    // The entry needs both the server's switch and the user's access. With the module off this
    // line is not reached and the condition keeps its default.
    when.petEntryVisible = pets.serverEnabled && pets.hasAccess;
  }
  keyboardSummary_ =
      inAppKeyboardSettingsSummary(c.read(inAppKeyboardSourceProvider), c.read(inAppKeyboardLayoutProvider), hu);
  const std::string language = languageLabel(scope_.read(appLanguageProvider), hu);

  auto* card = Gtk::make_managed<SettingsCard>();
  card->addRow(*track("SettingsThisDeviceScreen",
                      Gtk::make_managed<SettingsNavTile>("computer-symbolic", tr(hu, "This device", "Ez az eszköz"),
                                                         DeviceInfo::clientLabelSync(),
                                                         [] { open("SettingsThisDeviceScreen"); })));
  card->addDivider();
  card->addRow(*track("SettingsAppStyleScreen",
                      Gtk::make_managed<SettingsNavTile>("preferences-desktop-appearance-symbolic",
                                                         tr(hu, "Look & behaviour", "Megjelenés és viselkedés"),
                                                         std::nullopt, [] { open("SettingsAppStyleScreen"); })));
  // Two rows already stand above, so each entry brings its own divider first and the card never
  // ends with one.
  for (const auto& e : settingsHomeEntries(when, hu, keyboardSummary_, language)) {
    card->addDivider();
    // The click handler outlives the loop's entry, so it captures its own copy of the page type.
    const std::string type = e.pageType;
    card->addRow(*track(type, Gtk::make_managed<SettingsNavTile>(e.icon, e.title, e.subtitle, [type] { open(type); })));
    // Only these entries are listed in titles_; the two fixed rows above are not.
    titles_.push_back(e.title);
  }
  column.pack_start(*card, Gtk::PACK_SHRINK);
}

// Adds the remaining cards from top to bottom. Three depend on state: the group chat card, the
// home screen section and the diagnostic section. The rest are made on every rebuild.
void SettingsScreen::addFixedCards(Gtk::Box& column, bool hu) {
  // The row stands in for the home's group chat card, so it appears here only while that card is
  // hidden there.
  if (scope_.read(hideGroupChatCardOnHomeProvider)) {
    auto* card = Gtk::make_managed<SettingsCard>();
    card->addRow(*track("NewGroupScreen", Gtk::make_managed<SettingsNavTile>(
                                              "contact-new-symbolic",
                                              tr(hu, "Start a group chat", "Csoportos beszélgetés indítása"),
                                              tr(hu, "Bring several people into one conversation",
                                                 "Több embert egy beszélgetésbe hívj"),
                                              [] { open("NewGroupScreen"); })));
    column.pack_start(*card, Gtk::PACK_SHRINK);
  }
  if (isUbuntuTouchSession()) {
    auto* card = Gtk::make_managed<SettingsCard>();
    auto& c = scope_.container();
    hidePeople_ = Gtk::make_managed<SettingsSwitchTile>(
        *settingsPastelIcon("system-users-symbolic", "HidePeople"),
        *settingsTileTitle(tr(hu, "Hide People on Home", "Emberek elrejtése a kezdőlapon")),
        tr(hu, "Opens a full People page from the footer icon instead",
           "Helyette a lábléc ikonról nyílik meg a teljes Emberek oldal"),
        scope_.read(hidePeoplePanelOnHomeProvider),
        [&c](bool v) { platform::state::notifierOf(c, hidePeoplePanelOnHomeProvider).setHidden(v); });
    card->addRow(*hidePeople_);
    // The People page gets a row only while its panel is hidden on the home. Turning the switch on
    // therefore adds this row at the next rebuild, and turning it off removes it.
    if (scope_.read(hidePeoplePanelOnHomeProvider)) {
      card->addDivider();
      card->addRow(*track("PeopleScreen", Gtk::make_managed<SettingsNavTile>(
                                              "system-users-symbolic", tr(hu, "People", "Emberek"),
                                              tr(hu, "Browse contacts in the brick grid layout",
                                                 "Kapcsolatok téglarács elrendezésben"),
                                              [] { open("PeopleScreen"); })));
    }
    column.pack_start(*Gtk::make_managed<SettingsSection>(tr(hu, "Home screen", "Kezdőképernyő"), *card),
                      Gtk::PACK_SHRINK);
  }
  {
    auto* card = Gtk::make_managed<SettingsCard>();
    auto* chevron = Gtk::make_managed<Gtk::Image>();
    chevron->set_from_icon_name("go-next-symbolic", Gtk::ICON_SIZE_BUTTON);
    // A dot while an update is on offer or waits to be installed.
    auto* trailing = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
    // A 9 px red circle, 6 px before the chevron.
    auto* dot = Gtk::make_managed<Gtk::DrawingArea>();
    dot->set_name("AppUpdateDot");
    dot->set_size_request(9, 9);
    dot->set_valign(Gtk::ALIGN_CENTER);
    dot->signal_draw().connect([](const Cairo::RefPtr<Cairo::Context>& cr) {
      cr->set_source_rgb(0xEF / 255.0, 0x44 / 255.0, 0x44 / 255.0);
      // Centre and radius of 4.5 make the circle fill the 9 by 9 area exactly.
      cr->arc(4.5, 4.5, 4.5, 0, 2 * M_PI);
      cr->fill();
      return true;
    });
    // Without this the show_all() at the end of rebuild() would reveal the dot even with no
    // update. While hidden it takes no room, and the 6 px gap goes with it.
    dot->set_no_show_all(true);
    updateDot_ = dot;
    trailing->pack_start(*dot, Gtk::PACK_SHRINK);
    trailing->pack_start(*chevron, Gtk::PACK_SHRINK);
    auto* updates = Gtk::make_managed<SettingsListTile>(
        *settingsPastelIcon("software-update-available-symbolic", "AppUpdates"),
        *settingsTileTitle(tr(hu, "App updates", "Alkalmazásfrissítések")),
        tr(hu, "Check for new sideload builds", "Új sideload build keresése"), trailing,
        [] { open("AppUpdateScreen"); });
    // Has to come after updateDot_ is set, since showUpdateDot() does nothing without a dot. It
    // brings the new dot in line with the present state instead of waiting for the next snapshot.
    showUpdateDot(scope_.read(appUpdateProvider));
    // Registered by hand because track() takes a SettingsNavTile and this row, with its own
    // trailing widget, is a plain list tile.
    rows_["AppUpdateScreen"] = updates;
    card->addRow(*updates);
    column.pack_start(*Gtk::make_managed<SettingsSection>(tr(hu, "App updates", "Alkalmazásfrissítések"), *card),
                      Gtk::PACK_SHRINK);
  }
  {
    auto* card = Gtk::make_managed<SettingsCard>();
    card->addRow(*track("SettingsFunFactsScreen",
                        Gtk::make_managed<SettingsNavTile>(
                            "starred-symbolic", tr(hu, "Fun facts", "Érdekességek"),
                            tr(hu, "Trivia and numbers about Vantrel", "Apró tudnivalók a Vantrel-ről"),
                            [] { open("SettingsFunFactsScreen"); })));
    card->addDivider();
    card->addRow(*track("StatsScreen", Gtk::make_managed<SettingsNavTile>(
                                           "network-server-symbolic", tr(hu, "Server", "Szerver"),
                                           tr(hu, "Server activity and usage stats",
                                              "Szerver aktivitás és használati statisztikák"),
                                           [] { open("StatsScreen"); })));
    column.pack_start(*card, Gtk::PACK_SHRINK);
  }
  // The diagnostic section follows a feature flag, and the constructor watches the flags, so it
  // comes and goes without reopening the page.
  if (scope_.read(appFeatureFlagsProvider).diagnosticMenuEnabled) {
    auto* card = Gtk::make_managed<SettingsCard>();
    card->addRow(*track("DebugScreen", Gtk::make_managed<SettingsNavTile>(
                                           "dialog-warning-symbolic", tr(hu, "Diagnostic", "Diagnosztika"),
                                           tr(hu, "Diagnostics and connection logs",
                                              "Diagnosztika és kapcsolati naplók"),
                                           [] { open("DebugScreen"); })));
    column.pack_start(*Gtk::make_managed<SettingsSection>(tr(hu, "Diagnostic", "Diagnosztika"), *card),
                      Gtk::PACK_SHRINK);
  }
  {
    auto* card = Gtk::make_managed<SettingsCard>();
    auto* icon = Gtk::make_managed<Gtk::Image>();
    icon->set_from_icon_name("system-log-out-symbolic", Gtk::ICON_SIZE_LARGE_TOOLBAR);
    icon->get_style_context()->add_class("settings-signout-icon");
    auto* title = Gtk::make_managed<Gtk::Label>(tr(hu, "Sign out", "Kijelentkezés"));
    title->get_style_context()->add_class("settings-signout-title");
    title->set_xalign(0);
    signOut_ = Gtk::make_managed<SettingsListTile>(*icon, *title, std::nullopt, nullptr,
                                                   [this] { signOut().detach(); });
    card->addRow(*signOut_);
    column.pack_start(*card, Gtk::PACK_SHRINK);
  }
  auto* footer = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
  // The column already puts 16 px between its children, so 12 more makes a gap of 28 px above the
  // footer.
  footer->set_margin_top(28 - 16);
  auto* maker = Gtk::make_managed<Gtk::Label>("Made by Brennic");
  maker->get_style_context()->add_class("settings-footer-maker");
  version_ = Gtk::make_managed<Gtk::Label>(tr(hu, "Version ", "Verzió ") + appVersionLabel());
  version_->get_style_context()->add_class("settings-footer-version");
  footer->pack_start(*maker, Gtk::PACK_SHRINK);
  footer->pack_start(*version_, Gtk::PACK_SHRINK);
  column.pack_start(*footer, Gtk::PACK_SHRINK);
}


// Returns null when the row is not on the page at present, for example PeopleScreen while the
// panel is shown on the home. The pointer holds only until the next rebuild, so look it up again
// after any change of state.
SettingsListTile* SettingsScreen::row(const std::string& pageType) const {
  auto it = rows_.find(pageType);
  return it == rows_.end() ? nullptr : it->second;
}

// Reads the text from the row itself rather than from keyboardSummary_, so it reports what is
// shown. It is empty when there is no row or the row has no subtitle.
std::string SettingsScreen::keyboardSummary() const {
  return keyboardRow() && keyboardRow()->subtitleLabel() ? keyboardRow()->subtitleLabel()->get_text() : "";
}

// Asks, logs out, then returns to the first page. The order matters: the routes are popped only
// after the logout has been awaited, and until the user agrees nothing has changed.
platform::Task<void> SettingsScreen::signOut() {
  const bool hu = AppLocalizations::of().isHungarian();
  auto ask = showAppConfirmDialog(this, tr(hu, "Sign out?", "Kijelentkezel?"), tr(hu, "Sign out", "Kijelentkezés"), {},
                                  tr(hu, "Cancel", "Mégse"), true, "system-log-out-symbolic");
  auto answer = co_await platform::guarded(life_, std::move(ask));
  // Only an answer that holds true goes on. Both an empty answer and a plain no end here, with the
  // session untouched.
  if (answer != std::optional<bool>(true)) co_return;
  auto& session = platform::state::notifierOf(appProviderContainer(), sessionProvider);
  auto logout = session.logout();
  co_await platform::guarded(life_, std::move(logout));
  auto& nav = appNavigator();
  // Remembers the bottom route by address, so pages are closed until that very route is on top,
  // whatever its name. With no routes the remembered address is null, which matches no route.
  nav.popUntil([first = nav.routes().empty() ? nullptr : nav.routes().front().get()](const AppRoute& r) {
    return &r == first;
  });
}

}  // namespace vantrel
