/*
 * Animates a dot by redrawing it on the frame clock while it is mapped. on_map installs a tick
 * callback that stores the frame time, on_draw turns the time since the first tick into a halo
 * opacity, and on_unmap removes the callback.
 */
#include "application/widgets/pets/pulsing_live_dot.h"

#include <gdkmm/frameclock.h>

#include <cmath>

#include "application/widgets/kit/tick_callback.h"

namespace vantrel {

PulsingLiveDot::PulsingLiveDot() {
  set_size_request(kSize, kSize);
  set_valign(Gtk::ALIGN_CENTER);
}

PulsingLiveDot::~PulsingLiveDot() {
  removeTickCallback(*this, tick_);
}

// At 600000 us cycle is 0.5 and the result 0.14; at 1800000 us cycle is 1.5, which folds back to
// 0.5 and gives 0.14 again. Negative times count as 0, the full 0.28.
double PulsingLiveDot::haloOpacityAt(double us) {
  // The phase runs 0 -> 1 -> 0 over two half periods.
  const double cycle = std::fmod(std::max(0.0, us), 2 * kHalfPeriodUs) / kHalfPeriodUs;
  const double t = cycle <= 1 ? cycle : 2 - cycle;
  return (1 - t) * 0.28;
}

void PulsingLiveDot::on_map() {
  Gtk::DrawingArea::on_map();
  if (tick_) return;
  start_ = 0;
  tick_ = add_tick_callback([this](const Glib::RefPtr<Gdk::FrameClock>& clock) {
    now_ = clock->get_frame_time();
    // Zero means not started yet, so the first tick after mapping begins the pulse at its
    // brightest.
    if (!start_) start_ = now_;
    queue_draw();
    return true;
  });
}

void PulsingLiveDot::on_unmap() {
  removeTickCallback(*this, tick_);
  Gtk::DrawingArea::on_unmap();
}

bool PulsingLiveDot::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  const double cx = get_allocated_width() / 2.0, cy = get_allocated_height() / 2.0;
  const double red[] = {0xE5 / 255.0, 0x39 / 255.0, 0x35 / 255.0};
  cr->arc(cx, cy, kSize / 2.0, 0, 2 * M_PI);
  cr->set_source_rgba(red[0], red[1], red[2], haloOpacityAt(static_cast<double>(now_ - start_)));
  cr->fill();
  cr->arc(cx, cy, 3, 0, 2 * M_PI);
  cr->set_source_rgb(red[0], red[1], red[2]);
  cr->fill();
  return true;
}

}  // namespace vantrel
