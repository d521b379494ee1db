/*
 * Keeps a pull distance in 0..kMaxPull that scroll events grow. Release either turns it into a
 * refresh or drops it to 0, and events are ignored from then until refreshDone.
 */
#include "packages/brennic_ui/bird_refresh_indicator.h"

#include <algorithm>

namespace brennic_ui {

// Pulling down comes in negative, hence the minus: an overscroll of -20, damped to -11, adds 11.
void BirdRefreshGesture::step(double s) { visual_.pull = std::clamp(visual_.pull - s, 0.0, kMaxPull); }

void BirdRefreshGesture::overscroll(double overscroll, double extentBefore) {
  if (visual_.refreshing) return;
  if (std::max(0.0, extentBefore) > 0 || overscroll >= 0) return;
  step(overscroll * kOverscrollDamping);
}

void BirdRefreshGesture::scrollUpdate(double delta, double position, double extentBefore) {
  if (visual_.refreshing) return;
  if (position > 0 || delta >= 0) {
    if (extentBefore > 2 && visual_.pull > 0) visual_.pull = 0;
    return;
  }
  step(delta * kDragDamping);
}

bool BirdRefreshGesture::scrollEnd() {
  if (visual_.refreshing) return false;
  if (visual_.pull >= kTrigger) {
    beginRefresh();
    return true;
  }
  if (visual_.pull > 0) visual_.pull = 0;
  return false;
}

BirdRefreshGesture::Overlay BirdRefreshGesture::overlayFor(const BirdRefreshVisual& v, double safeTop) {
  if (!v.refreshing && v.pull <= kShowThreshold) return {false, 0, 0, 0};
  // Half way, at pull 36, opacity is 0.675, scale 0.85 and top safeTop + 20.4.
  double progress = std::clamp(v.pull / kTrigger, 0.0, 1.0);
  double opacity = v.refreshing ? 1 : 0.35 + 0.65 * progress;
  double scale = v.refreshing ? 1 : 0.7 + 0.3 * progress;
  double top = safeTop + kTopGap + (v.refreshing ? 16.8 : v.pull * 0.4);
  return {true, opacity, scale, top};
}

}  // namespace brennic_ui
