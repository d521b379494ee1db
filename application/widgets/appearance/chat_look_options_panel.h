#pragma once
// The "Chat look" panel at the end of the wallpaper store: whether wallpapers start below the chat
// header, and the bubbles' thin outline with its thickness and colour, with a miniature of two
// bubbles as they will look. Device-wide choices: every chat follows them at once.
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/label.h>
#include <gtkmm/switch.h>

#include "application/core/chat/bubbles/bubble_outline_settings.h"
#include "platform/async/guarded.h"
#include "platform/state/watch_scope.h"

namespace vantrel {

class ChatLookOptionsPanel : public Gtk::Box {
 public:
  explicit ChatLookOptionsPanel(platform::state::ProviderContainer& container);

  Gtk::Switch& belowHeaderSwitch() { return belowHeader_; }
  Gtk::Switch& outlineSwitch() { return outline_; }
  bool outlineControlsShown() const { return controls_.get_visible(); }
  Gtk::Button& widthButton(bool thick) { return thick ? thick_ : thin_; }
  Gtk::Button& colourButton(BubbleOutlineColor c) { return swatches_[static_cast<int>(c)]; }

 private:
  void sync();
  platform::state::WatchScope scope_;
  bool hungarian_;
  bool syncing_ = false;
  Gtk::Switch belowHeader_, outline_;
  Gtk::Box controls_{Gtk::ORIENTATION_VERTICAL, 6};
  Gtk::Button thin_, thick_;
  Gtk::Button swatches_[3];
  Gtk::DrawingArea preview_;
  platform::TaskScope tasks_;
};

}  // namespace vantrel
