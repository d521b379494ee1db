/*
 * Moves a white gradient band over an ellipse clipped to the widget. A tick, running only while
 * mapped, keeps the clock value in 0..1, and drawing turns it into the band's position or draws
 * nothing during the pause.
 */
#include "packages/brennic_ui/circular_code_glare.h"

#include <gdkmm/frameclock.h>
#include <cmath>

#include "packages/brennic_ui/assets_root.h"

namespace brennic_ui {

CircularCodeGlare::CircularCodeGlare() {
  set_can_focus(false);
  // Taps go to the code beneath: no events selected, and the overlay should pass them through.
  set_events(Gdk::EventMask(0));
}

CircularCodeGlare::~CircularCodeGlare() {
  // Freed with a destroyed parent, the widget (and its tick) is already gone.
  if (tick_ && gobj()) remove_tick_callback(tick_);
}

std::optional<double> CircularCodeGlare::bandLeft(double v, double w) {
  if (v > kPassShare || w <= 0) return std::nullopt;
  double t = v / kPassShare;
  // The band is 0.4 w wide, so it starts just outside the left edge and ends just outside the
  // right one: for w = 100 it goes from -40 over 30 to 100.
  return -0.4 * w + t * 1.4 * w;
}

void CircularCodeGlare::on_map() {
  Gtk::DrawingArea::on_map();
  if (tick_ || reduceMotion()) return;
  tick_ = add_tick_callback([this](const Glib::RefPtr<Gdk::FrameClock>& clock) {
    gint64 t = clock->get_frame_time();
    if (!start_) start_ = t;
    value_ = std::fmod(static_cast<double>(t - start_) / 1000.0 / kPeriodMs, 1.0);
    queue_draw();
    return true;
  });
}

void CircularCodeGlare::on_unmap() {
  if (tick_) remove_tick_callback(tick_);
  tick_ = 0;
  // The next map starts with a fresh pass.
  start_ = 0;
  Gtk::DrawingArea::on_unmap();
}

bool CircularCodeGlare::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  if (reduceMotion()) return false;
  const double w = get_allocated_width(), h = get_allocated_height();
  auto left = bandLeft(fixed_.value_or(value_), w);
  if (!left) return false;
  cr->save();
  cr->translate(w / 2, h / 2);
  cr->scale(w / 2, h / 2);
  cr->arc(0, 0, 1, 0, 2 * M_PI);
  // Cairo keeps the path across restore, so the scaled circle remains as an ellipse while the clip
  // and the band use plain pixels again.
  cr->restore();
  cr->clip();
  const double bw = 0.4 * w;
  auto g = Cairo::LinearGradient::create(*left, 0, *left + bw, 0);
  g->add_color_stop_rgba(0, 1, 1, 1, 0);
  g->add_color_stop_rgba(0.5, 1, 1, 1, 0xB8 / 255.0);
  g->add_color_stop_rgba(1, 1, 1, 1, 0);
  cr->rectangle(*left, 0, bw, h);
  cr->set_source(g);
  cr->fill();
  return false;
}

}  // namespace brennic_ui
