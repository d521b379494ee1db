/*
 * Builds the admin's page of user accounts and carries out the changes made there. The constructor
 * reads the session's role once: an admin gets the list and the add button, anyone else gets a
 * dash and no watches. Rows are drawn from the shared users state by rebuild(), which runs again
 * whenever that state or the session changes. addUser() and onUserAction() never edit a row
 * themselves: they send the change, then ask the users notifier to reload, and the new state
 * redraws the list. Both run as detached coroutines that can outlast the page, so they check a
 * lifetime token before showing a toast on it.
 */
#include "application/screens/admin/admin_users_screen.h"

#include <gtkmm/entry.h>
#include <gtkmm/popover.h>
#include <gtkmm/scrolledwindow.h>

#include "application/core/common/app_provider_container.h"
#include "application/core/data/state_io.h"
#include "application/core/data/users_notifier.h"
#include "application/core/errors/api_error_message.h"
#include "application/core/session/session_state.h"
#include "application/core/transport/api_client.h"
#include "application/core/transport/api_provider.h"
#include "application/l10n/app_localizations.h"
#include "application/screens/settings/kit/settings_page_scaffold.h"
#include "application/screens/settings/kit/settings_section.h"
#include "application/screens/settings/kit/settings_tiles.h"
#include "application/widgets/home/avatar_view.h"
#include "application/widgets/keyboard/text_selection_toolbar.h"
#include "application/widgets/kit/style_sheet.h"
#include "application/widgets/shell/app_dialog.h"
#include "application/widgets/shell/app_toast.h"
#include "application/widgets/shell/desktop_back.h"
#include "platform/async/errors.h"
#include "platform/http/request.h"
#include "platform/state/provider_container.h"

namespace vantrel {

namespace {

std::string tr(bool hu, const char* en, const char* huText) { return hu ? huText : en; }

// Cuts blanks from both ends. For "  Anna \n" the first kept index is 2 and the last is 5, so
// substr takes 5 - 2 + 1 = 4 characters. Text made up of blanks alone has no first index and must
// return early, because substr(npos) would throw.
std::string trimmed(const std::string& s) {
  const auto b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return {};
  return s.substr(b, s.find_last_not_of(" \t\r\n") - b + 1);
}

void installAdminUserStyles() {
  installStyleSheetOnce(R"css(
    .admin-user-name { font-weight: 700; }
    .admin-user-you { opacity: 0.65; margin-right: 8px; }
    .admin-user-action { min-height: 48px; padding: 0 16px; }
  )css");
}

// A managed entry for the dialogs of this page, left hidden: the caller has to show it. Enter
// activates the window's default widget instead of being swallowed by the field, and a masked
// field hides what is typed.
Gtk::Entry* dialogField(const std::string& placeholder, KeyboardType type, bool masked) {
  auto* e = Gtk::make_managed<Gtk::Entry>();
  e->set_placeholder_text(placeholder);
  e->set_visibility(!masked);
  e->set_activates_default(true);
  prepareEditableField(*e, type);
  return e;
}

// False as well when nobody is signed in, since the user is tested before the role is read.
bool signedInAdmin() {
  const auto& me = appProviderContainer().read(sessionProvider).me;
  return me && me->role == "admin";
}

}  // namespace

std::string adminUserSubtitle(const std::string& email, bool isFounder, bool isAdmin, bool isActive, bool hu) {
  std::string out = email;
  if (isFounder) out += tr(hu, " - founder admin", " - alapító admin");
  else if (isAdmin) out += " - admin";
  if (!isActive) out += tr(hu, " - deactivated", " - deaktiválva");
  return out;
}

AdminScreen::AdminScreen() : Gtk::Box(Gtk::ORIENTATION_VERTICAL), scope_(appProviderContainer()) {
  installAdminUserStyles();
  set_name(std::string(kPageType));
  get_style_context()->add_class("app-page");
  hu_ = AppLocalizations::of().isHungarian();
  const bool hu = hu_;
  const std::string title = tr(hu, "Users", "Felhasználók");
  // This branch returns before the list is built and before anything is watched, so rebuild()
  // never runs on a page that shows the dash.
  if (!signedInAdmin()) {
    dash_ = true;
    pack_start(*Gtk::make_managed<SettingsPageScaffold>(title, *Gtk::make_managed<Gtk::Label>("\u2014")),
               Gtk::PACK_EXPAND_WIDGET);
    back_ = std::make_unique<DesktopBack>(*this);
    show_all();
    return;
  }
  auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 16);
  column->set_margin_start(16);
  column->set_margin_end(16);
  column->set_margin_top(12);
  column->set_margin_bottom(24);
  column->pack_start(list_, Gtk::PACK_SHRINK);
  auto* face = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
  face->set_halign(Gtk::ALIGN_CENTER);
  face->pack_start(*Gtk::make_managed<Gtk::Image>("contact-new-symbolic", Gtk::ICON_SIZE_BUTTON), Gtk::PACK_SHRINK);
  face->pack_start(*Gtk::make_managed<Gtk::Label>(tr(hu, "Add user", "Felhasználó hozzáadása")), Gtk::PACK_SHRINK);
  add_.add(*face);
  add_.set_name("admin-add-user");
  add_.get_style_context()->add_class("filled");
  add_.signal_clicked().connect([this] { addUser().detach(); });
  column->pack_start(add_, Gtk::PACK_SHRINK);
  auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
  scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  scroller->add(*column);
  pack_start(*Gtk::make_managed<SettingsPageScaffold>(title, *scroller), Gtk::PACK_EXPAND_WIDGET);
  back_ = std::make_unique<DesktopBack>(*this);
  // Both sources matter to the rows: the users give their content, the session decides which row
  // is the viewer's own. The direct rebuild() after the watches draws the state as it is now,
  // without waiting for a change.
  scope_.watch(usersProvider, [this](const auto&) { rebuild(); });
  scope_.watch(sessionProvider, [this](const auto&) { rebuild(); });
  rebuild();
  show_all();
}

