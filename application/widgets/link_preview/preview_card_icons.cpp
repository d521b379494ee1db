/*
 * Draws the preview card icons as cairo paths in the units of a 24 by 24 grid. Most are path
 * strings given to `drawIconPath`; the link also needs a rotation, and the star's points are
 * computed. The two op builders draw nothing themselves: they wrap the drawing in a custom paint
 * step that runs when the step is painted.
 */
#include "application/widgets/link_preview/preview_card_icons.h"

#include <cmath>
#include <numbers>
#include <string_view>

#include "application/widgets/bubbles/bubble_icons.h"

namespace vantrel {

namespace {

constexpr double kPi = std::numbers::pi;

// A picture frame with a mountain and a sun: the image icons share it.
constexpr std::string_view kPictureFrame = "B3 4 18 16 2.5 S M4 18 L9.5 12 L13 15.5 L15.5 13 L20 18 S O15.5 8.5 1.6 F";

}  // namespace

void paintPreviewCardIcon(cairo_t* cr, PreviewCardIcon icon, const BubbleRect& r, Argb colour) {
  const IconGrid grid(cr, r, colour);
  switch (icon) {
    case PreviewCardIcon::link:
      // Two chain links at 45 degrees.
      cairo_save(cr);
      // The origin goes to the grid's centre first, so the rotation turns the links about their
      // own middle; that is why their coordinates run around 0. Save and restore keep the turned
      // axes from leaking into later drawing.
      cairo_translate(cr, 12, 12);
      cairo_rotate(cr, -kPi / 4);
      drawIconPath(cr, "B-10 -3.5 11 7 3.5 S B-1 -3.5 11 7 3.5 S");
      cairo_restore(cr);
      break;
    case PreviewCardIcon::cameraOutline: drawIconPath(cr, "B3 3 18 18 5 S O12 12 4 S O17 7 1.1 F"); break;
    case PreviewCardIcon::musicNote: drawIconPath(cr, "O8 17 3 S M11 17 L11 4 C13 7 17 7 18 10 S"); break;
    case PreviewCardIcon::playCircle: drawIconPath(cr, "O12 12 9.5 S M10 8 L16 12 L10 16 Z F"); break;
    case PreviewCardIcon::film:
      drawIconPath(cr, "B4 3 16 18 2 S M8 3 L8 21 M16 3 L16 21 M4 12 L20 12 "
                       "M4 7.5 L8 7.5 M4 16.5 L8 16.5 M16 7.5 L20 7.5 M16 16.5 L20 16.5 S");
      break;
    case PreviewCardIcon::star: {
      // Ten corners 36 degrees apart, starting straight up and switching between radius 10 (tips)
      // and 4.2 (notches): the first is (12, 2.8), the second about (14.5, 9.4). The star reaches
      // 10 up but only about 8.1 down, so its centre sits at 12.8 to make it span about 2.8 to
      // 20.9, near the middle of the grid.
      for (int i = 0; i < 10; ++i) {
        const double a = -kPi / 2 + i * kPi / 5;
        const double rr = i % 2 ? 4.2 : 10;
        const double x = 12 + rr * std::cos(a), y = 12.8 + rr * std::sin(a);
        if (i == 0) cairo_move_to(cr, x, y);
        else cairo_line_to(cr, x, y);
      }
      cairo_close_path(cr);
      cairo_fill(cr);
      break;
    }
    case PreviewCardIcon::eye: drawIconPath(cr, "M2 12 C6 5 18 5 22 12 C18 19 6 19 2 12 Z S O12 12 3 S"); break;
    case PreviewCardIcon::thumbUp:
      drawIconPath(cr, "B2.5 10 4 11 1 S M6.5 10.5 L10.5 3.5 C12.5 3.5 13.5 5 13 7 L12.3 9.5 L19 9.5 "
                       "C20.5 9.5 21.5 11 21 12.5 L19 19.5 C18.6 20.5 18 21 17 21 L6.5 21 S");
      break;
    case PreviewCardIcon::image: drawIconPath(cr, kPictureFrame); break;
    case PreviewCardIcon::hiddenImage:
      drawIconPath(cr, kPictureFrame);
      drawIconPath(cr, "M3 3 L21 21 S");
      break;
    case PreviewCardIcon::brokenImage:
      drawIconPath(cr, "M3 6.5 L3 20 L21 20 L21 14 M21 9.5 L21 4 L7 4 S M3 11 L8 6 L12 10 L16 6 L21 11 S");
      break;
    case PreviewCardIcon::hourglass:
      drawIconPath(cr, "M6 3 L18 3 M6 21 L18 21 S M7 3 C7 9 12 10 12 12 C12 14 7 15 7 21 "
                       "M17 3 C17 9 12 10 12 12 C12 14 17 15 17 21 S M9 19.5 L15 19.5 L12 15.5 Z F");
      break;
    case PreviewCardIcon::openInNew:
      drawIconPath(cr, "M11 4 L5 4 C4.4 4 4 4.4 4 5 L4 19 C4 19.6 4.4 20 5 20 L19 20 C19.6 20 20 19.6 20 19 L20 13 "
                       "M14 4 L20 4 L20 10 M20 4 L11 13 S");
      break;
  }
}

BubblePaintOp previewIconOp(PreviewCardIcon icon, const BubbleRect& rect, Argb colour) {
  BubblePaintOp op;
  op.kind = BubblePaintOp::custom;
  op.rect = rect;
  op.colour = colour;
  // Icon and colour are captured by value, since the step outlives this call, and copies of the
  // step share the one function. The callback draws in the rectangle it is handed rather than a
  // captured one, so a step moved by `appendBlock` needs no new callback.
  op.paint = std::make_shared<const std::function<void(cairo_t*, const BubbleRect&)>>(
      [icon, colour](cairo_t* cr, const BubbleRect& r) { paintPreviewCardIcon(cr, icon, r, colour); });
  return op;
}

BubblePaintOp previewRingOp(const BubbleRect& rect, double stroke, Argb colour) {
  BubblePaintOp op;
  op.kind = BubblePaintOp::custom;
  op.rect = rect;
  op.colour = colour;
  op.paint = std::make_shared<const std::function<void(cairo_t*, const BubbleRect&)>>(
      [stroke, colour](cairo_t* cr, const BubbleRect& r) {
        setSourceArgb(cr, colour);
        cairo_set_line_width(cr, stroke);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        // Half the stroke lies outside the arc's radius, so it is taken off to keep the ring
        // within the rectangle: 24 px with a stroke of 2 gives a radius of 11.
        const double rad = std::min(r.w, r.h) / 2 - stroke / 2;
        // Cairo's angles grow clockwise with y pointing down, so this runs from the top over right
        // and bottom to the left and leaves the upper left quarter open.
        cairo_arc(cr, r.x + r.w / 2, r.y + r.h / 2, rad, -kPi / 2, kPi);
        cairo_stroke(cr);
      });
  return op;
}

}  // namespace vantrel
