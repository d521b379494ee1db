// The recycling list with plain text rows, one list length per process (so peak memory is its
// own): time from handing the list its rows to its first frame on screen, the cost of each frame
// while scrolling from the newest row to the oldest (layout and paint of the whole window, not
// the wait for the display's refresh), the most rows bound at any time, and peak memory. Short
// lists are swept again from the newest row until MIN_FRAMES frames are in.
//
// Usage: list_bench ROWS [STEP_PX] [MIN_FRAMES] [OPENS]; prints one JSON line. bench/list/run.sh runs
// both lengths under Xvfb and prints the ratios.
#include <gtkmm.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "application/widgets/list/list_scroll_controller.h"
#include "application/widgets/list/recycling_list_view.h"
#include "application/widgets/list/row_factory.h"

namespace {

using Clock = std::chrono::steady_clock;

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

class TextRows : public vantrel::RowFactory {
 public:
  Gtk::Widget* create(int) override {
    auto* label = Gtk::make_managed<Gtk::Label>();
    label->set_line_wrap(true);
    label->set_xalign(0);
    label->set_margin_top(6);
    label->set_margin_bottom(6);
    label->set_margin_start(16);
    label->set_margin_end(16);
    return label;
  }
  void bind(Gtk::Widget& row, const std::string& key) override {
    const int n = std::stoi(key.substr(1));
    std::string text = "Message " + std::to_string(n);
    for (int i = 0; i < n % 4; ++i) text += " with a few more words so that some rows wrap onto a second line";
    static_cast<Gtk::Label&>(row).set_text(text);
  }
  double estimateHeight(const std::string&) const override { return 48; }
};

long statusKb(const char* field) {
  std::ifstream in("/proc/self/status");
  std::string line;
  const std::string prefix = std::string(field) + ":";
  while (std::getline(in, line)) {
    if (line.rfind(prefix, 0) == 0) return std::stol(line.substr(prefix.size()));
  }
  return -1;
}

void pumpUntil(const std::function<bool()>& done) {
  while (!done()) g_main_context_iteration(nullptr, TRUE);
}

double percentile(std::vector<double> v, double p) {
  std::sort(v.begin(), v.end());
  const auto i = static_cast<std::size_t>(std::clamp(p * static_cast<double>(v.size() - 1), 0.0, double(v.size() - 1)));
  return v[i];
}

// Runs the layout phase as a frame does: GDK repeats it (up to four times) while allocating
// queued more resizes, as binding rows does.
void layoutPhase(Gtk::Window& window) {
  for (int i = 0; i < 4; ++i) gtk_container_check_resize(GTK_CONTAINER(window.gobj()));
}

}  // namespace

int main(int argc, char** argv) {
  const int rows = argc > 1 ? std::stoi(argv[1]) : 10'000;
  const double step = argc > 2 ? std::stod(argv[2]) : 58;  // the 3,500 px/s glide at 60 Hz
  const std::size_t minFrames = argc > 3 ? std::stoul(argv[3]) : 2000;
  const int opens = argc > 4 ? std::stoi(argv[4]) : 9;
  auto app = Gtk::Application::create("one.brennic.bench.list", Gio::APPLICATION_NON_UNIQUE);
  app->register_application();
  Gtk::Window window;
  window.set_default_size(1280, 720);
  // A first frame with text, so font set-up is not charged to the list.
  auto* warm = Gtk::make_managed<Gtk::Label>("Message 0");
  window.add(*warm);
  window.show_all();
  bool painted = false;
  Glib::RefPtr<Gdk::FrameClock> clock;
  pumpUntil([&] { return window.get_mapped() && (clock = window.get_frame_clock()); });
  const gulong handler = g_signal_connect_swapped(clock->gobj(), "after-paint",
                                                  G_CALLBACK(+[](bool* p) { *p = true; }), &painted);
  pumpUntil([&] { return painted; });
  window.remove();
  const long baseKb = statusKb("VmRSS");

  std::vector<std::string> keys;
  keys.reserve(rows);
  for (int i = 0; i < rows; ++i) keys.push_back("m" + std::to_string(i));

  // Opening, several times: rows handed over, the widget built, its first frame on the display.
  TextRows factory;
  vantrel::ListScrollController controller;
  std::vector<double> firstFrames;
  vantrel::RecyclingListView* list = nullptr;
  for (int k = 0; k < opens; ++k) {
    if (list) {
      // gtkmm leaves a managed widget removed from its container to its owner.
      window.remove();
      delete list;
    }
    // Past the frame clock's pacing, so the next frame may start at once.
    g_usleep(40'000);
    painted = false;
    const auto open = Clock::now();
    list = Gtk::make_managed<vantrel::RecyclingListView>(factory, controller);
    list->setKeys(keys);
    window.add(*list);
    list->show();
    pumpUntil([&] { return painted && list->get_mapped(); });
    firstFrames.push_back(ms(Clock::now() - open));
  }
  g_signal_handler_disconnect(clock->gobj(), handler);

  // Scrolling, frame by frame without waiting for the display: each frame moves `step` px toward
  // the oldest end, runs the layout phase and paints the whole window into an image.
  auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, window.get_allocated_width(),
                                             window.get_allocated_height());
  auto cr = Cairo::Context::create(surface);
  std::vector<double> frames;
  int sweeps = 0;
  while (frames.size() < minFrames || sweeps == 0) {
    controller.jumpTo(0);
    layoutPhase(window);
    ++sweeps;
    for (;;) {
      const double before = controller.offset();
      const auto start = Clock::now();
      controller.jumpTo(before + step);
      layoutPhase(window);
      gtk_widget_draw(GTK_WIDGET(window.gobj()), cr->cobj());
      frames.push_back(ms(Clock::now() - start));
      if (controller.offset() >= controller.maxExtent() || controller.offset() == before) break;
    }
  }
  std::printf(
      "{\"rows\": %d, \"first_frame_ms\": %.3f, \"frame_median_ms\": %.4f, \"frame_p99_ms\": %.4f, "
      "\"frames\": %zu, \"sweeps\": %d, \"max_rows_bound\": %zu, \"row_widgets\": %zu, "
      "\"peak_rss_kb\": %ld, \"rss_over_window_kb\": %ld}\n",
      rows, percentile(firstFrames, 0.5), percentile(frames, 0.5), percentile(frames, 0.99), frames.size(), sweeps,
      list->peakBoundRowCount(), list->createdRowCount(), statusKb("VmHWM"), statusKb("VmHWM") - baseKb);
  return 0;
}
