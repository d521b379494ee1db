// Opening one 1 MB camera JPEG (4032 x 3024) in the media gallery, against an anchor that decodes
// it with gdk-pixbuf on the main thread (gdk_pixbuf_new_from_file_at_scale) and paints it fitted:
// "anchor" decodes to the size the gallery holds (its decode width), "anchor-page" straight to the
// size it is drawn (painted 1:1). Each process opens the picture several times,
// a new page each time: the first open (the page's one-time set-up included) and the median of
// the rest, as the time from opening to the first frame that shows the picture sharp, the CPU of
// all threads until then, and the memory the open page holds once its work is done.
//
// Usage: gallery_open_bench make DIR          writes DIR/photo.jpg (about 1 MB)
//        gallery_open_bench gallery|anchor|anchor-page DIR [OPENS]   prints one JSON line
#include <gtkmm.h>

#include <malloc.h>
#include <time.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "application/core/chat/bubbles/media_layout.h"
#include "application/core/media_viewer/gallery_rules.h"
#include "application/core/media_viewer/gallery_media_item.h"
#include "application/screens/media_viewer/media_gallery_screen.h"
#include "bench/lib/frame_timing.h"

namespace {

using namespace benchlib;

constexpr int kOpenW = 4032, kOpenH = 3024;
constexpr std::size_t kOpenTargetBytes = 1'000'000;

std::string openPhotoPath(const std::string& dir) { return dir + "/photo.jpg"; }

double processCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// Soft gradients, a grid and grain; the grain's strength is searched so the file is about 1 MB,
// as a phone's photo of an evenly lit scene is.
void makeOpenPhoto(const std::string& dir) {
  g_mkdir_with_parents(dir.c_str(), 0700);
  GdkPixbuf* pb = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, kOpenW, kOpenH);
  auto paint = [&](int grain) {
    guint8* px = gdk_pixbuf_get_pixels(pb);
    const int stride = gdk_pixbuf_get_rowstride(pb);
    guint32 seed = 12345;
    for (int y = 0; y < kOpenH; ++y)
      for (int x = 0; x < kOpenW; ++x) {
        seed = seed * 1664525u + 1013904223u;
        const int n = grain ? static_cast<int>((seed >> 24) % (2 * grain + 1)) - grain : 0;
        guint8* p = px + y * stride + x * 3;
        const bool grid = (x % 211 < 2) || (y % 173 < 2);
        auto c = [&](int v) { return static_cast<guint8>(std::clamp(v + n, 0, 255)); };
        p[0] = grid ? 240 : c(x * 200 / kOpenW + 30);
        p[1] = grid ? 240 : c(y * 200 / kOpenH + 20);
        p[2] = grid ? 240 : c(((x / 7) ^ (y / 5)) & 0x7F);
      }
  };
  int lo = 0, hi = 64, best = 0;
  std::size_t bestSize = 0;
  while (lo <= hi) {
    const int mid = (lo + hi) / 2;
    paint(mid);
    gchar* buf = nullptr;
    gsize size = 0;
    gdk_pixbuf_save_to_buffer(pb, &buf, &size, "jpeg", nullptr, "quality", "85", nullptr);
    g_free(buf);
    if (bestSize == 0 || (size > kOpenTargetBytes ? size - kOpenTargetBytes : kOpenTargetBytes - size) <
                             (bestSize > kOpenTargetBytes ? bestSize - kOpenTargetBytes : kOpenTargetBytes - bestSize)) {
      best = mid;
      bestSize = size;
    }
    if (size < kOpenTargetBytes) lo = mid + 1;
    else hi = mid - 1;
  }
  paint(best);
  gdk_pixbuf_save(pb, openPhotoPath(dir).c_str(), "jpeg", nullptr, "quality", "85", nullptr);
  std::fprintf(stderr, "photo.jpg: %zu bytes (grain %d)\n", bestSize, best);
  g_object_unref(pb);
}

