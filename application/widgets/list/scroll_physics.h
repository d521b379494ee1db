#pragma once
// The list's scroll physics, without any widget: how far one input step may move the list, the
// velocity a touchpad or touch gesture leaves behind, and the glide that follows it. Clamped at
// both ends: there is no overscroll bounce.
#include <cstdint>
#include <deque>

namespace vantrel {

struct ScrollPhysics {
  static constexpr double kMaxStep = 240;        // px per input step (a wheel notch, a drag step)
  static constexpr double kMaxVelocity = 3500;   // px/s a fling starts with at most
  static constexpr double kFriction = 4;         // 1/s: v(t) = v0 · e^(−kFriction·t)
  static constexpr double kStopVelocity = 20;    // px/s under which a glide ends
  static constexpr std::int64_t kWindowUs = 150'000;  // the steps a release's velocity is read from

  static double clampStep(double delta);
  static double clampVelocity(double velocity);
  // The distance one wheel notch or one unit of smooth-scroll delta moves a viewport of `extent`
  // (the rule GTK's own scrolled windows use).
  static double wheelUnit(double extent);
};

// Recent input steps, so a release can start a glide at the speed the fingers had.
class FlingTracker {
 public:
  void add(double delta, std::int64_t timeUs);
  // px/s over the steps of the last kWindowUs before `nowUs`, clamped; 0 with fewer than two.
  double velocity(std::int64_t nowUs) const;
  void reset() { steps_.clear(); }

 private:
  struct Step {
    double delta;
    std::int64_t timeUs;
  };
  std::deque<Step> steps_;
};

// A glide decaying from an initial velocity.
class Fling {
 public:
  explicit Fling(double velocity) : velocity_(ScrollPhysics::clampVelocity(velocity)) {}
  // Advances by `seconds` and returns the distance covered meanwhile.
  double advance(double seconds);
  bool done() const;
  double velocity() const { return velocity_; }

 private:
  double velocity_;
};

}  // namespace vantrel
