#pragma once
// Single-colour icons on a 24-unit grid. The bubbles' icons and the preview cards' share the
// grid, the pen and one outline notation, so an icon is one line of path data, not a run of
// cairo calls.
#include <cairo.h>

#include <string_view>

#include "application/widgets/bubbles/bubble_layout.h"

namespace vantrel {

void setSourceArgb(cairo_t* cr, Argb colour);

// Maps `r` onto a 24 x 24 grid and sets the icon pen (2 units, round caps and joins) in
// `colour`; the cairo state before it comes back when the grid goes.
class IconGrid {
 public:
  IconGrid(cairo_t* cr, const BubbleRect& r, Argb colour);
  ~IconGrid();
  IconGrid(const IconGrid&) = delete;
  IconGrid& operator=(const IconGrid&) = delete;

 private:
  cairo_t* cr_;
};

// Draws an outline written like an SVG path, commands and numbers apart by spaces:
//   M x y | L x y | C x1 y1 x2 y2 x y | Z        move, line, curve, close
//   A cx cy r from to                             arc, angles in half turns (1 = pi)
//   O cx cy r                                     a circle on a sub-path of its own
//   R x y w h | B x y w h r                       rectangle, rounded box (own sub-path)
//   S | F                                         stroke, fill
// The numbers reach cairo as written, so an outline draws exactly as the same calls by hand.
void drawIconPath(cairo_t* cr, std::string_view path);

}  // namespace vantrel
