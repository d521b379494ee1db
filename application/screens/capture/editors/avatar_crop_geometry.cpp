/*
 * Does the arithmetic for placing a picture in a square frame. Pan and zoom each work on a copy of
 * the view and finish in clampAvatarView(), so their results are within limits.
 */
#include "application/screens/capture/editors/avatar_crop_geometry.h"

#include <algorithm>

namespace vantrel {

AvatarCropView clampAvatarView(AvatarCropView v, double side) {
  v.scale = std::clamp(v.scale, kAvatarMinScale, kAvatarMaxScale);
  // With side 300, scale 2 gives -300 and offsets from -300 to 0; scale 0.6 gives 120 and offsets
  // from 0 to 120.
  const double slack = side - side * v.scale;  // negative when zoomed in
  const double lo = std::min(0.0, slack);
  const double hi = std::max(0.0, slack);
  v.tx = std::clamp(v.tx, lo, hi);
  v.ty = std::clamp(v.ty, lo, hi);
  return v;
}

AvatarCropView panAvatarView(AvatarCropView v, double dx, double dy, double side) {
  v.tx += dx;
  v.ty += dy;
  return clampAvatarView(v, side);
}

AvatarCropView zoomAvatarView(AvatarCropView v, double factor, double fx, double fy, double side) {
  const double next = std::clamp(v.scale * factor, kAvatarMinScale, kAvatarMaxScale);
  // Taken from the clamped scale, so zooming on at a limit gives 1 and leaves the offset still.
  const double k = next / v.scale;
  v.tx = fx - (fx - v.tx) * k;
  v.ty = fy - (fy - v.ty) * k;
  v.scale = next;
  return clampAvatarView(v, side);
}

CoverRect avatarCoverRect(int imageWidth, int imageHeight, double side) {
  if (imageWidth <= 0 || imageHeight <= 0) return {0, 0, side, side};
  // The larger ratio fills both directions: 400 x 200 in 300 gives 1.5, so 600 x 300 placed at x =
  // -150.
  const double k = std::max(side / imageWidth, side / imageHeight);
  const double w = imageWidth * k, h = imageHeight * k;
  return {(side - w) / 2, (side - h) / 2, w, h};
}

}  // namespace vantrel
