#pragma once
// The splash screen's soft gradient, in plain cairo: the runner paints the program's first frame
// with it before the application library is loaded, and the splash screen paints the same
// picture, so the hand-over shows no change.
#include <cairo.h>

namespace brennic_ui {

// Fills width x height from the origin of `cr`.
void paintSplashBackdrop(cairo_t* cr, double width, double height);

}  // namespace brennic_ui
