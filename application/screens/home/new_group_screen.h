#pragma once
// Creates a group: a name, at least one other active person ticked (in ticking order), then
// "Create group"; the new group's chat replaces this page.
#include <string>
#include <string_view>
#include <vector>

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/entry.h>

#include "platform/async/guarded.h"
#include "platform/state/watch_scope.h"

namespace vantrel {

class NewGroupScreen : public Gtk::Box {
 public:
  static constexpr std::string_view kPageType = "NewGroupScreen";
  NewGroupScreen();

  Gtk::Entry& nameField() { return name_; }
  Gtk::Button& createButton() { return create_; }
  const std::vector<std::string>& selection() const { return selection_; }
  void toggle(const std::string& userId, bool on);
  void create();

 private:
  platform::Task<void> runCreate(std::string name, std::vector<std::string> ids);
  void fillCandidates();

  platform::state::WatchScope scope_;
  platform::Lifetime lifetime_;
  Gtk::Entry name_;
  Gtk::Button create_;
  Gtk::Box rows_{Gtk::ORIENTATION_VERTICAL, 2};
  std::vector<std::string> selection_;
  bool creating_ = false;
};

}  // namespace vantrel
