// The recycling list with plain text rows, one list length per process (so peak memory is its
// own): time from handing the list its rows to its first frame on screen, the cost of each frame
// while scrolling from the newest row to the oldest (layout and paint of the whole window, not
// the wait for the display's refresh), the most rows bound at any time, and peak memory. Short
// lists are swept again from the newest row until MIN_FRAMES frames are in.
//
// Usage: list_bench ROWS [STEP_PX] [MIN_FRAMES] [OPENS]; prints one JSON line. bench/list/run.sh runs
// both lengths under Xvfb and prints the ratios.
#include <gtkmm.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bench/lib/frame_timing.h"
#include "application/widgets/list/list_scroll_controller.h"
#include "application/widgets/list/recycling_list_view.h"
#include "application/widgets/list/row_factory.h"

namespace {

using namespace benchlib;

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

}  // namespace

int main(int argc, char** argv) {
  const int rows = argc > 1 ? std::stoi(argv[1]) : 10'000;
  const double step = argc > 2 ? std::stod(argv[2]) : 58;  // the 3,500 px/s glide at 60 Hz
  const std::size_t minFrames = argc > 3 ? std::stoul(argv[3]) : 2000;
  const int opens = argc > 4 ? std::stoi(argv[4]) : 9;
  auto app = Gtk::Application::create("one.brennic.bench.list", Gio::APPLICATION_NON_UNIQUE);
  app->register_application();
  FrameWindow frame;
  auto& window = frame.window;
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
    firstFrames.push_back(frame.timeToFirstFrame(
        [&] {
          list = Gtk::make_managed<vantrel::RecyclingListView>(factory, controller);
          list->setKeys(keys);
          window.add(*list);
          list->show();
        },
        [&] { return list->get_mapped(); }));
  }
  frame.stopCountingFrames();

  // Scrolling, frame by frame without waiting for the display: each frame moves `step` px toward
  // the oldest end, runs the layout phase and paints the whole window into an image.
  const auto sweep = sweepFrames(window, controller, step, minFrames);
  const auto& frames = sweep.frames;
  const int sweeps = sweep.sweeps;
  std::printf(
      "{\"rows\": %d, \"first_frame_ms\": %.3f, \"frame_median_ms\": %.4f, \"frame_p99_ms\": %.4f, "
      "\"frames\": %zu, \"sweeps\": %d, \"max_rows_bound\": %zu, \"row_widgets\": %zu, "
      "\"peak_rss_kb\": %ld, \"rss_over_window_kb\": %ld}\n",
      rows, percentile(firstFrames, 0.5), percentile(frames, 0.5), percentile(frames, 0.99), frames.size(), sweeps,
      list->peakBoundRowCount(), list->createdRowCount(), statusKb("VmHWM"), statusKb("VmHWM") - baseKb);
  return 0;
}
