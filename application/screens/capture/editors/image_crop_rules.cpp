/*
 * Holds the geometry of the crop frame as plain functions with no state. A touch is matched to a
 * handle on screen, drag steps in pixels are converted to image fractions and clamped, and the
 * final fractions are rounded to whole pixels. The drag step relies on a frame that already lies
 * within 0 to 1 and has the minimum size, and it returns one that does too.
 */
#include "application/screens/capture/editors/image_crop_rules.h"

#include <algorithm>
#include <cmath>

namespace vantrel {

MediaRect cropOnScreen(const CropRect& c, const MediaRect& r) {
  const double l = r.left + c.left * r.width, t = r.top + c.top * r.height;
  return {l, t, r.left + c.right * r.width - l, r.top + c.bottom * r.height - t};
}

std::optional<CropDrag> pickCropDrag(const CropRect& crop, const MediaRect& imageRect, MediaPoint touch) {
  const MediaRect s = cropOnScreen(crop, imageRect);
  const double cx = s.left + s.width / 2, cy = s.top + s.height / 2;
  const struct {
    CropDrag drag;
    MediaPoint at;
  } handles[] = {
      {CropDrag::topLeft, {s.left, s.top}},   {CropDrag::topRight, {s.right(), s.top}},
      {CropDrag::bottomLeft, {s.left, s.bottom()}}, {CropDrag::bottomRight, {s.right(), s.bottom()}},
      {CropDrag::top, {cx, s.top}},           {CropDrag::bottom, {cx, s.bottom()}},
      {CropDrag::left, {s.left, cy}},         {CropDrag::right, {s.right(), cy}},
  };
  std::optional<CropDrag> best;
  // Starting at the reach makes one comparison serve both tests: a handle must be nearer than 44
  // px and nearer than the best so far. A touch exactly 44 px away picks none.
  double bestDistance = kCropHandleReach;
  for (const auto& h : handles) {
    const double d = std::hypot(touch.x - h.at.x, touch.y - h.at.y);
    if (d < bestDistance) {  // strictly closer: on a tie the earlier handle stays
      bestDistance = d;
      best = h.drag;
    }
  }
  if (best) return best;
  // Tested only after the handles, so a touch near an edge's middle resizes while one farther
  // along that edge moves the frame.
  if (touch.x >= s.left - kCropMoveSlack && touch.x <= s.right() + kCropMoveSlack && touch.y >= s.top - kCropMoveSlack &&
      touch.y <= s.bottom() + kCropMoveSlack)
    return CropDrag::move;
  return std::nullopt;
}

CropRect applyCropDrag(const CropRect& c, CropDrag drag, double dx, double dy, const MediaRect& imageRect) {
  // Guards the divisions below; a picture with no extent leaves the frame as it was.
  if (imageRect.width <= 0 || imageRect.height <= 0) return c;
  const double fx = dx / imageRect.width, fy = dy / imageRect.height;
  CropRect n = c;
  // Each edge stops at the picture's border or at the minimum size from the opposite edge. With
  // left 0.2, right 0.5 and a step of 0.4, the left edge stops at 0.45 instead of 0.6. The bounds
  // are in order only while the incoming frame keeps the minimum size, which std::clamp requires.
  auto left = [&] { n.left = std::clamp(c.left + fx, 0.0, c.right - kCropMinSize); };
  auto right = [&] { n.right = std::clamp(c.right + fx, c.left + kCropMinSize, 1.0); };
  auto top = [&] { n.top = std::clamp(c.top + fy, 0.0, c.bottom - kCropMinSize); };
  auto bottom = [&] { n.bottom = std::clamp(c.bottom + fy, c.top + kCropMinSize, 1.0); };
  switch (drag) {
    case CropDrag::left: left(); break;
    case CropDrag::right: right(); break;
    case CropDrag::top: top(); break;
    case CropDrag::bottom: bottom(); break;
    case CropDrag::topLeft: left(), top(); break;
    case CropDrag::topRight: right(), top(); break;
    case CropDrag::bottomLeft: left(), bottom(); break;
    case CropDrag::bottomRight: right(), bottom(); break;
    // Clamps the position rather than the edges, so the size survives at the border. A frame from
    // 0.5 to 0.9 pushed by 0.3 ends at 0.6 to 1.0.
    case CropDrag::move: {
      const double w = c.right - c.left, h = c.bottom - c.top;
      n.left = std::clamp(c.left + fx, 0.0, 1 - w);
      n.top = std::clamp(c.top + fy, 0.0, 1 - h);
      n.right = n.left + w;
      n.bottom = n.top + h;
      break;
    }
  }
  return n;
}

// Rounds both edges and subtracts, instead of rounding a width. For 0.25 to 0.75 of 101 px the
// edges are 25 and 76, giving 51 px. The start is held to the last pixel so that the end, at least
// one further, still fits.
CropPixels cropPixels(const CropRect& c, int width, int height) {
  const int x0 = std::clamp(static_cast<int>(std::lround(c.left * width)), 0, std::max(0, width - 1));
  const int y0 = std::clamp(static_cast<int>(std::lround(c.top * height)), 0, std::max(0, height - 1));
  const int x1 = std::clamp(static_cast<int>(std::lround(c.right * width)), x0 + 1, std::max(x0 + 1, width));
  const int y1 = std::clamp(static_cast<int>(std::lround(c.bottom * height)), y0 + 1, std::max(y0 + 1, height));
  return {x0, y0, x1 - x0, y1 - y0};
}

}  // namespace vantrel
