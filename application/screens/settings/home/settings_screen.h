#pragma once
// The settings hub: the profile header, the main card (this device, look & behaviour, then the
// features' entries sorted by title in the active language), the fixed cards (group chat when the
// home hides its card, app updates, fun facts and server, diagnostics), sign-out and the footer
// with the maker line and the version. It stores nothing: its rows open other pages.
#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/stack.h>

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/async/guarded.h"
#include "platform/async/task.h"
#include "platform/state/state.h"

namespace vantrel {

class SettingsListTile;
class SettingsNavTile;
class SettingsSwitchTile;

struct AppUpdateSnapshot;

class SettingsScreen : public Gtk::Box {
 public:
  static constexpr std::string_view kPageType = "SettingsScreen";
  SettingsScreen();
  ~SettingsScreen() override;

  // The titles of the main card's entries in their shown order, after the two fixed rows.
  std::vector<std::string> entryTitles() const { return titles_; }
  // The row that opens `pageType` (main card or fixed cards), or null when it is not shown.
  SettingsListTile* row(const std::string& pageType) const;
  SettingsListTile* adminRow() const { return row("SettingsAdminScreen"); }
  SettingsListTile* keyboardRow() const { return row("SettingsInAppKeyboardScreen"); }
  std::string keyboardSummary() const;
  SettingsListTile* signOutRow() const { return signOut_; }
  // "Hide People on Home": only in an Ubuntu Touch session.
  SettingsSwitchTile* hidePeopleSwitch() const { return hidePeople_; }
  bool showsLoader() const { return stack_.get_visible_child_name() == "loading"; }
  bool headerShowsAdminBadge() const { return adminBadge_ != nullptr; }
  std::string versionLine() const { return version_ ? version_->get_text() : ""; }
  bool showsUpdateDot() const { return updateDot_ && updateDot_->get_visible(); }
  platform::Task<void> signOut();

 private:
  void rebuild();
  void addHeader(Gtk::Box& column);
  void addMainCard(Gtk::Box& column, bool hu);
  void addFixedCards(Gtk::Box& column, bool hu);
  SettingsNavTile* track(const std::string& pageType, SettingsNavTile* tile);
  void showUpdateDot(const AppUpdateSnapshot& s);

  platform::state::WatchScope scope_;
  Gtk::Stack stack_;
  Gtk::ScrolledWindow scroller_;
  Gtk::Box* column_ = nullptr;
  std::map<std::string, SettingsListTile*> rows_;
  std::vector<std::string> titles_;
  Gtk::Widget* adminBadge_ = nullptr;
  Gtk::Widget* updateDot_ = nullptr;
  Gtk::Label* version_ = nullptr;
  SettingsListTile* signOut_ = nullptr;
  SettingsSwitchTile* hidePeople_ = nullptr;
  std::string keyboardSummary_;
  bool kittenWatched_ = false;
  platform::Lifetime life_;
};

}  // namespace vantrel
