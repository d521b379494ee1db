// The floating window's painting: its shadow, the video with the controls' scrim and the corner
// grip, and the expanded bar's seek track.
#include "application/widgets/media_viewer/pip_video_overlay.h"

#include <algorithm>
#include <cmath>

#include "application/widgets/media_viewer/video_surface.h"

namespace vantrel {

namespace {

// Appends a closed path without filling it. The radius is capped at half the shorter side, so the
// 6 px seek track, asking for 4, gets 3.
void roundedRect(const Cairo::RefPtr<Cairo::Context>& cr, double x, double y, double w, double h, double r) {
  r = std::min({r, w / 2, h / 2});
  // Without a new sub-path, cairo would draw a line from the current point to the first arc.
  cr->begin_new_sub_path();
  cr->arc(x + w - r, y + r, r, -M_PI / 2, 0);
  cr->arc(x + w - r, y + h - r, r, 0, M_PI / 2);
  cr->arc(x + r, y + h - r, r, M_PI / 2, M_PI);
  cr->arc(x + r, y + r, r, M_PI, 3 * M_PI / 2);
  cr->close_path();
}

}  // namespace

bool PipVideoOverlay::drawShadow(const Cairo::RefPtr<Cairo::Context>& cr) {
  const double w = p_->shadow.get_allocated_width(), h = p_->shadow.get_allocated_height();
  const double r = cornerRadius();
  // A soft shadow: rings of falling strength around the window (0x66000000 at its edge).
  for (int i = 0; i < static_cast<int>(kShadow); i += 2) {
    // Each ring is a filled shape, not an outline, so darkness adds up towards the window. The
    // radius shrinks with the inset, which keeps the corners concentric.
    roundedRect(cr, i, i, w - 2 * i, h - 2 * i, r + kShadow - i);
    cr->set_source_rgba(0, 0, 0, 0.4 * 0.12 * (i + 2) / kShadow);
    cr->fill();
  }
  return true;
}

bool PipVideoOverlay::drawVideo(const Cairo::RefPtr<Cairo::Context>& cr) {
  const double w = p_->video.get_allocated_width(), h = p_->video.get_allocated_height();
  const double r = cornerRadius();
  roundedRect(cr, 0, 0, w, h, r);
  // The clip stays for the rest of the draw, so the scrim and grip are cut to the rounded corners
  // too.
  cr->clip();
  cr->set_source_rgb(0, 0, 0);
  cr->paint();
  // The pointer is compared with the session's controller before use, as the session owns it; on a
  // mismatch the window stays black.
  if (!controller_ || !session() || session()->controller != controller_) return true;
  paintVideoFrame(cr, controller_->frame(), w, h, expandedShown() ? VideoFit::contain : VideoFit::cover);
  if (expandedShown() || controlsOpacity_ <= 0) return true;
  // The controls' scrim and the corner grip, fading with the buttons.
  cr->set_source_rgba(0, 0, 0, 0.35 * controlsOpacity_);
  cr->paint();
  // 2.5 is half the line width, so the stroke's outer edge meets the window's edge: with r = 14, v
  // is 11.5 and w - 14 + 11.5 + 2.5 = w.
  const double v = std::clamp(r - 2.5, 0.0, r);
  const double cx = w - r, cy = h - r;
  cr->set_line_width(5);
  cr->set_line_cap(Cairo::LINE_CAP_ROUND);
  cr->set_line_join(Cairo::LINE_JOIN_ROUND);
  cr->set_source_rgba(1, 1, 1, 0.95 * controlsOpacity_);
  cr->move_to(cx + v, cy - 6);
  cr->line_to(cx + v, cy);
  if (v > 0) cr->arc(cx, cy, v, 0, M_PI / 2);
  cr->line_to(cx - 6, cy + v);
  cr->stroke();
  return true;
}

bool PipVideoOverlay::drawTrack(const Cairo::RefPtr<Cairo::Context>& cr) {
  const double w = p_->xTrack.get_allocated_width(), h = p_->xTrack.get_allocated_height();
  double fraction = 0;
  if (controller_) {
    const std::int64_t d = controller_->durationMs();
    // A duration of zero leaves the track empty and avoids the division; 15000 of 60000 ms fills a
    // quarter.
    if (d > 0) fraction = std::clamp(static_cast<double>(controller_->positionMs()) / d, 0.0, 1.0);
  }
  const double y = (h - 6) / 2;
  roundedRect(cr, 0, y, w, 6, 4);
  cr->set_source_rgba(1, 1, 1, 0x47 / 255.0);
  cr->fill();
  if (fraction > 0) {
    roundedRect(cr, 0, y, w * fraction, 6, 4);
    cr->set_source_rgb(1, 1, 1);
    cr->fill();
  }
  return true;
}

}  // namespace vantrel
