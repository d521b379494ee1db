/*
 * Runs a step function on a widget's frame clock while it is both switched on and mapped. Changes
 * to either condition meet in sync(), which adds or removes the tick callback. Removal in the
 * destructor matters because the callback captures this object.
 */
#include "application/widgets/weather_ui/weather_frame_ticker.h"

#include <gdkmm/frameclock.h>

#include "application/widgets/kit/tick_callback.h"

namespace vantrel {

namespace {
unsigned long totalTicks = 0;
}

unsigned long weatherPainterTicksTotal() { return totalTicks; }

WeatherFrameTicker::WeatherFrameTicker(Gtk::Widget& widget, Step step) : widget_(widget), step_(std::move(step)) {
  widget_.signal_map().connect([this] { sync(); });
  widget_.signal_unmap().connect([this] { sync(); });
}

WeatherFrameTicker::~WeatherFrameTicker() { removeTickCallback(widget_, id_); }

void WeatherFrameTicker::setEnabled(bool on) {
  if (enabled_ == on) return;
  enabled_ = on;
  sync();
}

void WeatherFrameTicker::sync() {
  const bool want = enabled_ && widget_.get_mapped();
  if (want && !id_) {
    last_ = 0;
    id_ = widget_.add_tick_callback([this](const Glib::RefPtr<Gdk::FrameClock>& clock) {
      // Frame time is in microseconds, hence the division by 1e6.
      const gint64 now = clock->get_frame_time();
      // The first tick after a start moves nothing: a paused painter continues where it stood.
      const double elapsed = last_ ? static_cast<double>(now - last_) / 1e6 : 0.0;
      last_ = now;
      ++ticks_;
      ++totalTicks;
      step_(elapsed);
      // Returning true keeps the callback installed for the next frame.
      return true;
    });
  } else if (!want && id_) {
    removeTickCallback(widget_, id_);
  }
}

}  // namespace vantrel
