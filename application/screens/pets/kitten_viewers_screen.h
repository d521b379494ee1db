#pragma once
// The founder's list of who may watch the cats' tracking (page type "KittenViewersScreen", from
// the cat settings): every other person as a checkbox row, saved as a whole. A list that did not
// load cannot be saved, so an empty selection never replaces the stored one.
#include <string_view>
#include <vector>

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/label.h>
#include <gtkmm/spinner.h>

#include "platform/async/guarded.h"
#include "platform/state/watch_scope.h"

namespace vantrel {

class KittenViewersScreen : public Gtk::Box {
 public:
  static constexpr std::string_view kPageType = "KittenViewersScreen";
  KittenViewersScreen();

  // What tests read and press.
  Gtk::Button& saveButton() { return save_; }
  bool loading() const { return loading_; }
  bool loaded() const { return loaded_; }
  const std::vector<std::string>& selection() const { return selected_; }
  Gtk::CheckButton* checkFor(const std::string& userId);
  std::vector<std::string> rowTitles() const;

 private:
  platform::Task<void> load();
  platform::Task<void> save();
  void rebuild();
  void refreshSave();

  platform::state::WatchScope scope_;
  bool loading_ = true, saving_ = false, loaded_ = false;
  std::vector<std::string> selected_;
  Gtk::Button save_;
  Gtk::Spinner saveRing_, spinner_;
  Gtk::Box list_{Gtk::ORIENTATION_VERTICAL, 6};
  Gtk::Label note_;
  std::vector<std::pair<std::string, Gtk::CheckButton*>> checks_;
  std::vector<std::string> titles_;
  platform::TaskScope tasks_;
  platform::Lifetime lifetime_;
};

}  // namespace vantrel
