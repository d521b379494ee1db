// The weather screen's animation against the same window showing a still picture of it: each
// frame's work on the frame clock (ticks, layout, paint; from its update phase to the end of its
// paint), median and p99, and the main thread's processor time per second while it runs; then,
// for the weather screen, the same figures while another page covers it (no painter may tick).
//
// Usage: weather_bench {weather|static} [SECONDS] [CODE]; prints one JSON line.
// bench/weather/run.sh runs both kinds alternately under Xvfb and prints the ratios.
#include <gtkmm.h>

#include <cstdio>
#include <string>
#include <vector>

#include "application/core/common/app_provider_container.h"
#include "application/core/weather/home_weather_notifier.h"
#include "application/screens/weather/weather_screen.h"
#include "application/widgets/weather_ui/weather_frame_ticker.h"
#include "bench/lib/frame_timing.h"
#include "platform/state/provider_container.h"

namespace {

using namespace benchlib;

// Times frames by listening to two phases of the window's frame clock: "update" stores a start
// time, "after-paint" turns it into a duration. The handlers hold a raw pointer to this object, so
// it must stay where it was built until the destructor disconnects them.
struct FrameProbe {
  Glib::RefPtr<Gdk::FrameClock> clock;
  // Negative means no update phase has been seen for the current frame.
  double started = -1;
  std::vector<double> frames;
  bool on = false;
  gulong update = 0, after = 0;

  // Needs a realized window: GTK has no frame clock to give before that.
  explicit FrameProbe(Gtk::Window& w) : clock(w.get_frame_clock()) {
    update = g_signal_connect_swapped(clock->gobj(), "update", G_CALLBACK(+[](FrameProbe* p) {
                                        if (p->on) p->started = ms(Clock::now().time_since_epoch());
                                      }),
                                      this);
    after = g_signal_connect_swapped(clock->gobj(), "after-paint", G_CALLBACK(+[](FrameProbe* p) {
                                       // A frame already past its update phase when `on` was set
                                       // has no start time and is left out.
                                       if (p->on && p->started >= 0)
                                         p->frames.push_back(ms(Clock::now().time_since_epoch()) - p->started);
                                       // Cleared after each paint, so a later paint without an
                                       // update phase cannot reuse an old start.
                                       p->started = -1;
                                     }),
                                     this);
  }
  ~FrameProbe() {
    g_signal_handler_disconnect(clock->gobj(), update);
    g_signal_handler_disconnect(clock->gobj(), after);
  }
};

// The zero defaults are what gets printed for a phase that was not run.
struct Phase {
  std::vector<double> frames;
  double cpuPerSecond = 0;
  unsigned long ticks = 0;
};

// Runs the main loop for `seconds` with a probe attached. The main loop runs on this thread, so
// the processor time read here includes the handlers, layout and painting.
Phase measure(Gtk::Window& window, double seconds) {
  FrameProbe probe(window);
  // The counter is a running total, so the phase's own ticks are the difference between two
  // readings.
  const auto ticks0 = vantrel::weatherPainterTicksTotal();
  probe.on = true;
  const double cpu0 = threadCpuMs();
  const gint64 end = g_get_monotonic_time() + static_cast<gint64>(seconds * G_USEC_PER_SEC);
  while (g_get_monotonic_time() < end) g_main_context_iteration(nullptr, TRUE);
  Phase out;
  // Milliseconds of processor time per second of the phase: 150 ms used over 5 s gives 30.
  out.cpuPerSecond = (threadCpuMs() - cpu0) / seconds;
  probe.on = false;
  out.frames = probe.frames;
  out.ticks = vantrel::weatherPainterTicksTotal() - ticks0;
  return out;
}

// A still copy of what the screen drew, repainted on every frame.
class StillPicture : public Gtk::DrawingArea {
 public:
  explicit StillPicture(Cairo::RefPtr<Cairo::ImageSurface> s) : surface_(std::move(s)) {
    // Returning true keeps the callback installed, and the queued draw makes each tick lead to a
    // paint.
    add_tick_callback([this](const Glib::RefPtr<Gdk::FrameClock>&) {
      queue_draw();
      return true;
    });
  }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override {
    cr->set_source(surface_, 0, 0);
    cr->paint();
    return true;
  }

 private:
  Cairo::RefPtr<Cairo::ImageSurface> surface_;
};

}  // namespace