// Defined here and not in the header, where DesktopBack is only declared: the unique_ptr member
// needs the complete type to delete it.
AdminScreen::~AdminScreen() = default;

// Null for an unknown id and for a bot, which gets no row. The pointer holds only until the next
// rebuild() deletes the row.
Gtk::Widget* AdminScreen::rowOf(const std::string& userId) const {
  const auto it = rows_.find(userId);
  return it == rows_.end() ? nullptr : it->second;
}

Gtk::MenuButton* AdminScreen::menuOf(const std::string& userId) const {
  const auto it = menus_.find(userId);
  return it == menus_.end() ? nullptr : it->second;
}

// Throws away every row and draws the list anew. get_children() returns a separate vector, so
// removing children inside the loop does not disturb it. remove() only detaches the widget; the
// delete frees it together with the rows inside.
void AdminScreen::rebuild() {
  for (auto* child : list_.get_children()) {
    list_.remove(*child);
    delete child;
  }
  // The maps still point at the widgets just deleted, so they are emptied before they are filled
  // again.
  rows_.clear();
  menus_.clear();
  const bool hu = hu_;
  const auto& me = scope_.read(sessionProvider).me;
  // Without a signed-in user this stays empty and matches no account that has an id.
  const std::string myId = me ? me->id : std::string();
  auto* card = Gtk::make_managed<SettingsCard>();
  list_.pack_start(*card, Gtk::PACK_SHRINK);
  // Null while the state holds no value; the page then shows an empty card and the add button.
  const auto* users = scope_.read(usersProvider).valueOrNull();
  bool first = true;
  if (users) {
    for (const auto& u : *users) {
      // Bots are skipped before the divider is considered, so dividers stand only between shown
      // rows: a bot, then A, then B gives a single divider, above B.
      if (u.isBot) continue;
      if (!first) card->addDivider();
      first = false;
      auto* avatar = Gtk::make_managed<AvatarView>(22);
      avatar->showUser(u);
      auto* name = settingsTileTitle(u.displayName);
      name->get_style_context()->add_class("admin-user-name");
      Gtk::Widget* trailing = nullptr;
      // The own row carries a label in place of the menu, so admins cannot deactivate or demote
      // themselves from here, and menuOf() returns null for that id.
      if (u.id == myId) {
        auto* you = Gtk::make_managed<Gtk::Label>(tr(hu, "You", "Te"));
        you->get_style_context()->add_class("admin-user-you");
        trailing = you;
      } else {
        auto* menu = Gtk::make_managed<Gtk::MenuButton>();
        menu->set_relief(Gtk::RELIEF_NONE);
        menu->set_valign(Gtk::ALIGN_CENTER);
        menu->set_image_from_icon_name("view-more-symbolic", Gtk::ICON_SIZE_BUTTON);
        menu->set_name("admin-user-menu-" + u.id);
        menu->set_tooltip_text(tr(hu, "More options", "További lehetőségek"));
        auto* popover = Gtk::make_managed<Gtk::Popover>(*menu);
        auto* items = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
        // Adds one entry to the menu. The lambda is called only within this pass of the loop, so
        // it may capture by reference. The click handler inside it lives as long as the button and
        // therefore holds its own copies of the popover pointer, the id and the action.
        auto item = [&, popover, id = u.id](const std::string& label, const char* action) {
          auto* b = Gtk::make_managed<Gtk::Button>(label);
          b->set_relief(Gtk::RELIEF_NONE);
          b->set_name(std::string("admin-user-action-") + action);
          b->get_style_context()->add_class("admin-user-action");
          // The cast relies on the button having been made from a text, which gives it a
          // Gtk::Label as its child. An image button would break it.
          static_cast<Gtk::Label*>(b->get_child())->set_xalign(0);
          b->signal_clicked().connect([this, popover, id, action = std::string(action)] {
            popover->popdown();
            // Id and action are passed by value into the coroutine. That matters because the
            // reload at its end makes rebuild() delete this very button along with the captured
            // strings.
            onUserAction(id, action).detach();
          });
          items->pack_start(*b, Gtk::PACK_SHRINK);
        };
        if (u.isActive) item(tr(hu, "Deactivate", "Deaktiválás"), "deactivate");
        else item(tr(hu, "Activate", "Aktiválás"), "activate");
        // A founder's menu has no role entries, only the activation switch and the password reset.
        if (!u.isFounder) {
          if (u.role == "admin") item(tr(hu, "Remove admin", "Admin jog elvétele"), "demote");
          else item(tr(hu, "Make admin", "Admin jog adása"), "promote");
        }
        item(tr(hu, "Reset password", "Jelszó visszaállítása"), "reset");
        items->show_all();
        popover->add(*items);
        menu->set_popover(*popover);
        menus_[u.id] = menu;
        trailing = menu;
      }
      auto* row = Gtk::make_managed<SettingsListTile>(
          *avatar, *name, adminUserSubtitle(u.email, u.isFounder, u.role == "admin", u.isActive, hu), trailing);
      row->set_name("admin-user-" + u.id);
      card->addRow(*row);
      rows_[u.id] = row;
    }
  }
  list_.show_all();
}

