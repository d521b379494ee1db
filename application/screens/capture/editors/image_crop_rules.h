#pragma once
// The crop frame's rules: a rectangle in image fractions at least 0.05 wide and high, the handle
// a touch picks (corners before edges on a tie, within 44 px; inside the frame grown by 8 px it
// moves the whole frame), a drag step, and the whole pixels a confirmed frame cuts.
#include <optional>

#include "application/widgets/capture_editors/media_image_layout.h"

namespace vantrel {

inline constexpr double kCropMinSize = 0.05;
inline constexpr double kCropHandleReach = 44;
inline constexpr double kCropMoveSlack = 8;

struct CropRect {
  double left = 0, top = 0, right = 1, bottom = 1;
  bool operator==(const CropRect&) const = default;
};

enum class CropDrag { topLeft, topRight, bottomLeft, bottomRight, top, bottom, left, right, move };

// The frame on screen over `imageRect`.
MediaRect cropOnScreen(const CropRect& crop, const MediaRect& imageRect);
std::optional<CropDrag> pickCropDrag(const CropRect& crop, const MediaRect& imageRect, MediaPoint touch);
// One drag step of (dx, dy) logical pixels over `imageRect`.
CropRect applyCropDrag(const CropRect& crop, CropDrag drag, double dx, double dy, const MediaRect& imageRect);

struct CropPixels {
  int x = 0, y = 0, width = 1, height = 1;
  bool operator==(const CropPixels&) const = default;
};
// At least one pixel each way, within a width x height image.
CropPixels cropPixels(const CropRect& crop, int width, int height);

}  // namespace vantrel
