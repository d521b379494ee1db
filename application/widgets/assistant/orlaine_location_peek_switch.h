#pragma once
// The privacy row for the assistant's location peeks: "Orlaine location peek" with a switch that
// shows `enabled` of orlaineLocationPeekProvider and calls setEnabled on a change (the switch
// moves at once; a change the server refuses comes back to the server's value).
#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/switch.h>

#include <string>

#include "platform/state/watch_scope.h"

namespace vantrel {

class OrlaineLocationPeekSwitch : public Gtk::Box {
 public:
  explicit OrlaineLocationPeekSwitch(platform::state::ProviderContainer& container);

  Gtk::Switch& toggle() { return switch_; }
  std::string title() const { return title_.get_text(); }
  std::string subtitle() const { return subtitle_.get_text(); }

 private:
  void sync();

  platform::state::WatchScope scope_;
  bool hungarian_;
  bool syncing_ = false;
  Gtk::Box texts_{Gtk::ORIENTATION_VERTICAL, 2};
  Gtk::Label title_, subtitle_;
  Gtk::Switch switch_;
};

}  // namespace vantrel
