#pragma once
// The gallery's arithmetic: zoom about a point that never opens a gap at the picture's edges,
// the double tap to 2.5, the drag that closes, the width pictures decode at, and the reaction
// cluster under the shown item. Pure: the screens feed it sizes and deltas.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "application/models/chat/reaction.h"

namespace vantrel {

inline constexpr double kGalleryMinZoom = 1.0;
inline constexpr double kGalleryMaxZoom = 4.0;
inline constexpr double kGalleryDoubleTapZoom = 2.5;
inline constexpr double kGalleryZoomedAbove = 1.01;
inline constexpr int kGalleryZoomAnimationMs = 250;

// A picture's placement inside its fitted rectangle: shown point = scale * point + (tx, ty), in
// the rectangle's own coordinates.
struct GalleryZoom {
  double scale = 1, tx = 0, ty = 0;
  bool zoomed() const { return scale > kGalleryZoomedAbove; }
  bool operator==(const GalleryZoom&) const = default;
};

// Scale and translation kept so that the picture covers the whole rectangle (rw x rh): never
// below 1 in scale, and translations within rw * (1 - scale) .. 0. An empty rectangle leaves it.
GalleryZoom clampGalleryZoom(GalleryZoom z, double rw, double rh);
// `z` scaled by `factor` about the focal point (fx, fy) of the rectangle, the scale limited to
// 1..4, then clamped.
GalleryZoom focalGalleryZoom(GalleryZoom z, double fx, double fy, double factor, double rw, double rh);
// A double tap at (x, y) of the rectangle: back to 1 when zoomed, else 2.5 about the tap (the
// point clamped into the rectangle). None for an empty rectangle.
std::optional<GalleryZoom> galleryDoubleTapTarget(GalleryZoom z, double x, double y, double rw, double rh);
// The wheel's factor for a vertical delta in logical pixels: e^(-dy / 900) in the expanded
// layout (the gallery's own zoom), e^(-dy / 480) in the compact one (the view's).
double galleryWheelZoomFactor(double dy, bool expanded);
// From `a` to `b` at t (0..1) along the ease-out cubic.
GalleryZoom interpolateGalleryZoom(const GalleryZoom& a, const GalleryZoom& b, double t);
double easeOutCubic(double t);

// Drag to close: a vertical drag moves the pages only after 80 px, and a release at 0.17 of the
// screen height or more closes. Drags are ignored while zoomed or pinching.
struct GalleryDismissDrag {
  static constexpr double kThreshold = 80;
  static constexpr double kCloseShare = 0.17;
  double offset = 0;   // how far the pages are moved
  double pending = 0;  // the distance dragged before the threshold
  bool dragging = false;

  // True when the pages moved (a redraw).
  bool drag(double dy, bool blocked);
  // True when the gallery closes; otherwise the pages are back at 0 (or keep their offset when
  // the drag ended while blocked).
  bool end(double screenHeight, bool blocked);
  void reset() { *this = {}; }
};
// The opacity of the pages and the background for an offset: 1 - |offset| / height * 0.65, kept
// within 0.35..1.
double galleryDismissFade(double offset, double screenHeight);

// The width a gallery picture decodes at: about 1.5 x the page's device pixels, 480..2048; 720
// once it fell back to its thumbnail.
int galleryDecodeWidth(double devicePixelRatio, double pageWidth, bool fullImage);

// The nine reactions the gallery shows, in this order; others count for nothing there.
const std::vector<std::string>& galleryReactionPalette();
struct GalleryReactionEntry {
  std::string emoji;
  int count = 0;
  bool operator==(const GalleryReactionEntry&) const = default;
};
// Counts per palette emoji, in palette order (never the order they arrived); empty without any.
std::vector<GalleryReactionEntry> galleryReactionSummary(const std::vector<Reaction>& reactions);
// Who reacted with `emoji`, in list order, each through `nameOf` (user id to display name).
std::vector<std::string> galleryReactorNames(const std::vector<Reaction>& reactions, const std::string& emoji,
                                             const std::function<std::string(const std::string&)>& nameOf);
// A reactor's name: "You" / "Te" for me, else the contact's nickname when set, else the user's
// display name, else "…".
std::string galleryReactorName(const std::string& userId, const std::string& me, bool hungarian,
                               const std::optional<std::string>& nickname,
                               const std::optional<std::string>& displayName);

// The top bar's middle: "3 / 7", the time and the sender's name, whichever are known, joined
// with " · ".
std::string galleryMiddleLabel(std::size_t index, std::size_t count, const std::optional<std::string>& time,
                               const std::optional<std::string>& sender);

}  // namespace vantrel
