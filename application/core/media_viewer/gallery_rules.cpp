/*
 * Does the gallery's arithmetic and labels without touching widgets: zoom and pan, drag to
 * dismiss, decode size, reactions and the caption. Zoom changes by focal point and double tap end
 * in clampGalleryZoom, which keeps the picture covering its area. GalleryDismissDrag is the
 * stateful part: drag() gathers movement and end() decides at release whether to close.
 */
#include "application/core/media_viewer/gallery_rules.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "application/core/media_viewer/gallery_media_item.h"

namespace vantrel {

GalleryZoom clampGalleryZoom(GalleryZoom z, double rw, double rh) {
  // Without a laid-out size there are no limits to apply, so the zoom passes unchanged.
  if (rw <= 0 || rh <= 0) return z;
  z.scale = std::clamp(z.scale, kGalleryMinZoom, kGalleryMaxZoom);
  // At scale 2 and width 400, tx may run from -400 to 0; at scale 1 it must be 0. The inner min
  // keeps the lower bound from rising above 0, as std::clamp requires.
  z.tx = std::clamp(z.tx, std::min(rw * (1 - z.scale), 0.0), 0.0);
  z.ty = std::clamp(z.ty, std::min(rh * (1 - z.scale), 0.0), 0.0);
  return z;
}

GalleryZoom focalGalleryZoom(GalleryZoom z, double fx, double fy, double factor, double rw, double rh) {
  const double s = z.scale > 0 ? z.scale : 1;
  const double target = std::clamp(factor * s, kGalleryMinZoom, kGalleryMaxZoom);
  // Taken from the limited target, so once the scale is at its limit k is 1 and the picture does
  // not slide. With scale 1, k = 2, fx = 100 and tx = 0, the new tx is -100.
  const double k = target / s;
  // The focal point stays where it is: t' = t + (f - t)(1 - k).
  GalleryZoom out{target, z.tx + (fx - z.tx) * (1 - k), z.ty + (fy - z.ty) * (1 - k)};
  return clampGalleryZoom(out, rw, rh);
}

std::optional<GalleryZoom> galleryDoubleTapTarget(GalleryZoom z, double x, double y, double rw, double rh) {
  if (rw <= 0 || rh <= 0) return std::nullopt;
  // A second double tap goes back to the default zoom.
  if (z.zoomed()) return GalleryZoom{};
  const double fx = std::clamp(x, 0.0, rw), fy = std::clamp(y, 0.0, rh);
  // Dividing by the current scale cancels the multiplication in focalGalleryZoom, which makes the
  // double-tap zoom an absolute target.
  return focalGalleryZoom(z, fx, fy, kGalleryDoubleTapZoom / (z.scale > 0 ? z.scale : 1), rw, rh);
}

// The exponential makes opposite wheel steps cancel: the factors for 120 and -120 multiply to 1. A
// negative dy enlarges.
double galleryWheelZoomFactor(double dy, bool expanded) { return std::exp(-dy / (expanded ? 900.0 : 480.0)); }

double easeOutCubic(double t) {
  t = std::clamp(t, 0.0, 1.0);
  const double u = 1 - t;
  return 1 - u * u * u;
}

GalleryZoom interpolateGalleryZoom(const GalleryZoom& a, const GalleryZoom& b, double t) {
  const double e = easeOutCubic(t);
  return {a.scale + (b.scale - a.scale) * e, a.tx + (b.tx - a.tx) * e, a.ty + (b.ty - a.ty) * e};
}

bool GalleryDismissDrag::drag(double dy, bool blocked) {
  if (blocked) return false;
  if (dragging) {
    offset += dy;
    return true;
  }
  pending += dy;
  if (std::abs(pending) < kThreshold) return false;
  dragging = true;
  // Takes the threshold off so that the page starts moving from rest: one pixel past it gives an
  // offset of 1 or -1, by direction.
  offset = pending - kThreshold * (pending < 0 ? -1 : 1);
  return true;
}

bool GalleryDismissDrag::end(double screenHeight, bool blocked) {
  if (blocked) {
    dragging = false;
    pending = 0;
    return false;
  }
  if (!dragging) {
    pending = 0;
    return false;
  }
  dragging = false;
  pending = 0;
  // On closing, the offset stays where the drag left it; a shorter drag resets it to 0.
  if (std::abs(offset) >= kCloseShare * screenHeight) return true;
  offset = 0;
  return false;
}

double galleryDismissFade(double offset, double screenHeight) {
  if (screenHeight <= 0) return 1;
  // Half a screen of drag gives 1 - 0.5 × 0.65 = 0.675; a whole screen or more gives 0.35.
  return std::clamp(1 - std::abs(offset) / screenHeight * 0.65, 0.35, 1.0);
}

int galleryDecodeWidth(double devicePixelRatio, double pageWidth, bool fullImage) {
  if (!fullImage) return 720;
  // Ratio 2 and width 400 give 1200. Negative inputs count as 0 and end at the lower limit of 480.
  const double w = std::round(std::max(devicePixelRatio, 0.0) * std::max(pageWidth, 0.0) * 1.5);
  return static_cast<int>(std::clamp(w, 480.0, 2048.0));
}

const std::vector<std::string>& galleryReactionPalette() {
  static const std::vector<std::string> palette = {
      "\u2764\uFE0F", "\U0001F44D\U0001F3FB", "\U0001F973", "\U0001F923", "\U0001F914",
      "\U0001F644",   "\U0001F928",           "\U0001F62C", "\U0001F633"};
  return palette;
}

std::vector<GalleryReactionEntry> galleryReactionSummary(const std::vector<Reaction>& reactions) {
  std::map<std::string, int> counts;
  for (const auto& r : reactions) ++counts[r.emoji];
  std::vector<GalleryReactionEntry> out;
  // Walking the palette fixes the order of the result and leaves out emoji that are not in it.
  for (const auto& emoji : galleryReactionPalette())
    if (auto it = counts.find(emoji); it != counts.end()) out.push_back({emoji, it->second});
  return out;
}

std::vector<std::string> galleryReactorNames(const std::vector<Reaction>& reactions, const std::string& emoji,
                                             const std::function<std::string(const std::string&)>& nameOf) {
  std::vector<std::string> out;
  for (const auto& r : reactions)
    if (r.emoji == emoji) out.push_back(nameOf(r.userId));
  return out;
}

std::string galleryReactorName(const std::string& userId, const std::string& me, bool hungarian,
                               const std::optional<std::string>& nickname,
                               const std::optional<std::string>& displayName) {
  if (!me.empty() && userId == me) return hungarian ? "Te" : "You";
  if (nickname && !nickname->empty()) return *nickname;
  if (displayName) return *displayName;
  return "\u2026";
}

std::string galleryMiddleLabel(std::size_t index, std::size_t count, const std::optional<std::string>& time,
                               const std::optional<std::string>& sender) {
  std::string out = galleryPositionLabel(index, count);
  // Missing or empty parts add no separator: with no position label and the time "12:30", the
  // result is just "12:30".
  for (const auto* part : {&time, &sender})
    if (*part && !(*part)->empty()) out += (out.empty() ? "" : " \u00B7 ") + **part;
  return out;
}

}  // namespace vantrel
