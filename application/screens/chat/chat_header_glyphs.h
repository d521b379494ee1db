#pragma once
// The header's drawn icons that the icon theme lacks: the read-aloud person (green sound waves
// while active), the car (filled while car mode is on) and the paw; in the header's ink.
#include <gtkmm/drawingarea.h>

namespace vantrel {

class ChatHeaderGlyph : public Gtk::DrawingArea {
 public:
  enum class Kind { readAloud, car, paw };
  explicit ChatHeaderGlyph(Kind kind, int size = 22);
  void setActive(bool active);
  bool active() const { return active_; }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

 private:
  Kind kind_;
  int size_;
  bool active_ = false;
};

}  // namespace vantrel
