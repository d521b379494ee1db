#pragma once
// One colour of the key outline: a round swatch with its label; the stored colour's swatch
// carries a ring and a check.
#include <gtkmm/drawingarea.h>

#include <functional>
#include <string>

#include "application/core/keyboard/keyboard_prefs_types.h"

namespace vantrel {

class KeyBorderSwatch : public Gtk::DrawingArea {
 public:
  KeyBorderSwatch(InAppKeyboardBorderColor color, std::string label, unsigned argb, std::function<void()> onTap);
  InAppKeyboardBorderColor color() const { return color_; }
  void setSelected(bool selected);
  bool selected() const { return selected_; }
  // Taps do nothing while disabled (the row is also drawn faded).
  void setEnabled(bool enabled) { enabled_ = enabled; }
  void tap();

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
  bool on_button_release_event(GdkEventButton* event) override;

 private:
  InAppKeyboardBorderColor color_;
  std::string label_;
  unsigned argb_;
  std::function<void()> onTap_;
  bool selected_ = false;
  bool enabled_ = true;
};

}  // namespace vantrel
