#pragma once
// The screen-capture protection switch ("screen_security_enabled", on by default), the one-shot
// allowance that suspends it for 43 seconds so the user can take one screenshot, and whether
// protection is in force now. Nothing on this platform can block a capture, so the switch only
// tells the user what they chose; the home shows a badge while it is not in force.
#include <chrono>
#include <optional>

#include "platform/async/task.h"
#include "platform/async/timer.h"
#include "platform/state/providers.h"

namespace vantrel {

inline constexpr const char* kScreenSecurityPrefKey = "screen_security_enabled";
inline constexpr std::chrono::seconds kOneScreenshotAllowance{43};

class ScreenSecurityNotifier : public platform::state::Notifier<bool> {
 public:
  bool build() override;
  void hydrate(bool value) { setState(value); }
  // Sets the switch and stores it; done once the store has it on disk. Switching off ends a
  // running allowance at once.
  platform::Task<void> setEnabled(bool on);
  // Suspends protection for 43 seconds; done when the allowance has ended, or at once while
  // protection is off or an allowance already runs.
  platform::Task<void> allowOneScreenshot();
};

// When the running allowance ends (none: no allowance).
class ScreenSecurityOneShotNotifier
    : public platform::state::Notifier<std::optional<std::chrono::system_clock::time_point>> {
 public:
  std::optional<std::chrono::system_clock::time_point> build() override { return std::nullopt; }
  void set(std::optional<std::chrono::system_clock::time_point> endsAt) { setState(endsAt); }
};

// Counts seconds while an allowance runs (its timer exists only then); what watches it is
// recomputed once a second. Clears the end time when it has passed.
class ScreenSecurityOneShotTickNotifier : public platform::state::Notifier<int> {
 public:
  int build() override;

 private:
  void rearm(const std::optional<std::chrono::system_clock::time_point>& endsAt);
  platform::Timer timer_;
};

// Switched on by the user.
extern const platform::state::NotifierProvider<ScreenSecurityNotifier> screenSecurityProvider;
extern const platform::state::NotifierProvider<ScreenSecurityOneShotNotifier> screenSecurityOneShotEndsAtProvider;
extern const platform::state::NotifierProvider<ScreenSecurityOneShotTickNotifier> screenSecurityOneShotTickProvider;
// An allowance runs: an end time is set and now is before it.
extern const platform::state::Provider<bool> screenSecurityOneShotProvider;
// Whole seconds left (42 right after the start, 1 last); none without an allowance or below 1.
extern const platform::state::Provider<std::optional<int>> screenSecurityOneShotSecondsRemainingProvider;
// In force: switched on and no allowance running.
extern const platform::state::Provider<bool> screenSecurityEffectiveProvider;

}  // namespace vantrel
