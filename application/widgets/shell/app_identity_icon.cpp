/*
 * Loads identity icons off the main loop and draws them clipped to a rounded square. Decodes run
 * on a worker, and the latest one is kept in a single mutex-guarded slot as a shared future, so a
 * later request for the same file at that size or smaller can reuse it or wait for it. The widget
 * asks for its picture on construction and in setOption, draws nothing while it has none, and
 * drops a result that a newer request has overtaken.
 */
#include "application/widgets/shell/app_identity_icon.h"

#include "application/widgets/kit/chrome_paint.h"

#include <gdkmm/general.h>
#include <glib.h>

#include <cmath>
#include <future>
#include <memory>
#include <mutex>

#include "packages/brennic_ui/assets_root.h"
#include "platform/async/worker_pool.h"
#include "platform/image/picture_decode.h"

namespace vantrel {

std::string resolveAppAsset(const std::string& relative) {
  // The relative path carries its own "assets/" part, so it is joined to the parent of the assets
  // root. GLib allocates the directory string, hence the g_free.
  gchar* dir = g_path_get_dirname(brennic_ui::assetsRoot().c_str());
  std::string path = std::string(dir) + "/" + relative;
  g_free(dir);
  return path;
}

namespace {

Glib::RefPtr<Gdk::Pixbuf> decodeIdentityIcon(const std::string& path, int px) {
  try {
    return platform::image::pictureFromFile(path, px, px);
  } catch (const Glib::Error& e) {
    // A failed decode is logged and becomes an empty picture, so callers test the pointer instead
    // of catching.
    g_warning("AppIdentityIcon: %s", e.what().c_str());
    return {};
  }
}

// The last icon decoded in the background, by file and size.
struct DecodedIcon {
  std::string path;
  int px = 0;
  std::shared_future<Glib::RefPtr<Gdk::Pixbuf>> picture;
};

std::mutex& decodedMutex() {
  static std::mutex m;
  return m;
}

DecodedIcon& decoded() {
  static DecodedIcon icon;
  return icon;
}

}  // namespace

platform::Task<Glib::RefPtr<Gdk::Pixbuf>> decodeIdentityIconInBackground(const AppIdentityOption& option, bool dark,
                                                                          int px) {
  std::string path = resolveAppAsset(option.iconFor(dark));
  auto promise = std::make_shared<std::promise<Glib::RefPtr<Gdk::Pixbuf>>>();
  {
    std::lock_guard lock(decodedMutex());
    // Stored before the worker starts, so a request made during the decode finds this future and
    // joins it.
    decoded() = DecodedIcon{path, px, promise->get_future().share()};
  }
  return platform::runInWorker([path = std::move(path), px, promise] {
    auto picture = decodeIdentityIcon(path, px);
    promise->set_value(picture);
    return picture;
  });
}

platform::Task<Glib::RefPtr<Gdk::Pixbuf>> identityIcon(const AppIdentityOption& option, bool dark, int px) {
  const std::string path = resolveAppAsset(option.iconFor(dark));
  std::shared_future<Glib::RefPtr<Gdk::Pixbuf>> kept;
  {
    std::lock_guard lock(decodedMutex());
    // A picture kept at 128 serves a request for 96, but not one for 200. The future is copied out
    // so that the lock is not held during a wait.
    if (decoded().path == path && decoded().px >= px) kept = decoded().picture;
  }
  if (kept.valid()) {
    if (kept.wait_for(std::chrono::seconds(0)) == std::future_status::ready) {
      // An empty picture from a failed decode falls through to a new attempt below.
      if (auto picture = kept.get()) return platform::readyTask(std::move(picture));
    } else {
      // The worker waits for the decode under way, never the main loop.
      return platform::runInWorker([kept, path, px] {
        if (auto picture = kept.get()) return picture;
        return decodeIdentityIcon(path, px);
      });
    }
  }
  return decodeIdentityIconInBackground(option, dark, px);
}

void drawRoundedIcon(const Cairo::RefPtr<Cairo::Context>& cr, const Glib::RefPtr<Gdk::Pixbuf>& icon, double x,
                     double y, double size) {
  const double r = 0.28 * size;
  cr->save();
  roundedRectPath(cr, x, y, size, size, r);
  cr->clip();
  if (icon) {
    // Picture pixels are mapped onto the square: one 96 pixels wide drawn at size 48 is scaled by
    // 0.5.
    cr->translate(x, y);
    cr->scale(size / icon->get_width(), size / icon->get_height());
    Gdk::Cairo::set_source_pixbuf(cr, icon, 0, 0);
    cairo_pattern_set_filter(cr->get_source()->cobj(), static_cast<cairo_filter_t>(Cairo::FILTER_BEST));
    cr->paint();
  }  // nothing until the picture has loaded
  cr->restore();
}

AppIdentityIcon::AppIdentityIcon(const AppIdentityOption& option, double size, bool dark) : size_(size), dark_(dark) {
  set_size_request(static_cast<int>(size), static_cast<int>(size));
  setOption(option);
}

void AppIdentityIcon::setOption(const AppIdentityOption& option) {
  // The screen's first frame never waits for a decode: the icon shows once it is decoded (at once
  // when a splash that stayed has it already).
  const int generation = ++generation_;
  // The lambda captures nothing because its temporary ends with this statement, while its
  // parameters live on in the coroutine frame.
  [](AppIdentityIcon* self, int generation, std::weak_ptr<void> alive,
     platform::Task<Glib::RefPtr<Gdk::Pixbuf>> load) -> platform::Task<void> {
    auto picture = co_await platform::guarded(std::move(alive), std::move(load));
    // After two quick calls the first load resumes with generation 1 against 2 and must not
    // replace the newer icon.
    if (generation != self->generation_) co_return;
    self->icon_ = std::move(picture);
    self->queue_draw();
  }(this, generation, life_.token(), identityIcon(option, dark_, static_cast<int>(std::ceil(size_ * 2))))
      .detach();
}

bool AppIdentityIcon::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  drawRoundedIcon(cr, icon_, (get_allocated_width() - size_) / 2, (get_allocated_height() - size_) / 2, size_);
  return false;
}

}  // namespace vantrel