// The anchor: decoded on the main thread once the page is laid out, at the gallery's decode width
// or at the page's fitted size, painted fitted and centred on black.
class FittedDecodeView : public Gtk::DrawingArea {
 public:
  FittedDecodeView(std::string path, bool atPageSize) : path_(std::move(path)) {
    set_hexpand(true);
    set_vexpand(true);
    signal_map().connect([this, atPageSize] {
      Glib::signal_idle().connect_once([this, atPageSize] {
        const double W = get_allocated_width(), H = get_allocated_height();
        if (atPageSize) {
          const auto [w, h] = vantrel::fitMediaContainSize(W, H, double(kOpenW) / kOpenH);
          picture_ = Gdk::Pixbuf::create_from_file(path_, static_cast<int>(w), static_cast<int>(h), true);
        } else {
          const int w = std::min(kOpenW, vantrel::galleryDecodeWidth(get_scale_factor(), W, true));
          picture_ = Gdk::Pixbuf::create_from_file(path_, w, -1, true);
        }
        queue_draw();
      });
    });
  }
  bool shown() const { return bool(picture_); }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override {
    cr->set_source_rgb(0, 0, 0);
    cr->paint();
    if (!picture_) return true;
    const double W = get_allocated_width(), H = get_allocated_height();
    const double pw = picture_->get_width(), ph = picture_->get_height();
    const auto [w, h] = vantrel::fitMediaContainSize(W, H, pw / ph);
    cr->translate(std::round((W - w) / 2), std::round((H - h) / 2));
    cr->scale(w / pw, h / ph);
    Gdk::Cairo::set_source_pixbuf(cr, picture_, 0, 0);
    cr->paint();
    return true;
  }

 private:
  std::string path_;
  Glib::RefPtr<Gdk::Pixbuf> picture_;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: gallery_open_bench make|gallery|anchor|anchor-page DIR [OPENS]\n");
    return 2;
  }
  const std::string mode = argv[1], dir = argv[2];
  if (mode == "make") {
    makeOpenPhoto(dir);
    return 0;
  }
  const int opens = argc > 3 ? std::max(2, std::atoi(argv[3])) : 8;
  auto app = Gtk::Application::create("one.brennic.bench.gallery_open", Gio::APPLICATION_NON_UNIQUE);
  app->register_application();
  FrameWindow frame;
  auto& window = frame.window;
  const std::string path = openPhotoPath(dir);
  vantrel::GalleryMediaItem item;
  item.id = "photo";
  item.type = "image";
  item.media.mimeType = "image/jpeg";
  item.media.width = kOpenW;
  item.media.height = kOpenH;
  item.localPath = path;

  std::vector<double> walls, cpus, holds;
  for (int i = 0; i < opens; ++i) {
    malloc_trim(0);
    const long beforeKb = statusKb("VmRSS");
    vantrel::MediaGalleryScreen* gallery = nullptr;
    FittedDecodeView* anchor = nullptr;
    const double cpu0 = processCpuMs();
    const double wall = frame.timeToFirstFrame(
        [&] {
          if (mode == "gallery") {
            gallery = new vantrel::MediaGalleryScreen(vantrel::MediaGalleryScreen::Options{.items = {item}}, nullptr);
            window.add(*gallery);
            gallery->show_all();
          } else {
            anchor = new FittedDecodeView(path, mode == "anchor-page");
            window.add(*anchor);
            anchor->show_all();
          }
        },
        [&] { return gallery ? gallery->pictureDrawn() : anchor->shown(); });
    cpus.push_back(processCpuMs() - cpu0);
    walls.push_back(wall);
    // What the open page holds once its work is done (the gallery's zoom picture in).
    if (gallery) pumpUntilWithin([&] { return gallery->pictureShown(); }, 10);
    holds.push_back(static_cast<double>(statusKb("VmRSS") - beforeKb));
    window.remove();
    delete gallery;
    delete anchor;
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
  }
  const std::vector<double> restWall(walls.begin() + 1, walls.end()), restCpu(cpus.begin() + 1, cpus.end()),
      restHold(holds.begin() + 1, holds.end());
  std::printf(
      "{\"program\": \"%s\", \"first_ms\": %.2f, \"open_ms\": %.2f, \"first_cpu_ms\": %.2f, \"open_cpu_ms\": %.2f, "
      "\"open_hold_kb\": %.0f, \"peak_rss_kb\": %ld}\n",
      mode.c_str(), walls[0], percentile(restWall, 0.5), cpus[0], percentile(restCpu, 0.5), percentile(restHold, 0.5),
      statusKb("VmHWM"));
  return 0;
}
