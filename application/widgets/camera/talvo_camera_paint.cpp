/*
 * Stateless Cairo drawing for the camera screen: each function takes a context and plain values
 * and keeps nothing between calls. Where something moves, its progress is worked out from the
 * elapsed microseconds passed in, so the caller must keep asking for redraws while an animation
 * runs. Shapes sit at fixed coordinates inside the small square each control reserves, except the
 * picture, scrim and focus ring, which follow the size or point given.
 */
#include "application/widgets/camera/talvo_camera_paint.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "application/core/common/app_fonts.h"
#include "application/widgets/kit/chrome_paint.h"

namespace vantrel {

void paintCameraFlashBolt(const Cairo::RefPtr<Cairo::Context>& cr, CameraFlashMode mode) {
  cr->set_source_rgb(1, 1, 1);
  cr->move_to(15, 2);
  cr->line_to(6, 15);
  cr->line_to(12, 15);
  cr->line_to(10, 24);
  cr->line_to(20, 10);
  cr->line_to(14, 10);
  cr->close_path();
  cr->fill();
  // The fill above consumed the bolt's path, so this stroke draws the slash alone, in the same
  // white.
  if (mode == CameraFlashMode::off) {
    cr->set_line_width(2);
    cr->move_to(4, 4);
    cr->line_to(22, 22);
    cr->stroke();
  } else if (mode == CameraFlashMode::autoFlash) {
    cr->select_font_face(kAppTextFont, Cairo::FONT_SLANT_NORMAL, Cairo::FONT_WEIGHT_BOLD);
    cr->set_font_size(10);
    cr->move_to(18, 25);
    cr->show_text("A");
  }
}

void paintCameraRecordingDot(const Cairo::RefPtr<Cairo::Context>& cr) {
  cr->set_source_rgb(0.9, 0.15, 0.15);
  cr->arc(4, 4, 4, 0, 2 * std::numbers::pi);
  cr->fill();
}

void paintCameraShutter(const Cairo::RefPtr<Cairo::Context>& cr, const CameraShutterLook& look) {
  const bool recording = look.recording;
  const double since = static_cast<double>(look.sinceRecordingChange);
  // The disc becomes the recording square (and back) over 180 ms.
  const double morph = std::clamp(since / 180000.0, 0.0, 1.0);
  // 0 is the disc and 1 the square. After a stop the morph runs backwards: 45 ms in, morph is 0.25
  // and square 0.75.
  const double square = recording ? morph : 1.0 - morph;
  // While recording the button breathes between 0.92 and 1.08 every 900 ms.
  double pulse = 1.0;
  if (recording) {
    // The phase runs 0 to 2 and is folded into a triangle, so one full breath takes 1800 ms. At
    // 1350 ms phase is 1.5, u is 0.5 and the pulse is 1.0; the cosine softens both turning points.
    const double phase = std::fmod(since / 900000.0, 2.0);
    const double u = phase < 1 ? phase : 2 - phase;
    pulse = 0.92 + 0.16 * (0.5 - 0.5 * std::cos(u * std::numbers::pi));
  }
  const double c = 43, busy = look.busy ? 0.6 : 1.0;
  // Moving the origin to the centre before scaling makes the pulse grow evenly around it. The
  // shadow reaches furthest, 38 + 1.5 = 39.5, and 39.5 x 1.08 = 42.66 still fits the 43 px
  // half-width.
  cr->translate(c, c);
  cr->scale(pulse, pulse);
  cr->set_source_rgba(0, 0, 0, 0.25);
  cr->arc(0, 1.5, 38, 0, 2 * std::numbers::pi);
  cr->fill();
  if (recording) cr->set_source_rgb(0.9, 0.15, 0.15);
  else cr->set_source_rgba(1, 1, 1, busy);
  cr->set_line_width(4);
  cr->arc(0, 0, 37, 0, 2 * std::numbers::pi);
  cr->stroke();
  // 64 px white disc ↔ 30 px red square with 8 px corners.
  const double side = 64 + (30 - 64) * square, radius = 32 + (8 - 32) * square;
  cr->set_source_rgba(1 + (0.9 - 1) * square, 1 + (0.15 - 1) * square, 1 + (0.15 - 1) * square, recording ? 1.0 : busy);
  // With a radius of half the side the rounded rectangle is a circle, so one path serves both
  // shapes. Halfway through, the side is 47 and the radius 20.
  roundedRectPath(cr, -side / 2, -side / 2, side, side, radius);
  cr->fill();
  if (recording && look.locked) {
    // The stop glyph.
    cr->set_source_rgb(1, 1, 1);
    roundedRectPath(cr, -7, -7, 14, 14, 2);
    cr->fill();
  }
}

void paintCameraLock(const Cairo::RefPtr<Cairo::Context>& cr, bool locked) {
  const double c = 22;
  if (locked) cr->set_source_rgba(1, 1, 1, 0.9);
  else cr->set_source_rgba(0, 0, 0, 0.4);
  cr->arc(c, c, 21, 0, 2 * std::numbers::pi);
  // The path is kept so that the rim strokes the same circle.
  cr->fill_preserve();
  cr->set_source_rgba(1, 1, 1, 0.8);
  cr->set_line_width(2);
  cr->stroke();
  // A padlock: the body and a shackle, open (lifted to one side) until locked.
  if (locked) cr->set_source_rgb(0, 0, 0);
  else cr->set_source_rgb(1, 1, 1);
  roundedRectPath(cr, c - 8, c - 2, 16, 12, 2);
  cr->fill();
  cr->set_line_width(2.5);
  if (locked) {
    // Cairo's y axis points down, so pi to 2 pi is the upper half. The arc ends on the right,
    // where the first leg continues it; the left leg needs its own move.
    cr->arc(c, c - 3, 5, std::numbers::pi, 2 * std::numbers::pi);
    cr->line_to(c + 5, c - 2);
    cr->move_to(c - 5, c - 3);
    cr->line_to(c - 5, c - 2);
  } else {
    // Shifted right and up, the shackle has just its left leg in the body and its right end hangs
    // free.
    cr->arc(c + 5, c - 5, 5, std::numbers::pi, 2 * std::numbers::pi);
    cr->move_to(c, c - 5);
    cr->line_to(c, c - 2);
  }
  cr->stroke();
}

bool paintCameraFocusRing(const Cairo::RefPtr<Cairo::Context>& cr, double x, double y, std::int64_t sinceShown) {
  // 280 ms in: the ring shrinks from 1.45 to 1 (ease-out cubic) while it brightens to full and
  // settles at 0.82.
  const double t = std::clamp(static_cast<double>(sinceShown) / 280000.0, 0.0, 1.0);
  // At 140 ms t is 0.5, eased is 0.875 and the scale about 1.056, so most of the shrinking happens
  // early.
  const double eased = 1 - std::pow(1 - t, 3);
  const double scale = 1.45 + (1.0 - 1.45) * eased;
  double opacity = 0;
  if (t < 0.35) {
    const double u = t / 0.35;
    opacity = 0.55 + 0.45 * (1 - (1 - u) * (1 - u));
  } else {
    const double u = (t - 0.35) / 0.65;
    opacity = 1.0 - 0.18 * (1 - (1 - u) * (1 - u));
  }
  const double r = 36 - 3;
  const double gold[3] = {0xD4 / 255.0, 0xA8 / 255.0, 0x2A / 255.0};
  cr->save();
  cr->translate(x, y);
  cr->scale(scale, scale);
  // The overlapping strokes are composed at full strength first and faded as one image; fading
  // each alone would let the lower ones show through.
  cr->push_group();
  cr->set_source_rgba(gold[0], gold[1], gold[2], 0.22);
  cr->set_line_width(5);
  cr->arc(0, 0, r + 1.5, 0, 2 * std::numbers::pi);
  cr->stroke();
  cr->set_source_rgba(1, 1, 1, 0.35);
  cr->set_line_width(2.25);
  cr->arc(0, 0, r, 0, 2 * std::numbers::pi);
  cr->stroke();
  cr->set_source_rgb(gold[0], gold[1], gold[2]);
  cr->set_line_width(1.5);
  cr->arc(0, 0, r, 0, 2 * std::numbers::pi);
  cr->stroke();
  cr->set_source_rgba(gold[0], gold[1], gold[2], 0.9);
  cr->arc(0, 0, 1.6, 0, 2 * std::numbers::pi);
  cr->fill();
  cr->pop_group_to_source();
  cr->paint_with_alpha(opacity);
  cr->restore();
  return t < 1;
}

void paintCameraPicture(const Cairo::RefPtr<Cairo::Context>& cr, const Cairo::RefPtr<Cairo::ImageSurface>& frame,
                        double w, double h) {
  cr->set_source_rgb(0, 0, 0);
  cr->paint();
  if (!frame) return;
  const double fw = frame->get_width(), fh = frame->get_height();
  // The larger ratio covers the area and crops the rest. A 640 x 480 frame in 400 x 800 scales by
  // 1.667 to about 1067 x 800, and the negative x offset of about -333 centres it.
  const double scale = std::max(w / fw, h / fh);
  cr->save();
  cr->translate((w - fw * scale) / 2, (h - fh * scale) / 2);
  cr->scale(scale, scale);
  cr->set_source(frame, 0, 0);
  cr->paint();
  cr->restore();
}

void paintCameraScrim(const Cairo::RefPtr<Cairo::Context>& cr, double w, double h) {
  // An area lower than 240 px is shaded over its whole height, so the gradient never starts above
  // the top edge.
  const double scrim = std::min(h, 240.0);
  auto gradient = Cairo::LinearGradient::create(0, h - scrim, 0, h);
  gradient->add_color_stop_rgba(0, 0, 0, 0, 0);
  gradient->add_color_stop_rgba(1, 0, 0, 0, 0.55);
  cr->set_source(gradient);
  cr->rectangle(0, h - scrim, w, scrim);
  cr->fill();
}

}  // namespace vantrel
