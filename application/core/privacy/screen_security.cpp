/*
 * Keeps the protection switch and the timed allowance that suspends it. The allowance's end time
 * is the state they share: allowOneScreenshot sets it and waits, while the tick notifier listens
 * to it and runs a one-second timer. Each tick makes the providers that compare the end time with
 * the clock recompute. The wait, the timer or a switch-off may clear the end time, whichever comes
 * first.
 */
#include "application/core/privacy/screen_security.h"

#include <exception>

#include "application/core/privacy/privacy_feature.h"
#include "platform/async/clock.h"
#include "platform/async/delay.h"
#include "platform/async/errors.h"
#include "platform/async/guarded.h"
#include "platform/prefs/preferences.h"

namespace vantrel {

namespace {

using TimePoint = std::chrono::system_clock::time_point;

TimePoint now() { return platform::clock().wallNow(); }

}  // namespace

bool ScreenSecurityNotifier::build() { return preloadedScreenSecurityEnabled(); }

platform::Task<void> ScreenSecurityNotifier::setEnabled(bool on) {
  // Ends a running allowance without restoring anything: the protection is going off.
  if (!on) platform::state::notifierOf(ref().container(), screenSecurityOneShotEndsAtProvider).set(std::nullopt);
  // Watchers see the new value before it is on disk, and nothing here rolls it back if the flush
  // fails.
  setState(on);
  auto& prefs = platform::prefs::Preferences::instance();
  prefs.setBool(kScreenSecurityPrefKey, on);
  auto flushed = prefs.flush();
  co_await platform::guarded(*this, std::move(flushed));
}

platform::Task<void> ScreenSecurityNotifier::allowOneScreenshot() {
  auto& container = ref().container();
  // A second request does not extend the first: asked again after 10 s, the allowance still ends
  // at 43 s, not 53 s.
  if (!state() || container.read(screenSecurityOneShotProvider)) co_return;
  auto& endsAt = platform::state::notifierOf(container, screenSecurityOneShotEndsAtProvider);
  const TimePoint end = now() + kOneScreenshotAllowance;
  endsAt.set(end);
  // The end step runs whether the wait finished or failed.
  std::exception_ptr failure;
  try {
    co_await platform::guarded(*this, platform::delay(kOneScreenshotAllowance));
  } catch (const platform::OwnerGone&) {
    // Leaves before the clean-up below, which uses references into the container that cannot be
    // relied on once the owner is gone.
    throw;
  } catch (...) {
    failure = std::current_exception();
  }
  // Only this allowance's end time is cleared (a switch-off and a new grant may have come since).
  if (container.read(screenSecurityOneShotEndsAtProvider) == std::optional<TimePoint>(end)) endsAt.set(std::nullopt);
  if (failure) std::rethrow_exception(failure);
}

// The listener handles later changes of the end time; the direct rearm covers an allowance that
// was already running when this notifier is built.
int ScreenSecurityOneShotTickNotifier::build() {
  ref().listen(screenSecurityOneShotEndsAtProvider, [this](const auto*, const auto& endsAt) { rearm(endsAt); });
  ref().onDispose([this] { timer_.cancel(); });
  rearm(ref().read(screenSecurityOneShotEndsAtProvider));
  return 0;
}

// Cancelling first keeps at most one timer alive. With no end time, or one already passed, none is
// started.
void ScreenSecurityOneShotTickNotifier::rearm(const std::optional<TimePoint>& endsAt) {
  timer_.cancel();
  if (!endsAt || now() >= *endsAt) return;
  timer_ = platform::Timer::periodic(std::chrono::seconds(1), [this] {
    const auto end = ref().read(screenSecurityOneShotEndsAtProvider);
    if (end && now() < *end) {
      setState(state() + 1);
      return;
    }
    // Clearing the end time reaches rearm through the listener, which then finds nothing to time.
    // The last increment makes watchers recompute once more after the end.
    timer_.cancel();
    platform::state::notifierOf(ref().container(), screenSecurityOneShotEndsAtProvider).set(std::nullopt);
    setState(state() + 1);
  });
}

const platform::state::NotifierProvider<ScreenSecurityNotifier> screenSecurityProvider({.name = "screenSecurityProvider"});
const platform::state::NotifierProvider<ScreenSecurityOneShotNotifier> screenSecurityOneShotEndsAtProvider(
    {.name = "screenSecurityOneShotEndsAt"});
const platform::state::NotifierProvider<ScreenSecurityOneShotTickNotifier> screenSecurityOneShotTickProvider(
    {.name = "screenSecurityOneShotTick"});

const platform::state::Provider<bool> screenSecurityOneShotProvider(
    [](platform::state::Ref& ref) {
      // The clock cannot be watched, so the tick is what gets this recomputed as time passes.
      ref.watch(screenSecurityOneShotTickProvider);
      const auto& end = ref.watch(screenSecurityOneShotEndsAtProvider);
      return end.has_value() && now() < *end;
    },
    {.name = "screenSecurityOneShot"});

const platform::state::Provider<std::optional<int>> screenSecurityOneShotSecondsRemainingProvider(
    [](platform::state::Ref& ref) -> std::optional<int> {
      ref.watch(screenSecurityOneShotTickProvider);
      const auto& end = ref.watch(screenSecurityOneShotEndsAtProvider);
      if (!end) return std::nullopt;
      // The cast drops fractions: 42.9 s left gives 42, and 0.6 s gives 0, reported as none
      // although the allowance still runs.
      const auto left = std::chrono::duration_cast<std::chrono::seconds>(*end - now()).count();
      return left >= 1 ? std::optional<int>(static_cast<int>(left)) : std::nullopt;
    },
    {.name = "screenSecurityOneShotSecondsRemaining"});

const platform::state::Provider<bool> screenSecurityEffectiveProvider(
    [](platform::state::Ref& ref) { return ref.watch(screenSecurityProvider) && !ref.watch(screenSecurityOneShotProvider); },
    {.name = "screenSecurityEffectiveProvider"});

}  // namespace vantrel
