#include "application/widgets/appearance/chat_wallpaper_background.h"

#include <gdkmm/general.h>
#include <glib.h>

#include <algorithm>

#include "application/widgets/kit/chrome_paint.h"

namespace vantrel {

void ChatWallpaperBackground::setPhoto(const std::optional<std::string>& path, int decodeSize) {
  if (!path) {
    path_.clear();
    pixbuf_.reset();
    return;
  }
  if (*path == path_ && pixbuf_) return;
  path_ = *path;
  try {
    pixbuf_ = Gdk::Pixbuf::create_from_file(path_, std::max(1, decodeSize), std::max(1, decodeSize), true);
  } catch (const Glib::Error& e) {
    g_debug("ChatWallpaper: cannot read %s: %s", path_.c_str(), e.what().c_str());
    pixbuf_.reset();
  }
}

void ChatWallpaperBackground::setLook(double opacity, WallpaperDimTint tint, int topOffset) {
  opacity_ = std::clamp(opacity, 0.0, 1.0);
  tint_ = tint;
  top_ = std::max(0, topOffset);
}

void ChatWallpaperBackground::paint(const Cairo::RefPtr<Cairo::Context>& cr, double w, double fullHeight) const {
  if (!pixbuf_) return;
  const double h = std::max(0.0, fullHeight - top_);
  const Gdk::RGBA base = rgba(wallpaperDimTintColour(tint_));
  cr->save();
  cr->rectangle(0, top_, w, h);
  cr->clip();
  setSource(cr, base);
  cr->paint();
  // Cover: the photo fills the area, cut at the longer side, centred.
  const double pw = pixbuf_->get_width(), ph = pixbuf_->get_height();
  const double scale = std::max(w / pw, h / ph);
  cr->save();
  cr->translate((w - pw * scale) / 2, top_ + (h - ph * scale) / 2);
  cr->scale(scale, scale);
  Gdk::Cairo::set_source_pixbuf(cr, pixbuf_, 0, 0);
  cr->paint();
  cr->restore();
  setSource(cr, withAlpha(base, 1 - opacity_));
  cr->paint();
  cr->restore();
}

}  // namespace vantrel