int main(int argc, char** argv) {
  // A kind other than "static" runs the weather path and is printed as given.
  const std::string kind = argc > 1 ? argv[1] : "weather";
  const double seconds = argc > 2 ? std::stod(argv[2]) : 5;
  const int code = argc > 3 ? std::stoi(argv[3]) : 63;
  // Non-unique, so a run does not hand over to an instance already on the session bus.
  auto app = Gtk::Application::create("one.brennic.bench.weather", Gio::APPLICATION_NON_UNIQUE);
  app->register_application();
  FrameWindow frame;
  frame.stopCountingFrames();
  auto& window = frame.window;
  window.resize(420, 900);

  platform::state::ProviderContainer container;
  vantrel::setAppProviderContainerForTesting(&container);
  auto& weather = platform::state::notifierOf(container, vantrel::homeWeatherProvider);
  // The provider's own load has to end before the fixed state is set below.
  pumpUntil([&] { return !container.read(vantrel::homeWeatherProvider).isLoading(); });
  vantrel::HomeWeatherState state;
  state.snapshot = vantrel::HomeWeatherSnapshot{.temperatureF = 48, .feelsLikeF = 45, .weatherCode = code,
                                                .city = std::string("Paris"), .countryCode = std::string("FR"),
                                                .humidity = 80, .windSpeed = 40, .pressure = 1010};
  const auto now = vantrel::nowTimestamp();
  // Ten hours starting one hour from now, with temperatures cycling 46, 47, 45.
  for (int i = 1; i <= 10; ++i) state.hourlyRestOfToday.push_back({now + std::chrono::hours(i), 45.0 + i % 3, 44, code, true});
  for (int i = 0; i < 7; ++i)
    state.dailyForecast.push_back({now + std::chrono::hours(24 * i), code, 50.0 + i, 40.0 + i, 10 * i});
  weather.setData(state);

  Gtk::Stack stack;
  auto* screen = Gtk::make_managed<vantrel::WeatherScreen>();
  Gtk::Box cover;
  stack.add(*screen, "weather");
  stack.add(cover, "cover");
  window.add(stack);
  window.show_all();
  stack.set_visible_child("weather");
  // Waits out the entry animation, up to a limit, so neither the measurement nor the still copy
  // starts in the middle of it.
  pumpUntilWithin([&] { return screen->entryProgress() >= 1.0 && screen->card().settled(); }, 10);

  if (kind == "static") {
    auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, window.get_allocated_width(),
                                               window.get_allocated_height());
    // Draws the window with its children into the surface; this has to come before the screen is
    // removed.
    gtk_widget_draw(GTK_WIDGET(window.gobj()), Cairo::Context::create(surface)->cobj());
    stack.remove(*screen);
    delete screen;
    // Null also skips the covered phase below, which only the live screen has.
    screen = nullptr;
    auto* still = Gtk::make_managed<StillPicture>(surface);
    stack.add(*still, "still");
    still->show();
    stack.set_visible_child("still");
    // The condition never holds, so this pumps for the whole limit and keeps the page switch out
    // of the figures.
    pumpUntilWithin([] { return false; }, 1);
  }
  const Phase live = measure(window, seconds);
  Phase covered;
  if (screen) {
    // The screen stays in the stack, hidden behind an empty box, so ticks counted now come from
    // painters that kept running while covered.
    stack.set_visible_child("cover");
    pumpUntilWithin([] { return false; }, 1);
    covered = measure(window, seconds);
  }
  std::printf(
      "{\"kind\": \"%s\", \"code\": %d, \"frames\": %zu, \"frame_median_ms\": %.4f, \"frame_p99_ms\": %.4f, "
      "\"cpu_ms_per_s\": %.3f, \"covered_frames\": %zu, \"covered_cpu_ms_per_s\": %.3f, \"covered_ticks\": %lu}\n",
      kind.c_str(), code, live.frames.size(), percentile(live.frames, 0.5), percentile(live.frames, 0.99),
      live.cpuPerSecond, covered.frames.size(), covered.cpuPerSecond, covered.ticks);
  window.remove();
  container.dispose();
  // The container is a local, so the global pointer to it is cleared before it goes out of scope.
  vantrel::setAppProviderContainerForTesting(nullptr);
  return 0;
}
