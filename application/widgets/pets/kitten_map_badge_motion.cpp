/*
 * Computes the opacities of the two pills from times passed in, with no timer of its own. The
 * pulse depends on the elapsed time alone, while the fade remembers the value and the moment of
 * its last turn.
 */
#include "application/widgets/pets/kitten_map_badge_motion.h"

#include <algorithm>
#include <cmath>

namespace vantrel {

namespace kitten_map_badge_motion {

// The standard ease-in-out cubic (control points 0.42, 0 and 0.58, 1): x(s) solved for s by
// bisection, then y(s).
double easeInOut(double x) {
  x = std::clamp(x, 0.0, 1.0);
  auto bez = [](double p1, double p2, double s) {
    const double u = 1 - s;
    return 3 * u * u * s * p1 + 3 * u * s * s * p2 + s * s * s;
  };
  double lo = 0, hi = 1;
  // x(s) only rises, so halving works; 40 rounds narrow s to about 1e-12.
  for (int i = 0; i < 40; ++i) {
    const double mid = (lo + hi) / 2;
    if (bez(0.42, 0.58, mid) < x) lo = mid;
    else hi = mid;
  }
  return bez(0, 1, (lo + hi) / 2);
}

}  // namespace kitten_map_badge_motion

double kittenWaitingBadgeOpacity(std::chrono::steady_clock::duration since) {
  const double half = std::chrono::duration<double, std::milli>(kKittenWaitingPulseHalf).count();
  const double ms = std::max(0.0, std::chrono::duration<double, std::milli>(since).count());
  // At 3000 ms the cycle is 600 / 1200 = 0.5, which eases to 0.5 and gives 0.86.
  const double cycle = std::fmod(ms, 2 * half) / half;  // 0 … 2
  const double t = cycle <= 1 ? cycle : 2 - cycle;     // 0 -> 1 -> 0
  return 1.0 - 0.28 * kitten_map_badge_motion::easeInOut(t);
}

void KittenBadgeFade::setShown(bool shown, KittenMotionTime now) {
  if (shown == shown_) return;
  // Read before shown_ and start_ change, since valueAt depends on both: turned at 90 of 180 ms,
  // the fade restarts from 0.5.
  from_ = valueAt(now);
  shown_ = shown;
  start_ = now;
}

double KittenBadgeFade::valueAt(KittenMotionTime now) const {
  const double target = shown_ ? 1 : 0;
  if (duration_.count() <= 0) return target;
  const double k = std::clamp(std::chrono::duration<double, std::milli>(now - start_).count() / duration_.count(), 0.0, 1.0);
  return from_ + (target - from_) * k;
}

bool KittenBadgeFade::settledAt(KittenMotionTime now) const { return valueAt(now) == (shown_ ? 1.0 : 0.0); }

}  // namespace vantrel
