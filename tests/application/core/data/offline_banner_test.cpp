// Offline banner timings on the fake clock: 4 s start-up grace, 1 s delay, 5 s resume grace.
#include "application/core/data/show_offline_banner_notifier.h"

#include <gtest/gtest.h>

#include "application/core/network/network_reachability.h"
#include "application/core/data/state_inputs.h"
#include "platform/async/async.h"
#include "platform/state/state.h"

using namespace std::chrono_literals;

namespace {

// Replays tables of timed steps against the banner provider, with a new fake clock and provider
// container for each case. A step moves the clock to its time, applies one input change or none,
// flushes the queued work and compares the provider's value with the expected one. The connection
// is up and the provider is read once before the first step, so the start-up grace runs from time
// 0 of the case.
TEST(OfflineBanner, Timings) {
  enum What { drop, reconnect, foreground, background, airplaneOn, airplaneOff, check };
  struct Step {
    // Counted from the start of the case, not from the previous step, so the steps of a case must
    // be in ascending order.
    std::chrono::milliseconds at;
    What what;
    // The value expected at that same instant, after the step's change has been applied and
    // flushed.
    bool shownAfter;
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
  };
  // Pairs of checks 1 ms apart pin the limits. A drop at 2 s falls inside the 4 s grace, so the
  // banner comes at 4 + 1 = 5 s. A return at 14 s shows it at 14 + 5 = 19 s, with no further 1 s
  // delay. Airplane mode going off at 3 s must not bring it at 3 + 1 = 4 s, because the start-up
  // grace still holds it until 5 s.
  const std::vector<Case> cases = {
      {"drop 10 s after start shows 1 s later",
       {{10s, drop, false}, {10999ms, check, false}, {11s, check, true}, {11500ms, reconnect, false}}},
      {"drop 2 s after start waits for the grace", {{2s, drop, false}, {4999ms, check, false}, {5s, check, true}}},
      {"back within 0.5 s never shows", {{10s, drop, false}, {10500ms, reconnect, false}, {15s, check, false}}},
      {"return to the foreground hides and gives 5 s",
       {{10s, drop, false}, {12s, check, true}, {13s, background, true}, {14s, foreground, false},
        {18999ms, check, false}, {19s, check, true}}},
      {"reconnect during the resume grace",
       {{10s, drop, false}, {12s, check, true}, {13s, background, true}, {14s, foreground, false},
        {16s, reconnect, false}, {25s, check, false}}},
      {"airplane mode hides and starts no delay",
       {{10s, drop, false}, {12s, check, true}, {13s, airplaneOn, false}, {20s, check, false}}},
      {"airplane mode off with the connection still down shows again 1 s later",
       {{10s, drop, false}, {12s, check, true}, {13s, airplaneOn, false}, {20s, airplaneOff, false},
        {20999ms, check, false}, {21s, check, true}}},
      {"airplane mode off after a reconnect shows nothing",
       {{10s, drop, false}, {13s, airplaneOn, false}, {15s, reconnect, false}, {20s, airplaneOff, false},
        {30s, check, false}}},
      {"airplane mode through the start-up grace keeps the grace",
       {{1s, drop, false}, {2s, airplaneOn, false}, {3s, airplaneOff, false}, {3999ms, check, false},
        {4999ms, check, false}, {5s, check, true}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    platform::ScopedFakeClock clock;
    platform::state::ProviderContainer container;
    vantrel::setInput(container, vantrel::socketConnectedInputProvider, true);
    container.read(vantrel::showOfflineBannerProvider);
    clock.flush();
    std::chrono::milliseconds now{0};
    for (const auto& s : c.steps) {
      // The clock takes a difference: going from the step at 10 s to the one at 10999 ms advances
      // it by 999 ms.
      clock.advance(s.at - now);
      now = s.at;
      switch (s.what) {
        case drop: vantrel::setInput(container, vantrel::socketConnectedInputProvider, false); break;
        case reconnect: vantrel::setInput(container, vantrel::socketConnectedInputProvider, true); break;
        case foreground: vantrel::setInput(container, vantrel::appInForegroundInputProvider, true); break;
        case background: vantrel::setInput(container, vantrel::appInForegroundInputProvider, false); break;
        case airplaneOn: platform::state::notifierOf(container, vantrel::airplaneModeProvider).setState(true); break;
        case airplaneOff: platform::state::notifierOf(container, vantrel::airplaneModeProvider).setState(false); break;
        case check: break;
      }
      // Lets the reaction to the input change run before the value is read.
      clock.flush();
      EXPECT_EQ(container.read(vantrel::showOfflineBannerProvider), s.shownAfter) << "at " << s.at.count() << " ms";
    }
  }
}

}  // namespace
