// Editing a 24-megapixel photo before it is sent: a left quarter turn, a crop to the middle
// 80 % and two strokes flattened into it, as the capture preview's editors do it (each step's
// decode, transform and encode on a worker, the turned copy read back for the screen), against
// an anchor that does the same with gdk-pixbuf on the main thread as a plain program would
// (decoded once, kept in memory between the steps, encoded once). A small square turns every
// frame meanwhile, so a blocked main loop shows as a long frame.
//
// Usage: capture_edit_bench make DIR           writes DIR/photo.jpg (6000 x 4000)
//        capture_edit_bench editors|anchor DIR  prints one JSON line
#include <glib/gstdio.h>
#include <gtkmm.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "application/screens/capture/editors/image_crop_work.h"
#include "application/widgets/capture_editors/drawing_overlay.h"
#include "bench/lib/frame_timing.h"
#include "platform/async/async.h"
#include "platform/async/worker_pool.h"

namespace {

using namespace benchlib;
using namespace vantrel;

constexpr int kWidth = 6000, kHeight = 4000;
const CropRect kCrop{0.1, 0.1, 0.9, 0.9};

std::string photoPath(const std::string& dir) { return dir + "/photo.jpg"; }

// Gradients and a grid, so the JPEG has content at every scale (and a realistic size).
void makePhoto(const std::string& dir) {
  g_mkdir_with_parents(dir.c_str(), 0700);
  GdkPixbuf* pb = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, kWidth, kHeight);
  guint8* px = gdk_pixbuf_get_pixels(pb);
  const int stride = gdk_pixbuf_get_rowstride(pb);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      guint8* p = px + y * stride + x * 3;
      const bool grid = (x % 97 < 3) || (y % 89 < 3);
      p[0] = grid ? 255 : static_cast<guint8>(x * 255 / kWidth);
      p[1] = grid ? 255 : static_cast<guint8>(y * 255 / kHeight);
      p[2] = grid ? 255 : static_cast<guint8>(((x ^ y) >> 4) & 0xFF);
    }
  gdk_pixbuf_save(pb, photoPath(dir).c_str(), "jpeg", nullptr, "quality", "90", nullptr);
  g_object_unref(pb);
}

std::vector<DrawingStroke> twoStrokes() {
  return {{{{0.1, 0.2}, {0.5, 0.4}, {0.9, 0.25}}, 0xFFE53935u, 0.01},
          {{{0.2, 0.8}, {0.8, 0.7}}, 0xFF2196F3u, 0.02}};
}

// A small square that turns every frame: the window asks for every frame while it lives.
class Ticker : public Gtk::DrawingArea {
 public:
  Ticker() {
    set_size_request(24, 24);
    add_tick_callback([this](const Glib::RefPtr<Gdk::FrameClock>&) {
      ++turn_;
      queue_draw();
      return true;
    });
  }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override {
    cr->set_source_rgb((turn_ % 2) ? 1 : 0.5, 0.5, 0.5);
    cr->paint();
    return true;
  }

 private:
  unsigned turn_ = 0;
};

// The editors' road: every step's image work on a worker, as the screens run it.
platform::Task<void> editorsRoad(std::string photo, bool* done) {
  auto turn = platform::runInWorker([photo] { return turnEditorImage(photo, EditorImageTurn::rotate90); });
  const ShownPicture turned = co_await std::move(turn);
  auto cut = platform::runInWorker([path = turned.path] { return cutEditorImage(path, kCrop); });
  const std::optional<std::string> cropped = co_await std::move(cut);
  auto bake = bakeDrawingStrokes(cropped.value_or(""), twoStrokes());
  const std::string drawn = co_await std::move(bake);
  for (const std::string& p : {turned.path, cropped.value_or(""), drawn}) g_remove(p.c_str());
  *done = true;
}