// Asks for the three fields, posts the new account and reloads the users. Nothing is checked here
// for length or form: the texts go out as read, and an error from the call is shown as a toast.
platform::Task<void> AdminScreen::addUser() {
  const bool hu = hu_;
  auto* fields = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
  auto* name = dialogField(tr(hu, "Display name", "Megjelenített név"), KeyboardType::text, false);
  auto* email = dialogField(tr(hu, "Email", "E-mail"), KeyboardType::email, false);
  auto* password = dialogField(tr(hu, "Password (min 8 chars)", "Jelszó (min. 8 kar.)"), KeyboardType::text, true);
  name->set_name("admin-add-name");
  email->set_name("admin-add-email");
  password->set_name("admin-add-password");
  for (auto* f : {name, email, password}) fields->pack_start(*f, Gtk::PACK_SHRINK);
  fields->show_all();
  // The fields go with the dialog: their texts are read as "Add" closes it.
  auto typed = std::make_shared<nlohmann::json>();
  AppDialogSpec spec;
  spec.title = tr(hu, "Add user", "Felhasználó hozzáadása");
  spec.iconName = "contact-new-symbolic";
  spec.content = fields;
  spec.actions = {
      {tr(hu, "Cancel", "Mégse"), [] { closeAppDialog(false); }, AppDialogActionStyle::cancel},
      {tr(hu, "Add", "Hozzáadás"),
       [typed, name, email, password] {
         *typed = {{"displayName", trimmed(name->get_text())},
                   {"email", trimmed(email->get_text())},
                   {"password", std::string(password->get_text())}};  // as typed
         closeAppDialog(true);
       },
       AppDialogActionStyle::primary},
  };
  const std::any answer = co_await platform::guarded(lifetime_, showAppDialog(this, std::move(spec)));
  // The pointer form of any_cast gives null instead of throwing when the dialog closed without a
  // bool. Going on takes an answer of true and a filled-in object, which "Add" writes just before
  // it closes.
  const bool* yes = std::any_cast<bool>(&answer);
  if (!yes || !*yes || typed->is_null()) co_return;
  auto& c = appProviderContainer();
  auto api = c.read(apiProvider);
  if (!api) co_return;
  // Taken while the page surely exists. The calls below are awaited without the guard, so they run
  // on to the reload even if the page closes meanwhile; from then on only locals may be used until
  // the token has been checked.
  auto alive = lifetime_.token();
  try {
    auto post = apiPost(*api, "/api/users", *typed);
    co_await std::move(post);
    auto reload = platform::state::notifierOf(c, usersProvider).refreshUsers();
    co_await std::move(reload);
    if (!alive.expired()) AppToast::success(this, tr(hu, "User added", "Felhasználó hozzáadva"));
  } catch (const std::exception& e) {
    if (!alive.expired()) AppToast::error(this, apiErrorMessage(e));
  }
}

