#pragma once
// What the list benchmarks share: a window that has drawn its first frame, the time from
// opening a widget to its first frame on screen, and the frame-by-frame cost of scrolling
// (layout and paint of the whole window into an image, not the wait for the display).
#include <gtkmm.h>

#include <time.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace benchlib {

using Clock = std::chrono::steady_clock;

inline double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// The calling thread's processor time so far, in milliseconds.
inline double threadCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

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
    handler_ = g_signal_connect_swapped(clock_->gobj(), "after-paint", G_CALLBACK(+[](FrameWindow* self) {
                                          if (!self->ready_ || self->ready_()) self->painted_ = true;
                                        }),
                                        this);
    pumpUntil([&] { return painted_; });
    window.remove();
    delete warm;
  }
  ~FrameWindow() { stopCountingFrames(); }
  FrameWindow(const FrameWindow&) = delete;
  FrameWindow& operator=(const FrameWindow&) = delete;

  // Milliseconds from `open` (which puts the widget into the window) to the first painted frame
  // after which `ready` holds. `ready` is asked as each frame ends, so a state that arrives
  // between frames counts only once a frame has shown it.
  double timeToFirstFrame(const std::function<void()>& open, const std::function<bool()>& ready) {
    g_usleep(40'000);  // past the frame clock's pacing, so the next frame may start at once
    painted_ = false;
    ready_ = ready;
    const auto start = Clock::now();
    open();
    pumpUntil([&] { return painted_; });
    const double took = ms(Clock::now() - start);
    ready_ = nullptr;
    return took;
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
  std::function<bool()> ready_;
};

// Holds a window's frame clock while it lives: no frame-clock cycle (tick callbacks, layout,
// paint) runs, so frames the benchmark drives itself are the only ones.
class FrameClockHold {
 public:
  explicit FrameClockHold(Gtk::Window& window) : window_(window.get_window()->gobj()) {
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    gdk_window_freeze_toplevel_updates_libgtk_only(window_);
    G_GNUC_END_IGNORE_DEPRECATIONS
  }
  ~FrameClockHold() {
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    gdk_window_thaw_toplevel_updates_libgtk_only(window_);
    G_GNUC_END_IGNORE_DEPRECATIONS
  }
  FrameClockHold(const FrameClockHold&) = delete;
  FrameClockHold& operator=(const FrameClockHold&) = delete;

 private:
  GdkWindow* window_;
};

struct Sweep {
  std::vector<double> frames;  // ms per frame
  std::vector<double> layouts;  // of each, ms in the layout phase
  int sweeps = 0;
};

// What a sweep over a list that loads as it scrolls adds to each frame.
struct SweepHooks {
  // Runs at the start of each frame and is timed with it: the main loop's work that is due
  // (answers that arrived, the states they publish). Gives the milliseconds of such work done
  // for this frame while the sweep waited, which the frame is charged too.
  std::function<double()> beforeFrame;
  // At the oldest end, not timed: waits for what is still loading; whether the list grew.
  std::function<bool()> grewAtOldestEnd;
};

// Scrolls from the newest end (offset 0) to the oldest, `step` px per frame, then again from the
// newest end, one frame per call. `Scroll` offers jumpTo, offset, maxExtent.
template <class Scroll>
class SweepStepper {
 public:
  SweepStepper(Gtk::Window& window, Scroll& scroll, double step, SweepHooks hooks = {})
      : window_(window),
        scroll_(scroll),
        step_(step),
        hooks_(std::move(hooks)),
        surface_(Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, window.get_allocated_width(),
                                             window.get_allocated_height())),
        cr_(Cairo::Context::create(surface_)) {}

  void frame() {
    if (atStart_) {
      scroll_.jumpTo(0);
      layoutPhase(window_);
      ++out_.sweeps;
      atStart_ = false;
    }
    const double before = scroll_.offset();
    const auto start = Clock::now();
    const double charged = hooks_.beforeFrame ? hooks_.beforeFrame() : 0;
    scroll_.jumpTo(before + step_);
    const auto laid = Clock::now();
    layoutPhase(window_);
    out_.layouts.push_back(ms(Clock::now() - laid));
    gtk_widget_draw(GTK_WIDGET(window_.gobj()), cr_->cobj());
    out_.frames.push_back(ms(Clock::now() - start) + charged);
    if (scroll_.offset() < scroll_.maxExtent() && scroll_.offset() != before) return;
    if (!hooks_.grewAtOldestEnd || !hooks_.grewAtOldestEnd()) atStart_ = true;
  }
  // At least `minFrames` frames and whole sweeps only.
  bool done(std::size_t minFrames) const { return atStart_ && out_.sweeps > 0 && out_.frames.size() >= minFrames; }
  std::size_t frames() const { return out_.frames.size(); }
  const Sweep& result() const { return out_; }

 private:
  Gtk::Window& window_;
  Scroll& scroll_;
  double step_;
  SweepHooks hooks_;
  Cairo::RefPtr<Cairo::ImageSurface> surface_;
  Cairo::RefPtr<Cairo::Context> cr_;
  Sweep out_;
  bool atStart_ = true;
};

// Sweeps until at least `minFrames` frames are in.
template <class Scroll>
Sweep sweepFrames(Gtk::Window& window, Scroll& scroll, double step, std::size_t minFrames,
                  const SweepHooks& hooks = {}) {
  SweepStepper<Scroll> stepper(window, scroll, step, hooks);
  do {
    stepper.frame();
  } while (!stepper.done(minFrames));
  return stepper.result();
}

}  // namespace benchlib
