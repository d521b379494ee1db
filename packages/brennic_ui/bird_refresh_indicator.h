#pragma once
// The pull-to-refresh gesture of the bird indicator, as pure state: feed it the scroll events of
// the wrapped list and it tells what the overlay shows and when to reload.
#include <functional>

namespace brennic_ui {

struct BirdRefreshVisual {
  double pull = 0;
  bool refreshing = false;
  bool operator==(const BirdRefreshVisual&) const = default;
};

class BirdRefreshGesture {
 public:
  static constexpr double kTrigger = 72, kHold = 48, kMaxPull = 100.8, kOverscrollDamping = 0.55,
                          kDragDamping = 0.85, kShowThreshold = 6, kTopGap = 6, kBirdSize = 44;

  // The overscroll past the top (negative) while the list sits at its start.
  void overscroll(double overscroll, double extentBefore);
  // A scroll update with its delta (negative: pulling down) at the given extent before the viewport.
  void scrollUpdate(double delta, double position, double extentBefore);
  // Release; returns true when a reload should start.
  bool scrollEnd();
  void refreshDone() { visual_ = {0, false}; }
  void beginRefresh() { visual_ = {kHold, true}; }
  const BirdRefreshVisual& visual() const { return visual_; }

  // The overlay for a visual: visible, opacity, scale and the bird's top (below the safe top).
  struct Overlay {
    bool visible;
    double opacity, scale, top;
  };
  static Overlay overlayFor(const BirdRefreshVisual& v, double safeTop);

 private:
  void step(double s);
  BirdRefreshVisual visual_;
};

}  // namespace brennic_ui
