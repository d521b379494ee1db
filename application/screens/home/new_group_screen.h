#pragma once
// Creates a group: a name, at least one other active person ticked (in ticking order), then
// "Create group"; the new group's chat replaces this page.
#include <string>
#include <string_view>
#include <vector>

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/stack.h>

#include "application/widgets/shell/app_loader.h"
#include "platform/async/guarded.h"
#include "platform/state/watch_scope.h"

namespace vantrel {

class NewGroupScreen : public Gtk::Box {
 public:
  static constexpr std::string_view kPageType = "NewGroupScreen";
  NewGroupScreen();

  Gtk::Entry& nameField() { return name_; }
  Gtk::Button& createButton() { return create_; }
  // While the group is being made the button is off and shows its loader.
  bool creating() const { return creating_; }
  const std::vector<std::string>& selection() const { return selection_; }
  void toggle(const std::string& userId, bool on);
  void create();

 private:
  platform::Task<void> runCreate(std::string name, std::vector<std::string> ids);
  void fillCandidates();
  void setCreating(bool creating);

  platform::state::WatchScope scope_;
  platform::Lifetime lifetime_;
  Gtk::Entry name_;
  Gtk::Button create_;
  Gtk::Stack createFace_;
  Gtk::Label createText_;
  AppLoader createLoader_{16};
  Gtk::Box rows_{Gtk::ORIENTATION_VERTICAL, 2};
  std::vector<std::string> selection_;
  bool creating_ = false;
};

}  // namespace vantrel
