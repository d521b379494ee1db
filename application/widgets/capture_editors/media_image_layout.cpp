#include "application/widgets/capture_editors/media_image_layout.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <algorithm>
#include <cmath>

#include "platform/async/worker_pool.h"
#include "platform/image/picture_decode.h"

namespace vantrel {

MediaImageLayout MediaImageLayout::fit(int imageWidth, int imageHeight, double boxW, double boxH) {
  MediaImageLayout out{imageWidth, imageHeight, {}};
  if (imageWidth <= 0 || imageHeight <= 0 || boxW <= 0 || boxH <= 0) {
    out.imageRect = {boxW / 2, boxH / 2, 0, 0};
    return out;
  }
  const double k = std::min(boxW / imageWidth, boxH / imageHeight);
  const double w = imageWidth * k, h = imageHeight * k;
  out.imageRect = {(boxW - w) / 2, (boxH - h) / 2, w, h};
  return out;
}

platform::Task<std::optional<MediaImageLayout>> MediaImageLayout::fromFile(std::string path) {
  auto size = platform::runInWorker([path]() -> std::optional<MediaImageLayout> {
    GdkPixbuf* p = platform::image::decodeFile(path, -1, -1, nullptr);
    if (!p) return std::nullopt;
    GdkPixbuf* upright = gdk_pixbuf_apply_embedded_orientation(p);
    g_object_unref(p);
    if (!upright) return std::nullopt;
    const int w = gdk_pixbuf_get_width(upright), h = gdk_pixbuf_get_height(upright);
    g_object_unref(upright);
    return fit(w, h, 1, 1);
  });
  co_return co_await std::move(size);
}

std::optional<MediaPoint> MediaImageLayout::normalizeTouch(MediaPoint p) const {
  const MediaRect& r = imageRect;
  if (r.width <= 0 || r.height <= 0) return std::nullopt;
  if (p.x < r.left || p.x >= r.right() || p.y < r.top || p.y >= r.bottom()) return std::nullopt;
  const double below1 = std::nextafter(1.0, 0.0);
  return MediaPoint{std::clamp((p.x - r.left) / r.width, 0.0, below1), std::clamp((p.y - r.top) / r.height, 0.0, below1)};
}

}  // namespace vantrel
