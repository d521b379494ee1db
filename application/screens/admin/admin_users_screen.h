#pragma once
// "Users": every human account of the server with its role and state; an admin adds accounts,
// switches them on and off, grants or takes the admin role and sets a new password. The list is
// the shared users state, reloaded after each change; the server checks every change again
// (admins only, the founder's account is the founder's own).
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/menubutton.h>

#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "platform/async/guarded.h"
#include "platform/async/task.h"
#include "platform/state/state.h"

namespace vantrel {

class DesktopBack;
class SettingsCard;

class AdminScreen : public Gtk::Box {
 public:
  static constexpr std::string_view kPageType = "AdminScreen";
  AdminScreen();
  ~AdminScreen() override;

  // Tests: the rows by user id, each row's menu button (none on the own row), the add button.
  Gtk::Widget* rowOf(const std::string& userId) const;
  Gtk::MenuButton* menuOf(const std::string& userId) const;
  Gtk::Button& addButton() { return add_; }
  bool showsDash() const { return dash_; }

  // One action of a row's menu: "activate", "deactivate", "promote", "demote" or "reset".
  platform::Task<void> onUserAction(std::string userId, std::string action);

 private:
  void rebuild();
  platform::Task<void> addUser();

  platform::state::WatchScope scope_;
  bool hu_ = false;
  bool dash_ = false;
  Gtk::Box list_{Gtk::ORIENTATION_VERTICAL, 0};
  Gtk::Button add_;
  std::map<std::string, Gtk::Widget*> rows_;
  std::map<std::string, Gtk::MenuButton*> menus_;
  std::unique_ptr<DesktopBack> back_;
  platform::Lifetime lifetime_;
};

// The subtitle of an account's row: its e-mail, then " - founder admin" (a founder, whatever its
// role) or " - admin", then " - deactivated" for a switched-off account.
std::string adminUserSubtitle(const std::string& email, bool isFounder, bool isAdmin, bool isActive, bool hu);

}  // namespace vantrel
