#pragma once
// Paged strips: the PDF viewer's pages (one view-sized slot each, stacked vertically) and the
// gallery's horizontal slide between items. Pure: the views feed sizes and offsets.

namespace vantrel {

// A strip of `count` equal slots, each `slot` long, seen through a view `viewport` long; offsets
// are the scroll position of the view's start.
struct PagedStrip {
  double slot = 0;
  int count = 0;
  double viewport = 0;
  double maxOffset() const;
};

// Where a scroll that stopped at `offset` comes to rest: inside a slot longer than the view (a
// zoomed page) the view stays where it is, otherwise it moves to the nearest whole-page stop (a
// slot's start, or a long slot's end at the view's end). Never beyond the strip's ends.
double pagedRestOffset(const PagedStrip& strip, double offset);
// One wheel notch from `offset` (`direction` +1 down, -1 up): the start of the next (or this,
// when the view lies past it) slot in that direction.
double pagedStepOffset(const PagedStrip& strip, double offset, int direction);
// The page (from 1) under the middle of the view; 0 for an empty strip.
int pagedPageAt(const PagedStrip& strip, double offset);

// The gallery's slide between items: over 220 ms along the ease-out cubic, the shown item moves
// in from `startOffset` (the drag's offset plus a page width, signed) to 0.
inline constexpr int kGallerySlideMs = 220;
double gallerySlideOffset(double startOffset, double t);
// A horizontal drag released at `dx` of a page `width` wide turns the page: from half the width,
// or as a fling of at least 300 px/s the same way; +1 next, -1 previous, 0 back in place.
int galleryDragStep(double dx, double velocityX, double width);

}  // namespace vantrel
