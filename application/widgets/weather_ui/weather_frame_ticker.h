#pragma once
// A widget's frame-clock ticks for the weather painters: runs only while switched on and the
// widget is mapped, hands each tick the seconds since the last one, and counts the ticks so that
// the cost of a covered screen can be shown to be nothing.
#include <functional>

#include <gtkmm/widget.h>

namespace vantrel {

class WeatherFrameTicker {
 public:
  using Step = std::function<void(double elapsedSeconds)>;
  WeatherFrameTicker(Gtk::Widget& widget, Step step);
  ~WeatherFrameTicker();
  WeatherFrameTicker(const WeatherFrameTicker&) = delete;
  WeatherFrameTicker& operator=(const WeatherFrameTicker&) = delete;

  void setEnabled(bool on);
  bool enabled() const { return enabled_; }
  bool running() const { return id_ != 0; }
  // Ticks run since the widget was made (every painter's own count).
  unsigned long ticks() const { return ticks_; }

 private:
  void sync();
  Gtk::Widget& widget_;
  Step step_;
  bool enabled_ = false;
  guint id_ = 0;
  gint64 last_ = 0;
  unsigned long ticks_ = 0;
};

// Ticks of every weather painter in the process (the bench and the tests read it).
unsigned long weatherPainterTicksTotal();

}  // namespace vantrel
