#include "application/widgets/link_preview/preview_card_icons.h"

#include <cmath>
#include <numbers>

namespace vantrel {

namespace {

constexpr double kPi = std::numbers::pi;

void setArgb(cairo_t* cr, Argb c) {
  cairo_set_source_rgba(cr, ((c >> 16) & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0, (c & 0xFF) / 255.0, ((c >> 24) & 0xFF) / 255.0);
}

void roundedBox(cairo_t* cr, double x, double y, double w, double h, double r) {
  cairo_new_sub_path(cr);
  cairo_arc(cr, x + w - r, y + r, r, -kPi / 2, 0);
  cairo_arc(cr, x + w - r, y + h - r, r, 0, kPi / 2);
  cairo_arc(cr, x + r, y + h - r, r, kPi / 2, kPi);
  cairo_arc(cr, x + r, y + r, r, kPi, 3 * kPi / 2);
  cairo_close_path(cr);
}

void circle(cairo_t* cr, double cx, double cy, double r) {
  cairo_new_sub_path(cr);
  cairo_arc(cr, cx, cy, r, 0, 2 * kPi);
}

void triangle(cairo_t* cr, double x0, double y0, double x1, double y1, double x2, double y2) {
  cairo_move_to(cr, x0, y0);
  cairo_line_to(cr, x1, y1);
  cairo_line_to(cr, x2, y2);
  cairo_close_path(cr);
}

// A picture frame with a mountain and a sun: the image icons share it.
void pictureFrame(cairo_t* cr) {
  roundedBox(cr, 3, 4, 18, 16, 2.5);
  cairo_stroke(cr);
  cairo_move_to(cr, 4, 18);
  cairo_line_to(cr, 9.5, 12);
  cairo_line_to(cr, 13, 15.5);
  cairo_line_to(cr, 15.5, 13);
  cairo_line_to(cr, 20, 18);
  cairo_stroke(cr);
  circle(cr, 15.5, 8.5, 1.6);
  cairo_fill(cr);
}

}  // namespace

void paintPreviewCardIcon(cairo_t* cr, PreviewCardIcon icon, const BubbleRect& r, Argb colour) {
  cairo_save(cr);
  cairo_translate(cr, r.x, r.y);
  cairo_scale(cr, r.w / 24, r.h / 24);
  setArgb(cr, colour);
  cairo_set_line_width(cr, 2);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  switch (icon) {
    case PreviewCardIcon::link:
      // Two chain links at 45 degrees.
      cairo_save(cr);
      cairo_translate(cr, 12, 12);
      cairo_rotate(cr, -kPi / 4);
      roundedBox(cr, -10, -3.5, 11, 7, 3.5);
      cairo_stroke(cr);
      roundedBox(cr, -1, -3.5, 11, 7, 3.5);
      cairo_stroke(cr);
      cairo_restore(cr);
      break;
    case PreviewCardIcon::cameraOutline:
      roundedBox(cr, 3, 3, 18, 18, 5);
      cairo_stroke(cr);
      circle(cr, 12, 12, 4);
      cairo_stroke(cr);
      circle(cr, 17, 7, 1.1);
      cairo_fill(cr);
      break;
    case PreviewCardIcon::musicNote:
      circle(cr, 8, 17, 3);
      cairo_stroke(cr);
      cairo_move_to(cr, 11, 17);
      cairo_line_to(cr, 11, 4);
      cairo_curve_to(cr, 13, 7, 17, 7, 18, 10);
      cairo_stroke(cr);
      break;
    case PreviewCardIcon::playCircle:
      circle(cr, 12, 12, 9.5);
      cairo_stroke(cr);
      triangle(cr, 10, 8, 16, 12, 10, 16);
      cairo_fill(cr);
      break;
    case PreviewCardIcon::film:
      roundedBox(cr, 4, 3, 16, 18, 2);
      cairo_stroke(cr);
      cairo_move_to(cr, 8, 3);
      cairo_line_to(cr, 8, 21);
      cairo_move_to(cr, 16, 3);
      cairo_line_to(cr, 16, 21);
      cairo_move_to(cr, 4, 12);
      cairo_line_to(cr, 20, 12);
      cairo_move_to(cr, 4, 7.5);
      cairo_line_to(cr, 8, 7.5);
      cairo_move_to(cr, 4, 16.5);
      cairo_line_to(cr, 8, 16.5);
      cairo_move_to(cr, 16, 7.5);
      cairo_line_to(cr, 20, 7.5);
      cairo_move_to(cr, 16, 16.5);
      cairo_line_to(cr, 20, 16.5);
      cairo_stroke(cr);
      break;
    case PreviewCardIcon::star: {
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
    case PreviewCardIcon::eye:
      cairo_move_to(cr, 2, 12);
      cairo_curve_to(cr, 6, 5, 18, 5, 22, 12);
      cairo_curve_to(cr, 18, 19, 6, 19, 2, 12);
      cairo_close_path(cr);
      cairo_stroke(cr);
      circle(cr, 12, 12, 3);
      cairo_stroke(cr);
      break;
    case PreviewCardIcon::thumbUp:
      roundedBox(cr, 2.5, 10, 4, 11, 1);
      cairo_stroke(cr);
      cairo_move_to(cr, 6.5, 10.5);
      cairo_line_to(cr, 10.5, 3.5);
      cairo_curve_to(cr, 12.5, 3.5, 13.5, 5, 13, 7);
      cairo_line_to(cr, 12.3, 9.5);
      cairo_line_to(cr, 19, 9.5);
      cairo_curve_to(cr, 20.5, 9.5, 21.5, 11, 21, 12.5);
      cairo_line_to(cr, 19, 19.5);
      cairo_curve_to(cr, 18.6, 20.5, 18, 21, 17, 21);
      cairo_line_to(cr, 6.5, 21);
      cairo_stroke(cr);
      break;
    case PreviewCardIcon::image: pictureFrame(cr); break;
    case PreviewCardIcon::hiddenImage:
      pictureFrame(cr);
      cairo_move_to(cr, 3, 3);
      cairo_line_to(cr, 21, 21);
      cairo_stroke(cr);
      break;
    case PreviewCardIcon::brokenImage:
      cairo_move_to(cr, 3, 6.5);
      cairo_line_to(cr, 3, 20);
      cairo_line_to(cr, 21, 20);
      cairo_line_to(cr, 21, 14);
      cairo_move_to(cr, 21, 9.5);
      cairo_line_to(cr, 21, 4);
      cairo_line_to(cr, 7, 4);
      cairo_stroke(cr);
      cairo_move_to(cr, 3, 11);
      cairo_line_to(cr, 8, 6);
      cairo_line_to(cr, 12, 10);
      cairo_line_to(cr, 16, 6);
      cairo_line_to(cr, 21, 11);
      cairo_stroke(cr);
      break;
    case PreviewCardIcon::hourglass:
      cairo_move_to(cr, 6, 3);
      cairo_line_to(cr, 18, 3);
      cairo_move_to(cr, 6, 21);
      cairo_line_to(cr, 18, 21);
      cairo_stroke(cr);
      cairo_move_to(cr, 7, 3);
      cairo_curve_to(cr, 7, 9, 12, 10, 12, 12);
      cairo_curve_to(cr, 12, 14, 7, 15, 7, 21);
      cairo_move_to(cr, 17, 3);
      cairo_curve_to(cr, 17, 9, 12, 10, 12, 12);
      cairo_curve_to(cr, 12, 14, 17, 15, 17, 21);
      cairo_stroke(cr);
      triangle(cr, 9, 19.5, 15, 19.5, 12, 15.5);
      cairo_fill(cr);
      break;
    case PreviewCardIcon::openInNew:
      cairo_move_to(cr, 11, 4);
      cairo_line_to(cr, 5, 4);
      cairo_curve_to(cr, 4.4, 4, 4, 4.4, 4, 5);
      cairo_line_to(cr, 4, 19);
      cairo_curve_to(cr, 4, 19.6, 4.4, 20, 5, 20);
      cairo_line_to(cr, 19, 20);
      cairo_curve_to(cr, 19.6, 20, 20, 19.6, 20, 19);
      cairo_line_to(cr, 20, 13);
      cairo_move_to(cr, 14, 4);
      cairo_line_to(cr, 20, 4);
      cairo_line_to(cr, 20, 10);
      cairo_move_to(cr, 20, 4);
      cairo_line_to(cr, 11, 13);
      cairo_stroke(cr);
      break;
  }
  cairo_restore(cr);
}

BubblePaintOp previewIconOp(PreviewCardIcon icon, const BubbleRect& rect, Argb colour) {
  BubblePaintOp op;
  op.kind = BubblePaintOp::custom;
  op.rect = rect;
  op.colour = colour;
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
        setArgb(cr, colour);
        cairo_set_line_width(cr, stroke);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        const double rad = std::min(r.w, r.h) / 2 - stroke / 2;
        cairo_arc(cr, r.x + r.w / 2, r.y + r.h / 2, rad, -kPi / 2, kPi);
        cairo_stroke(cr);
      });
  return op;
}

}  // namespace vantrel
