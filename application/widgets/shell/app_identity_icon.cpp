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
    decoded() = DecodedIcon{path, px, promise->get_future().share()};
  }
  return platform::runInWorker([path = std::move(path), px, promise] {
    auto picture = decodeIdentityIcon(path, px);
    promise->set_value(picture);
    return picture;
  });
}

Glib::RefPtr<Gdk::Pixbuf> loadIdentityIcon(const AppIdentityOption& option, bool dark, int px) {
  const std::string path = resolveAppAsset(option.iconFor(dark));
  std::shared_future<Glib::RefPtr<Gdk::Pixbuf>> ahead;
  {
    std::lock_guard lock(decodedMutex());
    if (decoded().path == path && decoded().px >= px) ahead = decoded().picture;
  }
  // Decoded by now, as a rule (the splash starts it); a wait is never longer than decoding here.
  if (ahead.valid())
    if (auto picture = ahead.get()) return picture;
  return decodeIdentityIcon(path, px);
}

void drawRoundedIcon(const Cairo::RefPtr<Cairo::Context>& cr, const Glib::RefPtr<Gdk::Pixbuf>& icon, double x,
                     double y, double size) {
  const double r = 0.28 * size;
  cr->save();
  roundedRectPath(cr, x, y, size, size, r);
  cr->clip();
  if (icon) {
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
  icon_ = loadIdentityIcon(option, dark_, static_cast<int>(std::ceil(size_ * 2)));
  queue_draw();
}

bool AppIdentityIcon::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  drawRoundedIcon(cr, icon_, (get_allocated_width() - size_) / 2, (get_allocated_height() - size_) / 2, size_);
  return false;
}

}  // namespace vantrel
