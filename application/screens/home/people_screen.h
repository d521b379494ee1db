#pragma once
// The People page: everyone the signed-in user can reach, in the people order, as a brick grid
// of person tiles (rows of three, every other row shifted by half a cell), under a pull to
// refresh that reloads the users.
#include <string_view>

#include <gtkmm/box.h>
#include <gtkmm/scrolledwindow.h>

#include "platform/async/guarded.h"
#include "platform/state/watch_scope.h"

namespace vantrel {

class PeopleScreen : public Gtk::Box {
 public:
  static constexpr std::string_view kPageType = "PeopleScreen";
  PeopleScreen();
  Gtk::Box& content() { return content_; }

 protected:
  void on_size_allocate(Gtk::Allocation& allocation) override;

 private:
  void rebuild();
  platform::state::WatchScope scope_;
  Gtk::ScrolledWindow scroller_;
  Gtk::Box content_{Gtk::ORIENTATION_VERTICAL, 0};
  int builtWidth_ = -1;
  platform::Lifetime lifetime_;
};

}  // namespace vantrel
