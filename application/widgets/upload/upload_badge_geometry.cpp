/*
 * Computes the badge's and panel's rectangles, and the opacities and radii between them, from
 * plain numbers without keeping state. uploadBadgeBand() comes first, because the collapsed box,
 * the height cap and the panel box are all placed inside its result. The two finished boxes are
 * then blended by uploadBadgeMorphBox() at the value that uploadBadgeMorphCurve() yields.
 */
#include "application/widgets/upload/upload_badge_geometry.h"

#include <algorithm>

#include "application/core/chat/bubbles/bubble_effect.h"

namespace vantrel {

namespace {
constexpr double kEdge = 12;
double lerp(double a, double b, double t) { return a + (b - a) * t; }
}  // namespace

// A negative inset counts as 0, and bottom is never above top. Inset 56 in a host 700 high gives
// 68 to 688; in a host 20 high both ends are 68 and the band is empty.
UploadBadgeBand uploadBadgeBand(double topInset, double hostHeight) {
  const double top = std::max(topInset, 0.0) + kEdge;
  return {top, std::max(top, hostHeight - kEdge)};
}

UploadBadgeRect uploadBadgeCollapsedBox(const UploadBadgeBand& band, double hostWidth, double dragX, double dragY) {
  const double y = (band.top + band.bottom - kUploadBadgeBox) / 2 + dragY;
  // The inner max keeps the clamp bounds in order when the band is shorter than the badge, which
  // then sits at the band's top.
  return {hostWidth - kEdge - kUploadBadgeBox + dragX,
          std::clamp(y, band.top, std::max(band.top, band.bottom - kUploadBadgeBox)), kUploadBadgeBox,
          kUploadBadgeBox};
}

double uploadPanelWantedHeight(std::size_t jobs) {
  // Without this case the gap term would be negative and the result 80. Three jobs give 72 + 234 +
  // 16 + 16 = 338.
  if (jobs == 0) return 72;
  const double n = static_cast<double>(jobs);
  return 72 + n * 78 + (n - 1) * 8 + 16;
}

double uploadPanelHeightCap(const UploadBadgeBand& band, const UploadPanelHost& host) {
  const double free = std::max(0.0, band.free());
  const bool small = host.keyboardInset > 50 || host.height < 0.58 * host.screenHeight;
  // With 620 free, 78% is 483.6, so 420 wins; with 400 free the cap is 312. The outer min keeps
  // the small-host 232 inside a shorter band.
  return std::min(small ? 232.0 : std::min(420.0, 0.78 * free), free);
}

UploadBadgeRect uploadPanelBox(const UploadBadgeBand& band, const UploadPanelHost& host, std::size_t jobs) {
  const double free = std::max(0.0, band.free());
  const double width = std::min(std::max(host.width - 24, 0.0), std::max(host.screenWidth - 32, 0.0));
  const double cap = uploadPanelHeightCap(band, host);
  double height = std::min(uploadPanelWantedHeight(jobs), cap);
  // The floor of 120 applies only where both band and cap have room for it; otherwise it would
  // push the panel past its cap.
  if (free >= 120 && cap >= 120) height = std::max(height, 120.0);
  height = std::min(height, free);
  const double top = std::clamp(band.top + (free - height) / 2, band.top, std::max(band.top, band.bottom - height));
  return {(host.width - width) / 2, top, width, height};
}

UploadBadgeRect uploadBadgeMorphBox(const UploadBadgeRect& badge, const UploadBadgeRect& panel, double t) {
  return {lerp(badge.x, panel.x, t), lerp(badge.y, panel.y, t), lerp(badge.width, panel.width, t),
          lerp(badge.height, panel.height, t)};
}

// 41 is half of kUploadBadgeBox, so the collapsed box is a full circle.
double uploadBadgeMorphRadius(double t) { return lerp(41, 28, t); }
double uploadBadgeShellRadius(double t) { return lerp(35, 28, t); }
// Gone at t = 0.7, while the panel starts to appear at 0.55, so the two cross-fade: at 0.6 the
// shell is at about 0.14 and the panel at 0.11.
double uploadBadgeShellOpacity(double t) { return std::clamp(1 - t / 0.7, 0.0, 1.0); }
double uploadPanelOpacity(double t) { return std::clamp((t - 0.55) / 0.45, 0.0, 1.0); }
bool uploadPanelBuilt(double t) { return t > 0.55; }
double uploadBadgeScrimAlpha(double t) { return 0.28 * std::clamp(t, 0.0, 1.0); }

double uploadBadgeMorphCurve(double linear, bool opening) {
  return opening ? kEaseInOutCubic(linear) : kEaseOutCubic(linear);
}

}  // namespace vantrel
