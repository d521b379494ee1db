#include "application/core/media_viewer/paging_rules.h"

#include <algorithm>
#include <cmath>

#include "application/core/media_viewer/gallery_rules.h"

namespace vantrel {

namespace {

constexpr double kSlack = 0.5;  // sub-pixel positions count as on the stop

}  // namespace

double PagedStrip::maxOffset() const { return std::max(0.0, slot * count - viewport); }

double pagedRestOffset(const PagedStrip& s, double offset) {
  if (s.slot <= 0 || s.count <= 0 || s.viewport <= 0) return 0;
  const double end = s.maxOffset();
  offset = std::clamp(offset, 0.0, end);
  const int i = std::clamp(static_cast<int>(std::floor((offset + kSlack) / s.slot)), 0, s.count - 1);
  const double start = i * s.slot;
  // The last stop of this slot: its end at the view's end when it is longer than the view.
  const double last = s.slot > s.viewport ? start + s.slot - s.viewport : start;
  if (offset <= last + kSlack) return s.slot > s.viewport ? offset : std::min(start, end);
  const double next = std::min(start + s.slot, end);
  return std::min(offset - last <= next - offset ? last : next, end);
}

double pagedStepOffset(const PagedStrip& s, double offset, int direction) {
  if (s.slot <= 0 || s.count <= 0 || direction == 0) return std::clamp(offset, 0.0, s.maxOffset());
  const double end = s.maxOffset();
  double target;
  if (direction > 0) target = (std::floor((offset + kSlack) / s.slot) + 1) * s.slot;
  else target = (std::ceil((offset - kSlack) / s.slot) - 1) * s.slot;
  return std::clamp(target, 0.0, end);
}

int pagedPageAt(const PagedStrip& s, double offset) {
  if (s.slot <= 0 || s.count <= 0) return 0;
  const double middle = offset + s.viewport / 2;
  return std::clamp(static_cast<int>(std::floor(middle / s.slot)) + 1, 1, s.count);
}

double gallerySlideOffset(double startOffset, double t) {
  return startOffset * (1 - easeOutCubic(std::clamp(t, 0.0, 1.0)));
}

int galleryDragStep(double dx, double velocityX, double width) {
  if (width <= 0 || dx == 0) return 0;
  const bool far = std::abs(dx) >= width / 2;
  // A fling turns the page only the way it was dragged.
  const bool flung = std::abs(velocityX) >= 300 && (velocityX < 0) == (dx < 0);
  if (!far && !flung) return 0;
  return dx < 0 ? 1 : -1;
}

}  // namespace vantrel
