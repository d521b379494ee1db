/*
 * Turns raw input into bounded motion: recent steps give a release velocity, which a glide then
 * uses up under exponential decay until it is slower than kStopVelocity.
 */
#include "application/widgets/list/scroll_physics.h"

#include <algorithm>
#include <cmath>

namespace vantrel {

double ScrollPhysics::clampStep(double delta) { return std::clamp(delta, -kMaxStep, kMaxStep); }

double ScrollPhysics::clampVelocity(double velocity) {
  if (!std::isfinite(velocity)) return 0;
  return std::clamp(velocity, -kMaxVelocity, kMaxVelocity);
}

double ScrollPhysics::wheelUnit(double extent) { return std::pow(std::max(extent, 1.0), 2.0 / 3.0); }

void FlingTracker::add(double delta, std::int64_t timeUs) {
  steps_.push_back({delta, timeUs});
  while (!steps_.empty() && steps_.front().timeUs < timeUs - ScrollPhysics::kWindowUs) steps_.pop_front();
}

// Filters the steps again because add() trims only when input arrives: fingers resting longer than
// kWindowUs before the release leave 0. Steps of 5 px at 0, 10 and 20 ms give 10 px over 0.02 s,
// so 500 px/s.
double FlingTracker::velocity(std::int64_t nowUs) const {
  double sum = 0;
  std::int64_t first = 0;
  std::int64_t last = 0;
  int count = 0;
  for (const auto& s : steps_) {
    if (s.timeUs < nowUs - ScrollPhysics::kWindowUs) continue;
    if (count == 0) {
      first = s.timeUs;
    } else {
      // The first step's distance was covered before its own timestamp.
      sum += s.delta;
    }
    last = s.timeUs;
    ++count;
  }
  if (count < 2 || last <= first) return 0;
  return ScrollPhysics::clampVelocity(sum / (static_cast<double>(last - first) / 1e6));
}

double Fling::advance(double seconds) {
  if (seconds <= 0 || done()) return 0;
  const double decay = std::exp(-ScrollPhysics::kFriction * seconds);
  // The exact integral of the decaying speed, so the distance does not depend on how frames divide
  // the time: 1000 px/s over 0.25 s covers about 158 px.
  const double distance = velocity_ * (1 - decay) / ScrollPhysics::kFriction;
  velocity_ *= decay;
  return distance;
}

bool Fling::done() const { return std::abs(velocity_) < ScrollPhysics::kStopVelocity; }

}  // namespace vantrel
