// The media gallery on 24-megapixel JPEGs, against an anchor viewer in the same window that
// decodes each picture whole on the main thread and draws it fitted (what a viewer without the
// gallery's decode width and worker does). One process per program and run: time from opening to
// the first frame that shows the picture sharp, peak memory, then stepping through ten such
// pictures: each step's time to its sharp frame and the frame times meanwhile (an animation asks
// for every frame, so a blocked main loop shows as a long frame).
//
// Usage: gallery_bench make DIR    writes DIR/p0.jpg .. p9.jpg (6000 x 4000)
//        gallery_bench gallery|anchor DIR   prints one JSON line
#include <gtkmm.h>

#include <cstdio>
#include <string>
#include <vector>

#include "application/core/chat/bubbles/media_layout.h"
#include "application/core/media_viewer/gallery_media_item.h"
#include "application/screens/media_viewer/media_gallery_screen.h"
#include "bench/lib/frame_timing.h"

namespace {

using namespace benchlib;

constexpr int kPictures = 10, kWidth = 6000, kHeight = 4000;

std::string picturePath(const std::string& dir, int i) { return dir + "/p" + std::to_string(i) + ".jpg"; }

// Gradients and a grid, so the JPEG has content at every scale (and a realistic size).
void makePictures(const std::string& dir) {
  g_mkdir_with_parents(dir.c_str(), 0700);
  for (int i = 0; i < kPictures; ++i) {
    GdkPixbuf* pb = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, kWidth, kHeight);
    guint8* px = gdk_pixbuf_get_pixels(pb);
    const int stride = gdk_pixbuf_get_rowstride(pb);
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) {
        guint8* p = px + y * stride + x * 3;
        const bool grid = (x % 97 < 3) || (y % 89 < 3);
        p[0] = grid ? 255 : static_cast<guint8>((x * 255 / kWidth + i * 25) & 0xFF);
        p[1] = grid ? 255 : static_cast<guint8>(y * 255 / kHeight);
        p[2] = grid ? 255 : static_cast<guint8>(((x ^ y) >> 4) & 0xFF);
      }
    gdk_pixbuf_save(pb, picturePath(dir, i).c_str(), "jpeg", nullptr, "quality", "90", nullptr);
    g_object_unref(pb);
  }
}

// The anchor: the whole picture decoded on the main thread, drawn fitted on black.
class AnchorViewer : public Gtk::DrawingArea {
 public:
  explicit AnchorViewer(std::vector<std::string> paths) : paths_(std::move(paths)) {
    set_hexpand(true);
    set_vexpand(true);
    // Opened like the gallery: the picture is read once the page is laid out.
    signal_map().connect([this] { Glib::signal_idle().connect_once([this] { show(0); }); });
  }
  void show(int i) {
    index_ = i;
    picture_ = Gdk::Pixbuf::create_from_file(paths_[i]);
    queue_draw();
  }
  bool shown(int i) const { return index_ == i && picture_; }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override {
    cr->set_source_rgb(0, 0, 0);
    cr->paint();
    if (!picture_) return true;
    const double W = get_allocated_width(), H = get_allocated_height();
    const auto [w, h] = vantrel::fitMediaContainSize(W, H, double(picture_->get_width()) / picture_->get_height());
    cr->translate((W - w) / 2, (H - h) / 2);
    cr->scale(w / picture_->get_width(), h / picture_->get_height());
    Gdk::Cairo::set_source_pixbuf(cr, picture_, 0, 0);
    cr->paint();
    return true;
  }