// Turns the action into the body of one PATCH: "demote" on id "42" sends {"role": "user"} to
// /api/users/42. An unknown action returns before anything is sent. The parameters are values
// because the coroutine outlives the click that started it.
platform::Task<void> AdminScreen::onUserAction(std::string userId, std::string action) {
  const bool hu = hu_;
  nlohmann::json body;
  if (action == "deactivate") body = {{"isActive", false}};
  else if (action == "activate") body = {{"isActive", true}};
  else if (action == "promote") body = {{"role", "admin"}};
  else if (action == "demote") body = {{"role", "user"}};
  else if (action == "reset") {
    auto* field = dialogField({}, KeyboardType::text, true);
    field->set_name("admin-reset-password");
    field->show();
    // Shared between the button's handler and this coroutine, so the text survives the field,
    // which goes away with the dialog.
    auto typed = std::make_shared<std::string>();
    AppDialogSpec spec;
    spec.title = tr(hu, "New password (min 8 chars)", "Új jelszó (min. 8 kar.)");
    spec.iconName = "document-edit-symbolic";
    spec.content = field;
    spec.actions = {
        {tr(hu, "Cancel", "Mégse"), [] { closeAppDialog(); }, AppDialogActionStyle::cancel},
        {"OK",
         [typed, field] {
           *typed = trimmed(field->get_text());
           closeAppDialog(true);
         },
         AppDialogActionStyle::primary},
    };
    // The field takes the typing at once.
    field->signal_map().connect([field] { field->grab_focus(); });
    const std::any answer = co_await platform::guarded(lifetime_, showAppDialog(this, std::move(spec)));
    // Here "Cancel" closes without a value, unlike the false it gives in addUser(), so the mere
    // presence of a bool means "OK". A password that is empty after trimming ends the action with
    // no request.
    if (!std::any_cast<bool>(&answer) || typed->empty()) co_return;
    body = {{"password", *typed}};
  } else {
    co_return;
  }
  auto& c = appProviderContainer();
  auto api = c.read(apiProvider);
  if (!api) co_return;
  auto alive = lifetime_.token();
  try {
    auto patch = apiPatch(*api, "/api/users/" + platform::http::pathSegment(userId), body);
    co_await std::move(patch);
    // Only the reset gets a toast, as no row shows a password; the other actions become visible in
    // the subtitle and menu once the reload redraws the list. It is shown before the reload, so it
    // does not wait for it.
    if (action == "reset" && !alive.expired()) AppToast::success(this, tr(hu, "Password updated", "Jelszó frissítve"));
    auto reload = platform::state::notifierOf(c, usersProvider).refreshUsers();
    co_await std::move(reload);
  } catch (const std::exception& e) {
    if (!alive.expired()) AppToast::error(this, apiErrorMessage(e));
  }
}

}  // namespace vantrel
