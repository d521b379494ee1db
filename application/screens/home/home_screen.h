#pragma once
// The signed-in home page. For now: the app bar with the settings entry and an empty chat list;
// the home subsystem fills it in.
#include <string_view>
#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include "platform/state/watch_scope.h"

namespace vantrel {

class HomeScreen : public Gtk::Box {
 public:
  static constexpr std::string_view kPageType = "HomeScreen";
  HomeScreen();

 private:
  platform::state::WatchScope scope_;
  Gtk::Label title_;
};

}  // namespace vantrel
