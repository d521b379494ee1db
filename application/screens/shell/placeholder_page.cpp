/*
 * Provides the page shown for a page type without a widget of its own, and installs itself as that
 * fallback during static initialisation. The constructor builds the app bar and the empty state
 * for every type; for "SettingsScreen" it goes on to add navigation rows. Two of those follow live
 * state: the administrator row tracks the session's user, and the keyboard row, added only in an
 * Ubuntu Touch session, tracks the keyboard providers. Both listen through session_, which must be
 * set up before either is synced.
 */
#include "application/screens/shell/placeholder_page.h"

#include <gtkmm/button.h>

#include "application/core/common/app_provider_container.h"
#include "application/core/keyboard/in_app_keyboard_prefs.h"
#include "application/core/shell/layout_mode.h"
#include "application/core/session/session_state.h"
#include "application/core/shell/app_navigation.h"
#include "application/core/shell/app_navigator.h"
#include "application/core/shell/app_page.h"
#include "application/l10n/app_localizations.h"
#include "application/screens/settings/keyboard/settings_in_app_keyboard_screen.h"
#include "application/widgets/shell/app_bar_back.h"
#include "application/widgets/shell/empty_state.h"

namespace vantrel {

PlaceholderPage::PlaceholderPage(const std::string& title, const std::string& type)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), title_(title) {
  // The widget name is the page type, not the title, so it does not change with the language.
  set_name(type);
  get_style_context()->add_class("app-page");
  auto* bar = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
  bar->get_style_context()->add_class("app-bar");
  bar->pack_start(*appBarBackButton(), Gtk::PACK_SHRINK);
  titleLabel_.set_text(title);
  titleLabel_.get_style_context()->add_class("app-bar-title");
  bar->pack_start(titleLabel_, Gtk::PACK_SHRINK);
  pack_start(*bar, Gtk::PACK_SHRINK);
  auto* empty = Gtk::make_managed<EmptyState>("applications-system-symbolic", title,
                                              AppLocalizations::of().pageComingSoon());
  pack_start(*empty, Gtk::PACK_EXPAND_WIDGET);
  show_all();
  // Every other type ends here, with no rows, no listeners and session_ left unset.
  if (type != "SettingsScreen") return;
  const bool hu = AppLocalizations::of().isHungarian();
  struct Row {
    const char* icon;
    const char* en;
    const char* hu;
    const char* pageType;
  };
  for (const Row& r : {Row{"preferences-desktop-appearance-symbolic", "Look & behaviour", "Megjelenés és viselkedés",
                           "SettingsAppStyleScreen"},
                       Row{"security-high-symbolic", "Privacy & account", "Adatvédelem és fiók", "SettingsPrivacyScreen"},
                       Row{"drive-harddisk-symbolic", "Storage", "Tárhely", "SettingsStorageScreen"}}) {
    auto* row = Gtk::make_managed<Gtk::Button>(hu ? r.hu : r.en);
    row->set_image_from_icon_name(r.icon, Gtk::ICON_SIZE_BUTTON);
    row->set_always_show_image(true);
    row->set_halign(Gtk::ALIGN_CENTER);
    row->set_margin_bottom(8);
    // An owned copy for the click handler and the lookup list, taken because r lives only as long
    // as the loop.
    const std::string type = r.pageType;
    row->signal_clicked().connect([type] { pushAppPage(appNavigator(), AppPage{type, {}}).detach(); });
    pack_start(*row, Gtk::PACK_SHRINK);
    // show_all() has already run above, so a row added now has to be shown by itself.
    row->show();
    settingsRows_.emplace_back(type, row);
  }
  adminRow_.set_label(hu ? "Adminisztrátor" : "Administrator");
  adminRow_.set_image_from_icon_name("emblem-system-symbolic", Gtk::ICON_SIZE_BUTTON);
  adminRow_.set_always_show_image(true);
  adminRow_.set_halign(Gtk::ALIGN_CENTER);
  adminRow_.set_margin_bottom(32);
  // Keeps a later show_all() on the page or a parent from revealing the row to someone who is not
  // an administrator; only syncAdminRow() decides whether it is visible.
  adminRow_.set_no_show_all(true);
  adminRow_.signal_clicked().connect(
      [] { pushAppPage(appNavigator(), AppPage{"SettingsAdminScreen", {}}).detach(); });
  pack_start(adminRow_, Gtk::PACK_SHRINK);
  // The role can change while the page is open (the server checks it on every request anyway).
  session_.emplace(appProviderContainer());
  session_->listen(sessionProvider, [this](const SessionState*, const SessionState&) { syncAdminRow(); });
  // Sets the state for the user at opening; the listener above handles later changes.
  syncAdminRow();
  if (isUbuntuTouchSession()) addKeyboardRow(hu);
}

void PlaceholderPage::addKeyboardRow(bool hu) {
  auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
  texts->pack_start(*Gtk::make_managed<Gtk::Label>(hu ? "Billentyűzet" : "Keyboard"), Gtk::PACK_SHRINK);
  keyboardSummary_.set_opacity(0.7);
  texts->pack_start(keyboardSummary_, Gtk::PACK_SHRINK);
  keyboardRow_.add(*texts);
  keyboardRow_.set_halign(Gtk::ALIGN_CENTER);
  keyboardRow_.set_margin_bottom(32);
  keyboardRow_.signal_clicked().connect(
      [] { pushAppPage(appNavigator(), AppPage{std::string(SettingsInAppKeyboardScreen::kPageType), {}}).detach(); });
  pack_start(keyboardRow_, Gtk::PACK_SHRINK);
  keyboardRow_.show_all();
  // Ignores the values it is passed and reads both providers again, because the summary needs
  // source and layout together. The generic parameters let one lambda serve both listeners,
  // whatever their value types.
  auto sync = [this, hu](const auto*, const auto&) {
    auto& c = appProviderContainer();
    keyboardSummary_.set_text(
        inAppKeyboardSettingsSummary(c.read(inAppKeyboardSourceProvider), c.read(inAppKeyboardLayoutProvider), hu));
  };
  session_->listen(inAppKeyboardSourceProvider, sync);
  session_->listen(inAppKeyboardLayoutProvider, sync, true);
}

// Reads through session_, so it may run only after that is set. The row is hidden when nobody is
// signed in and for any role other than exactly "admin".
void PlaceholderPage::syncAdminRow() {
  const auto& me = session_->read(sessionProvider).me;
  adminRow_.set_visible(me && me->role == "admin");
}

// Finds only the rows built from the table in the constructor. The administrator and keyboard rows
// are not in the list, so their page types give null, as does any lookup on a page other than
// settings.
Gtk::Button* PlaceholderPage::settingsRow(const std::string& pageType) {
  for (const auto& [type, row] : settingsRows_)
    if (type == pageType) return row;
  return nullptr;
}

Gtk::Widget* PlaceholderPage::create(const std::string& title, const std::string& type) {
  return Gtk::make_managed<PlaceholderPage>(title, type);
}

namespace {
// Every page without a screen of its own shows this one.
const bool kFallbackInstalled = [] {
  // Runs before main() as the initialiser of a constant, so no registration call is needed, but
  // this object file has to be linked in.
  setFallbackPageWidgetFactory(&PlaceholderPage::create);
  return true;
}();
}  // namespace

}  // namespace vantrel
