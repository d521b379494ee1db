#include "application/widgets/shell/app_identity_icon.h"

#include "application/widgets/kit/chrome_paint.h"

#include <gdkmm/general.h>
#include <glib.h>

#include <cmath>

#include "packages/brennic_ui/assets_root.h"
#include "platform/image/picture_decode.h"

namespace vantrel {

std::string resolveAppAsset(const std::string& relative) {
  gchar* dir = g_path_get_dirname(brennic_ui::assetsRoot().c_str());
  std::string path = std::string(dir) + "/" + relative;
  g_free(dir);
  return path;
}

Glib::RefPtr<Gdk::Pixbuf> loadIdentityIcon(const AppIdentityOption& option, bool dark, int px) {
  try {
    return platform::image::pictureFromFile(resolveAppAsset(option.iconFor(dark)), px, px);
  } catch (const Glib::Error& e) {
    g_warning("AppIdentityIcon: %s", e.what().c_str());
    return {};
  }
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
