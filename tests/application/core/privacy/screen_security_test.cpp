// The one-shot screenshot allowance on a fake clock with a real preferences file: 43 seconds with
// a countdown, no second grant while it runs, switching protection off ends it, and no timer runs
// without it.
#include <gtest/gtest.h>

#include <chrono>

#include "application/core/privacy/screen_security.h"
#include "platform/async/clock.h"
#include "platform/async/main_context.h"
#include "platform/async/subscription.h"
#include "platform/async/task.h"
#include "platform/state/state.h"
#include "support/scoped_test_prefs.h"
#include "support/test_env.h"

using namespace vantrel;
using namespace std::chrono_literals;
using platform::state::notifierOf;

namespace {

// Each test drives the allowance through a real provider container while clock_ decides when time
// passes. SetUp switches protection on and waits for that, so a test starts with protection in
// force and no allowance. A test then asks for a grant, flushes the clock so the grant can begin,
// advances it by whole seconds, and reads the three derived values through the small helpers. The
// task returned by a grant is kept, because whether it is done is part of what is checked.
class ScreenSecurityTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Every provider of the allowance is watched, as the footer and badges watch them.
    subs_.add(c_.listen(screenSecurityEffectiveProvider, [](const bool*, const bool&) {}));
    subs_.add(c_.listen(screenSecurityOneShotSecondsRemainingProvider, [](const auto*, const auto&) {}));
    platform::blockOn(notifierOf(c_, screenSecurityProvider).setEnabled(true));
  }
  std::optional<int> secondsLeft() { return c_.read(screenSecurityOneShotSecondsRemainingProvider); }
  bool inForce() { return c_.read(screenSecurityEffectiveProvider); }
  bool running() { return c_.read(screenSecurityOneShotProvider); }

  // Members are destroyed in reverse order, so the subscriptions go before the container they
  // listen to, and the fake clock goes last.
  platform::ScopedFakeClock clock_;
  testsupport::TempDir dir_;
  testsupport::ScopedTestPrefs prefs_{dir_.path()};
  platform::state::ProviderContainer c_;
  platform::SubscriptionBag subs_;
};

}  // namespace

TEST_F(ScreenSecurityTest, AnAllowanceSuspendsProtectionFor43SecondsWithACountdown) {
  EXPECT_TRUE(inForce());
  EXPECT_EQ(clock_.pendingTimers(), 0u) << "no timer runs without an allowance";
  // The task stays pending for as long as the allowance runs, so it is held here and checked again
  // just before and just after the end.
  auto grant = notifierOf(c_, screenSecurityProvider).allowOneScreenshot();
  clock_.flush();
  EXPECT_TRUE(running());
  EXPECT_FALSE(inForce());
  EXPECT_EQ(secondsLeft(), 43);
  clock_.advance(1s);
  EXPECT_EQ(secondsLeft(), 42);
  auto second = notifierOf(c_, screenSecurityProvider).allowOneScreenshot();
  clock_.flush();
  EXPECT_TRUE(second.isDone()) << "a grant while one runs returns at once";
  // 1 s and 41 s make 42 of the 43 seconds, so one is left and the grant is still open; the next
  // second ends it.
  clock_.advance(41s);
  EXPECT_EQ(secondsLeft(), 1);
  EXPECT_FALSE(grant.isDone());
  clock_.advance(1s);
  EXPECT_TRUE(grant.isDone());
  EXPECT_FALSE(running());
  EXPECT_EQ(secondsLeft(), std::nullopt);
  EXPECT_TRUE(inForce());
  // Two more seconds pass before the timers are counted, so a tick still scheduled when the
  // allowance ended has had time to fire.
  clock_.advance(2s);
  EXPECT_EQ(clock_.pendingTimers(), 0u) << "the tick stops with the allowance";
  EXPECT_EQ(c_.read(screenSecurityProvider), true) << "the choice is untouched";
}

TEST_F(ScreenSecurityTest, SwitchingProtectionOffEndsTheAllowanceAtOnceAndOffGrantsNothing) {
  auto grant = notifierOf(c_, screenSecurityProvider).allowOneScreenshot();
  clock_.advance(5s);
  ASSERT_TRUE(running());
  platform::blockOn(notifierOf(c_, screenSecurityProvider).setEnabled(false));
  EXPECT_FALSE(running());
  EXPECT_EQ(secondsLeft(), std::nullopt);
  EXPECT_FALSE(inForce()) << "off: not in force either";
  EXPECT_EQ(prefs_.prefs().getBool(kScreenSecurityPrefKey), std::optional<bool>(false));
  // 5 s and 40 s make 45, past the 43 at which the allowance would have run out by itself. If its
  // end restored protection blindly, the setting would read true here.
  clock_.advance(40s);
  EXPECT_TRUE(grant.isDone());
  EXPECT_FALSE(c_.read(screenSecurityProvider)) << "the ended allowance does not switch protection back on";

  // With protection off there is nothing to suspend, so the request ends without starting a
  // countdown or a timer.
  auto whileOff = notifierOf(c_, screenSecurityProvider).allowOneScreenshot();
  clock_.flush();
  EXPECT_TRUE(whileOff.isDone());
  EXPECT_FALSE(running());
  EXPECT_EQ(clock_.pendingTimers(), 0u);
}
