/*
 * Fades from the colour last shown to a new target. colourFor() computes the colour for the
 * present time, while the tick callback only queues redraws of the owner until the duration is
 * over.
 */
#include "application/widgets/keyboard/keyboard_colour_tween.h"

#include <gtkmm/widget.h>

#include <algorithm>

namespace vantrel {

namespace {

Gdk::RGBA mix(const Gdk::RGBA& a, const Gdk::RGBA& b, double t) {
  Gdk::RGBA c;
  c.set_rgba(a.get_red() + (b.get_red() - a.get_red()) * t, a.get_green() + (b.get_green() - a.get_green()) * t,
             a.get_blue() + (b.get_blue() - a.get_blue()) * t, a.get_alpha() + (b.get_alpha() - a.get_alpha()) * t);
  return c;
}

}  // namespace

KeyboardColourTween::~KeyboardColourTween() {
  if (tick_) gtk_widget_remove_tick_callback(owner_.gobj(), tick_);
}

Gdk::RGBA KeyboardColourTween::colourFor(const Gdk::RGBA& target) {
  // The first colour is taken as it is, without a fade.
  if (!to_) {
    from_ = to_ = shown_ = target;
    return target;
  }
  const gint64 now = g_get_monotonic_time();
  if (target != *to_) {
    // Starting from shown_ avoids a jump when the target changes mid-fade; a running tick carries
    // on with the new start_.
    from_ = shown_;
    to_ = target;
    start_ = now;
    if (!tick_) tick_ = gtk_widget_add_tick_callback(owner_.gobj(), &KeyboardColourTween::onTick, this, nullptr);
  }
  const double t = std::clamp(static_cast<double>(now - start_) / kDurationUs, 0.0, 1.0);
  shown_ = t >= 1 ? *to_ : mix(*from_, *to_, t);
  return *shown_;
}

gboolean KeyboardColourTween::onTick(GtkWidget* widget, GdkFrameClock* /*clock*/, gpointer self) {
  auto* tween = static_cast<KeyboardColourTween*>(self);
  gtk_widget_queue_draw(widget);
  if (g_get_monotonic_time() - tween->start_ < kDurationUs) return G_SOURCE_CONTINUE;
  // GTK drops the callback on this return, so the id is cleared to keep the destructor from
  // removing it again.
  tween->tick_ = 0;
  return G_SOURCE_REMOVE;
}

}  // namespace vantrel
