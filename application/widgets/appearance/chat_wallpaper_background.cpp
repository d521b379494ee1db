#include "application/widgets/appearance/chat_wallpaper_background.h"

#include <gdkmm/general.h>
#include <gdkmm/frameclock.h>
#include <glib.h>

#include <algorithm>
#include <cmath>

#include "application/widgets/kit/chrome_paint.h"
#include "application/widgets/kit/tick_callback.h"
#include "platform/image/picture_decode.h"

namespace vantrel {

namespace {

void paintCover(const Cairo::RefPtr<Cairo::Context>& cr, const Glib::RefPtr<Gdk::Pixbuf>& pixbuf, double top, double w,
                double h, double alpha) {
  // Cover: the photo fills the area, cut at the longer side, centred.
  const double pw = pixbuf->get_width(), ph = pixbuf->get_height();
  const double scale = std::max(w / pw, h / ph);
  cr->save();
  cr->translate((w - pw * scale) / 2, top + (h - ph * scale) / 2);
  cr->scale(scale, scale);
  Gdk::Cairo::set_source_pixbuf(cr, pixbuf, 0, 0);
  cr->paint_with_alpha(alpha);
  cr->restore();
}

}  // namespace

ChatWallpaperBackground::~ChatWallpaperBackground() { stopFade(); }

void ChatWallpaperBackground::stopFade() {
  if (host_) removeTickCallback(*host_, tick_);
  tick_ = 0;
  fade_ = 1;
  previous_.reset();
}

void ChatWallpaperBackground::setPhoto(const std::optional<std::string>& path, int decodeSize, const std::string& key) {
  if (!path) {
    stopFade();
    path_.clear();
    key_.clear();
    drawing_ = false;
    pixbuf_.reset();
    return;
  }
  const std::string k = key.empty() ? *path : key;
  if (*path == path_ && k == key_ && drawing_) return;
  Glib::RefPtr<Gdk::Pixbuf> next;
  try {
    next = platform::image::pictureFromFile(*path, std::max(1, decodeSize), std::max(1, decodeSize));
  } catch (const Glib::Error& e) {
    g_debug("ChatWallpaper: cannot read %s: %s", path->c_str(), e.what().c_str());
  }
  const bool crossFade = drawing_ && k != key_ && host_ && pixbuf_ && next;
  path_ = *path;
  key_ = k;
  drawing_ = true;
  if (!crossFade) {
    stopFade();
    pixbuf_ = next;
    return;
  }
  stopFade();
  previous_ = pixbuf_;
  pixbuf_ = next;
  fade_ = 0;
  fadeStart_ = 0;
  ++crossFades_;
  tick_ = host_->add_tick_callback([this](const Glib::RefPtr<Gdk::FrameClock>& clock) {
    const gint64 now = clock->get_frame_time();
    if (!fadeStart_) fadeStart_ = now;
    fade_ = std::clamp(static_cast<double>(now - fadeStart_) / 1000.0 / kFadeMs, 0.0, 1.0);
    host_->queue_draw();
    if (fade_ < 1) return true;
    tick_ = 0;
    previous_.reset();
    return false;
  });
}

void ChatWallpaperBackground::setLook(double opacity, WallpaperDimTint tint, int topOffset) {
  opacity_ = std::clamp(opacity, 0.0, 1.0);
  tint_ = tint;
  top_ = std::max(0, topOffset);
}

void ChatWallpaperBackground::paint(const Cairo::RefPtr<Cairo::Context>& cr, double w, double fullHeight) const {
  if (!drawing_) return;
  const double h = std::max(0.0, fullHeight - top_);
  const Gdk::RGBA base = rgba(wallpaperDimTintColour(tint_));
  cr->save();
  cr->rectangle(0, top_, w, h);
  cr->clip();
  setSource(cr, base);
  cr->paint();
  if (previous_ && fade_ < 1) paintCover(cr, previous_, top_, w, h, 1 - fade_ * fade_ * fade_);  // ease-in out
  if (pixbuf_) paintCover(cr, pixbuf_, top_, w, h, previous_ ? 1 - std::pow(1 - fade_, 3) : 1);  // ease-out in
  setSource(cr, withAlpha(base, 1 - opacity_));
  cr->paint();
  cr->restore();
}

}  // namespace vantrel