 private:
  std::vector<std::string> paths_;
  Glib::RefPtr<Gdk::Pixbuf> picture_;
  int index_ = -1;
};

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

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: gallery_bench make|gallery|anchor DIR\n");
    return 2;
  }
  const std::string mode = argv[1], dir = argv[2];
  if (mode == "make") {
    makePictures(dir);
    return 0;
  }
  auto app = Gtk::Application::create("one.brennic.bench.gallery", Gio::APPLICATION_NON_UNIQUE);
  app->register_application();
  FrameWindow frame;
  auto& window = frame.window;
  const long baseKb = statusKb("VmRSS");
  std::vector<std::string> paths;
  std::vector<vantrel::GalleryMediaItem> items;
  for (int i = 0; i < kPictures; ++i) {
    paths.push_back(picturePath(dir, i));
    vantrel::GalleryMediaItem item;
    item.id = "p" + std::to_string(i);
    item.type = "image";
    item.media.mimeType = "image/jpeg";
    item.media.width = kWidth;
    item.media.height = kHeight;
    item.localPath = paths.back();
    items.push_back(std::move(item));
  }

  Gtk::Overlay stage;
  auto* ticker = Gtk::make_managed<Ticker>();
  ticker->set_halign(Gtk::ALIGN_END);
  ticker->set_valign(Gtk::ALIGN_END);
  vantrel::MediaGalleryScreen* gallery = nullptr;
  AnchorViewer* anchor = nullptr;
  std::function<bool(int)> sharp;
  const double first = frame.timeToFirstFrame(
      [&] {
        if (mode == "gallery") {
          gallery = Gtk::make_managed<vantrel::MediaGalleryScreen>(vantrel::MediaGalleryScreen::Options{.items = items},
                                                                   nullptr);
          stage.add(*gallery);
          sharp = [&](int i) { return gallery->index() == std::size_t(i) && gallery->pictureShown(); };
        } else {
          anchor = Gtk::make_managed<AnchorViewer>(paths);
          stage.add(*anchor);
          sharp = [&](int i) { return anchor->shown(i); };
        }
        stage.add_overlay(*ticker);
        window.add(stage);
        stage.show_all();
      },
      [&] { return sharp(0); });
  const long openPeakKb = statusKb("VmHWM");

  // Stepping: frame intervals from the frame clock while the ten pictures come one after another.
  std::vector<double> frames, steps;
  auto clock = window.get_frame_clock();
  gint64 last = 0;
  std::pair<gint64*, std::vector<double>*> counting{&last, &frames};
  using Counting = std::pair<gint64*, std::vector<double>*>;
  void (*onPaint)(GdkFrameClock*, gpointer) = [](GdkFrameClock*, gpointer data) {
    auto* c = static_cast<Counting*>(data);
    const gint64 now = g_get_monotonic_time();
    if (*c->first) c->second->push_back(static_cast<double>(now - *c->first) / 1000.0);
    *c->first = now;
  };
  const gulong handler = g_signal_connect(clock->gobj(), "after-paint", G_CALLBACK(onPaint), &counting);
  for (int i = 1; i < kPictures; ++i) {
    steps.push_back(frame.timeToFirstFrame(
        [&] {
          // The harness idles before each step (past the frame clock's pacing): the frame that
          // shows the step counts from here, so that idle is not charged to the viewer.
          last = g_get_monotonic_time();
          if (gallery) gallery->next();
          else anchor->show(i);
        },
        [&] { return sharp(i); }));
  }
  g_signal_handler_disconnect(clock->gobj(), handler);
  std::printf(
      "{\"program\": \"%s\", \"first_sharp_ms\": %.2f, \"open_peak_rss_kb\": %ld, \"open_rss_over_window_kb\": %ld, "
      "\"step_median_ms\": %.2f, \"step_p99_ms\": %.2f, \"frame_median_ms\": %.2f, \"frame_p99_ms\": %.2f, "
      "\"frames\": %zu, \"peak_rss_kb\": %ld}\n",
      mode.c_str(), first, openPeakKb, openPeakKb - baseKb, percentile(steps, 0.5), percentile(steps, 0.99),
      percentile(frames, 0.5), percentile(frames, 0.99), frames.size(), statusKb("VmHWM"));
  return 0;
}
