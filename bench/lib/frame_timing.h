#pragma once
// What the list benchmarks share: a window that has drawn its first frame, the time from
// opening a widget to its first frame on screen, and the frame-by-frame cost of scrolling
// (layout and paint of the whole window into an image, not the wait for the display).
#include <gtkmm.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace benchlib {

using Clock = std::chrono::steady_clock;

inline double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// A field of /proc/self/status in KiB ("VmRSS", "VmHWM"); -1 when missing.
inline long statusKb(const char* field) {
  std::ifstream in("/proc/self/status");
  std::string line;
  const std::string prefix = std::string(field) + ":";
  while (std::getline(in, line))
    if (line.rfind(prefix, 0) == 0) return std::stol(line.substr(prefix.size()));
  return -1;
}

inline void pumpUntil(const std::function<bool()>& done) {
  while (!done()) g_main_context_iteration(nullptr, TRUE);
}

// As pumpUntil, giving up after `seconds`; whether `done` holds.
inline bool pumpUntilWithin(const std::function<bool()>& done, int seconds) {
  const gint64 end = g_get_monotonic_time() + gint64(seconds) * G_USEC_PER_SEC;
  while (!done() && g_get_monotonic_time() < end) g_main_context_iteration(nullptr, TRUE);
  return done();
}

inline double percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const auto last = static_cast<double>(v.size() - 1);
  return v[static_cast<std::size_t>(std::clamp(p * last, 0.0, last))];
}

// Runs the layout phase as a frame does: GDK repeats it (up to four times) while allocating
// queued more resizes, as binding rows does.
inline void layoutPhase(Gtk::Window& window) {
  for (int i = 0; i < 4; ++i) gtk_container_check_resize(GTK_CONTAINER(window.gobj()));
}

// A 1280x720 window that has already shown one frame with text, so font set-up is not charged
// to what is measured; it then counts frames painted.
class FrameWindow {
 public:
  FrameWindow() {
    window.set_default_size(1280, 720);
    auto* warm = Gtk::make_managed<Gtk::Label>("Message 0");
    window.add(*warm);
    window.show_all();
    pumpUntil([&] { return window.get_mapped() && (clock_ = window.get_frame_clock()); });
    handler_ = g_signal_connect_swapped(clock_->gobj(), "after-paint", G_CALLBACK(+[](bool* p) { *p = true; }),
                                        &painted_);
    pumpUntil([&] { return painted_; });
    window.remove();
    delete warm;
  }
  ~FrameWindow() { stopCountingFrames(); }
  FrameWindow(const FrameWindow&) = delete;
  FrameWindow& operator=(const FrameWindow&) = delete;

  // Milliseconds from `open` (which puts the widget into the window) to the first painted frame
  // after which `ready` holds.
  double timeToFirstFrame(const std::function<void()>& open, const std::function<bool()>& ready) {
    g_usleep(40'000);  // past the frame clock's pacing, so the next frame may start at once
    painted_ = false;
    const auto start = Clock::now();
    open();
    pumpUntil([&] { return painted_ && ready(); });
    return ms(Clock::now() - start);
  }
  void stopCountingFrames() {
    if (handler_) g_signal_handler_disconnect(clock_->gobj(), handler_);
    handler_ = 0;
  }

  Gtk::Window window;

 private:
  Glib::RefPtr<Gdk::FrameClock> clock_;
  gulong handler_ = 0;
  bool painted_ = false;
};

struct Sweep {
  std::vector<double> frames;  // ms per frame
  int sweeps = 0;
};

// Scrolls from the newest end (offset 0) to the oldest, `step` px per frame, again from the
// newest end until at least `minFrames` frames are in. `Scroll` offers jumpTo, offset, maxExtent.
template <class Scroll>
Sweep sweepFrames(Gtk::Window& window, Scroll& scroll, double step, std::size_t minFrames) {
  auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, window.get_allocated_width(),
                                             window.get_allocated_height());
  auto cr = Cairo::Context::create(surface);
  Sweep out;
  while (out.frames.size() < minFrames || out.sweeps == 0) {
    scroll.jumpTo(0);
    layoutPhase(window);
    ++out.sweeps;
    for (;;) {
      const double before = scroll.offset();
      const auto start = Clock::now();
      scroll.jumpTo(before + step);
      layoutPhase(window);
      gtk_widget_draw(GTK_WIDGET(window.gobj()), cr->cobj());
      out.frames.push_back(ms(Clock::now() - start));
      if (scroll.offset() >= scroll.maxExtent() || scroll.offset() == before) break;
    }
  }
  return out;
}

}  // namespace benchlib
