#pragma once
// The avatar frame's zoom and pan: the picture fills the square frame ("cover") at scale 1 and
// is scaled about a focal point between 0.6 and 5; the offset keeps a zoomed-in picture covering
// the frame and a zoomed-out one inside it.
#include <utility>

namespace vantrel {

inline constexpr double kAvatarFrameSide = 300.0;
inline constexpr double kAvatarMinScale = 0.6;
inline constexpr double kAvatarMaxScale = 5.0;
inline constexpr int kAvatarOutputSide = 600;

struct AvatarCropView {
  double scale = 1.0;
  double tx = 0.0;  // where the scaled square's top-left lies in the frame
  double ty = 0.0;
};

// The offset clamped for the view's scale in a frame of `side`.
AvatarCropView clampAvatarView(AvatarCropView v, double side = kAvatarFrameSide);
AvatarCropView panAvatarView(AvatarCropView v, double dx, double dy, double side = kAvatarFrameSide);
// Scales by `factor` keeping the frame point (fx, fy) over the same picture point.
AvatarCropView zoomAvatarView(AvatarCropView v, double factor, double fx, double fy, double side = kAvatarFrameSide);

// The picture's "cover" placement in a square of `side` at scale 1: (x, y, width, height).
struct CoverRect {
  double x, y, w, h;
};
CoverRect avatarCoverRect(int imageWidth, int imageHeight, double side);

}  // namespace vantrel
