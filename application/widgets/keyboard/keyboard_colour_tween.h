#pragma once
// A painted colour that eases to each new target over 200 ms on the widget's frame clock; the
// first colour shows at once.
#include <gdkmm/rgba.h>
#include <gtk/gtk.h>

#include <optional>

namespace Gtk {
class Widget;
}

namespace vantrel {

class KeyboardColourTween {
 public:
  static constexpr gint64 kDurationUs = 200000;

  explicit KeyboardColourTween(Gtk::Widget& owner) : owner_(owner) {}
  ~KeyboardColourTween();
  KeyboardColourTween(const KeyboardColourTween&) = delete;
  KeyboardColourTween& operator=(const KeyboardColourTween&) = delete;

  // The colour to paint now on the way to `target`.
  Gdk::RGBA colourFor(const Gdk::RGBA& target);
  bool isRunning() const { return tick_ != 0; }

 private:
  static gboolean onTick(GtkWidget* widget, GdkFrameClock* clock, gpointer self);
  Gtk::Widget& owner_;
  std::optional<Gdk::RGBA> from_, to_, shown_;
  gint64 start_ = 0;
  guint tick_ = 0;
};

}  // namespace vantrel
