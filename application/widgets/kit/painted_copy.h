#pragma once
// A drawing kept as a copy where the target lives (a pixmap on the X server for a window), so
// that painting it again is one copy instead of filling its shapes again.
#include <cairomm/surface.h>

namespace vantrel {

// The target's device scale when cr draws onto whole device pixels, unscaled and unrotated (only
// then does a copy look like the drawing itself); 0 otherwise.
double wholePixelScale(cairo_t* cr);

// An empty surface of width × height units like cr's target, at that device scale.
Cairo::RefPtr<Cairo::Surface> similarCopy(cairo_t* cr, double width, double height, double scale);

}  // namespace vantrel
