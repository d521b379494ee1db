/*
 * Computes the centred rectangle of an image within a box and maps touches in that box back to
 * fractions of the image.
 */
#include "application/widgets/capture_editors/media_image_layout.h"

#include <algorithm>
#include <cmath>

namespace vantrel {

MediaImageLayout MediaImageLayout::fit(int imageWidth, int imageHeight, double boxW, double boxH) {
  MediaImageLayout out{imageWidth, imageHeight, {}};
  if (imageWidth <= 0 || imageHeight <= 0 || boxW <= 0 || boxH <= 0) {
    out.imageRect = {boxW / 2, boxH / 2, 0, 0};
    return out;
  }
  // The smaller ratio makes both sides fit: 4000x3000 in a 400x600 box gives 0.1, so 400x300 at
  // left 0, top 150. A touch at (100, 300) then becomes (0.25, 0.5).
  const double k = std::min(boxW / imageWidth, boxH / imageHeight);
  const double w = imageWidth * k, h = imageHeight * k;
  out.imageRect = {(boxW - w) / 2, (boxH - h) / 2, w, h};
  return out;
}

std::optional<MediaPoint> MediaImageLayout::normalizeTouch(MediaPoint p) const {
  const MediaRect& r = imageRect;
  if (r.width <= 0 || r.height <= 0) return std::nullopt;
  if (p.x < r.left || p.x >= r.right() || p.y < r.top || p.y >= r.bottom()) return std::nullopt;
  // The largest double below 1; division may round up to 1, and the clamp keeps the result under
  // it.
  const double below1 = std::nextafter(1.0, 0.0);
  return MediaPoint{std::clamp((p.x - r.left) / r.width, 0.0, below1), std::clamp((p.y - r.top) / r.height, 0.0, below1)};
}

}  // namespace vantrel
