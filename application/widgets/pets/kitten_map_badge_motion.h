#pragma once
// The pet map's two pills move on their own: "Waiting for GPS" breathes between 0.72 and full
// opacity (ease in and out, 1200 ms each way) for as long as it shows, and "Updating frequently"
// fades in and out over 180 ms. The app's style sheet has no CSS transitions, so the screen
// drives these from its frame clock; both take the time from the app clock (a test's fake one).
#include <chrono>

namespace vantrel {

using KittenMotionTime = std::chrono::steady_clock::time_point;

inline constexpr std::chrono::milliseconds kKittenWaitingPulseHalf{1200};
inline constexpr std::chrono::milliseconds kKittenFrequentFade{180};

// The waiting pill's opacity `since` after it appeared: 1.0 at first, 0.72 at 1200 ms, back to
// 1.0 at 2400 ms, and so on.
double kittenWaitingBadgeOpacity(std::chrono::steady_clock::duration since);

// A fade between hidden (0) and shown (1) over a fixed time, linear; a turn mid-way starts from
// where the fade stands.
class KittenBadgeFade {
 public:
  explicit KittenBadgeFade(std::chrono::milliseconds duration) : duration_(duration) {}
  void setShown(bool shown, KittenMotionTime now);
  double valueAt(KittenMotionTime now) const;
  bool shown() const { return shown_; }
  bool settledAt(KittenMotionTime now) const;

 private:
  std::chrono::milliseconds duration_;
  bool shown_ = false;
  double from_ = 0;
  KittenMotionTime start_{};
};

}  // namespace vantrel
