#pragma once
// A painted value (a colour, a shape's roundness) that eases linearly to each new target over
// 200 ms on the widget's frame clock; the first value shows at once.
#include <gdkmm/rgba.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <optional>

namespace vantrel {

inline double keyboardMix(double a, double b, double t) { return a + (b - a) * t; }
inline Gdk::RGBA keyboardMix(const Gdk::RGBA& a, const Gdk::RGBA& b, double t) {
  Gdk::RGBA c;
  c.set_rgba(keyboardMix(a.get_red(), b.get_red(), t), keyboardMix(a.get_green(), b.get_green(), t),
             keyboardMix(a.get_blue(), b.get_blue(), t), keyboardMix(a.get_alpha(), b.get_alpha(), t));
  return c;
}

template <class T>
class KeyboardTween {
 public:
  static constexpr gint64 kDurationUs = 200000;

  explicit KeyboardTween(GtkWidget* owner) : owner_(owner) {}
  ~KeyboardTween() {
    if (tick_) gtk_widget_remove_tick_callback(owner_, tick_);
  }
  KeyboardTween(const KeyboardTween&) = delete;
  KeyboardTween& operator=(const KeyboardTween&) = delete;

  // The value to paint now on the way to `target`.
  T valueFor(const T& target) {
    if (!to_) {
      from_ = to_ = shown_ = target;
      return target;
    }
    const gint64 now = g_get_monotonic_time();
    if (!(target == *to_)) {
      from_ = shown_;
      to_ = target;
      start_ = now;
      if (!tick_) tick_ = gtk_widget_add_tick_callback(owner_, &KeyboardTween::onTick, this, nullptr);
    }
    const double t = std::clamp(static_cast<double>(now - start_) / kDurationUs, 0.0, 1.0);
    shown_ = t >= 1 ? *to_ : keyboardMix(*from_, *to_, t);
    return *shown_;
  }
  bool isRunning() const { return tick_ != 0; }

 private:
  static gboolean onTick(GtkWidget* widget, GdkFrameClock* /*clock*/, gpointer self) {
    auto* tween = static_cast<KeyboardTween*>(self);
    gtk_widget_queue_draw(widget);
    if (g_get_monotonic_time() - tween->start_ < kDurationUs) return G_SOURCE_CONTINUE;
    tween->tick_ = 0;
    return G_SOURCE_REMOVE;
  }

  GtkWidget* owner_;
  std::optional<T> from_, to_, shown_;
  gint64 start_ = 0;
  guint tick_ = 0;
};

}  // namespace vantrel