// The anchor: the same three steps on the main thread, one main-loop turn each.
void anchorRoad(const std::string& photo, const std::string& out, bool* done) {
  auto state = std::make_shared<Glib::RefPtr<Gdk::Pixbuf>>();
  Glib::signal_idle().connect_once([=] {
    auto full = Gdk::Pixbuf::create_from_file(photo);
    auto upright = full->apply_embedded_orientation();
    *state = (upright ? upright : full)->rotate_simple(Gdk::PIXBUF_ROTATE_COUNTERCLOCKWISE);
    Glib::signal_idle().connect_once([=] {
      const auto px = cropPixels(kCrop, (*state)->get_width(), (*state)->get_height());
      *state = Gdk::Pixbuf::create_subpixbuf(*state, px.x, px.y, px.width, px.height)->copy();
      Glib::signal_idle().connect_once([=] {
        const int w = (*state)->get_width(), h = (*state)->get_height();
        auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_RGB24, w, h);
        auto cr = Cairo::Context::create(surface);
        Gdk::Cairo::set_source_pixbuf(cr, *state, 0, 0);
        cr->paint();
        paintStrokes(cr, twoStrokes(), {}, 0, 0, MediaRect{0, 0, double(w), double(h)});
        surface->flush();
        Gdk::Pixbuf::create(surface, 0, 0, w, h)->save(out, "jpeg", {"quality"}, {"88"});
        g_remove(out.c_str());
        *done = true;
      });
    });
  });
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: capture_edit_bench make|editors|anchor DIR\n");
    return 2;
  }
  const std::string mode = argv[1], dir = argv[2];
  if (mode == "make") {
    makePhoto(dir);
    return 0;
  }
  auto app = Gtk::Application::create("one.brennic.bench.capture", Gio::APPLICATION_NON_UNIQUE);
  app->register_application();
  FrameWindow frame;
  auto& window = frame.window;
  Gtk::Overlay stage;
  auto* ticker = Gtk::make_managed<Ticker>();
  ticker->set_halign(Gtk::ALIGN_END);
  ticker->set_valign(Gtk::ALIGN_END);
  stage.add_overlay(*ticker);
  window.add(stage);
  stage.show_all();
  pumpUntil([&] { return ticker->get_mapped(); });

  std::vector<double> frames;
  auto clock = window.get_frame_clock();
  gint64 last = 0;
  using Counting = std::pair<gint64*, std::vector<double>*>;
  Counting counting{&last, &frames};
  void (*onPaint)(GdkFrameClock*, gpointer) = [](GdkFrameClock*, gpointer data) {
    auto* c = static_cast<Counting*>(data);
    const gint64 now = g_get_monotonic_time();
    if (*c->first) c->second->push_back(static_cast<double>(now - *c->first) / 1000.0);
    *c->first = now;
  };
  g_usleep(40'000);
  const gulong handler = g_signal_connect(clock->gobj(), "after-paint", G_CALLBACK(onPaint), &counting);
  bool done = false;
  const auto start = Clock::now();
  if (mode == "editors") editorsRoad(photoPath(dir), &done).detach();
  else anchorRoad(photoPath(dir), dir + "/anchor_out.jpg", &done);
  pumpUntil([&] { return done; });
  const double wall = ms(Clock::now() - start);
  // The frame that was due when the work ended.
  const std::size_t seen = frames.size();
  pumpUntil([&] { return frames.size() > seen; });
  g_signal_handler_disconnect(clock->gobj(), handler);
  double longest = 0;
  for (double f : frames) longest = std::max(longest, f);
  std::printf(
      "{\"program\": \"%s\", \"wall_ms\": %.2f, \"longest_frame_ms\": %.2f, \"frame_median_ms\": %.2f, "
      "\"frame_p99_ms\": %.2f, \"frames\": %zu, \"peak_rss_kb\": %ld}\n",
      mode.c_str(), wall, longest, percentile(frames, 0.5), percentile(frames, 0.99), frames.size(), statusKb("VmHWM"));
  return 0;
}
