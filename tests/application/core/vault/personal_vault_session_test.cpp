// The vault session on a fake clock: the 300 s idle lock, restarted by unlock, touch and the end
// of the last hold; holds keep every lock request away and are not remembered.
#include "application/core/vault/personal_vault_session.h"

#include <gtest/gtest.h>

#include <functional>

#include "platform/async/clock.h"
#include "platform/state/provider_container.h"

namespace {

using namespace std::chrono_literals;
using vantrel::PersonalVaultSessionNotifier;
using vantrel::personalVaultSessionProvider;

class PersonalVaultSessionTest : public ::testing::Test {
 protected:
  PersonalVaultSessionNotifier& session() { return platform::state::notifierOf(container_, personalVaultSessionProvider); }
  bool unlocked() { return container_.read(personalVaultSessionProvider).unlocked(); }
  std::string key() { return container_.read(personalVaultSessionProvider).masterKey.value_or(""); }

  platform::ScopedFakeClock clock_;
  platform::state::ProviderContainer container_;
};

TEST_F(PersonalVaultSessionTest, LocksAfterThreeHundredIdleSecondsCountedFromTheLastActivity) {
  EXPECT_FALSE(unlocked()) << "every start begins locked";
  session().unlock("k1");
  EXPECT_EQ(container_.read(personalVaultSessionProvider).unlockedAt,
            std::chrono::time_point_cast<std::chrono::microseconds>(clock_.wallNow()));
  clock_.advance(299s);
  EXPECT_TRUE(unlocked());
  session().touch();  // the idle period starts again
  clock_.advance(299s);
  EXPECT_TRUE(unlocked());
  session().unlock("k2");  // a second unlock replaces the key and restarts the period
  EXPECT_EQ(key(), "k2");
  clock_.advance(299s);
  EXPECT_TRUE(unlocked());
  clock_.advance(1s);
  EXPECT_FALSE(unlocked());
  EXPECT_FALSE(container_.read(personalVaultSessionProvider).unlockedAt);
  EXPECT_EQ(clock_.pendingTimers(), 0u);
}

TEST_F(PersonalVaultSessionTest, TouchWhileLockedStartsNothing) {
  session().touch();
  EXPECT_FALSE(unlocked());
  EXPECT_FALSE(session().idleTimerRunning());
  session().endLockHold();  // with no hold: the count stays 0, nothing unlocks
  EXPECT_EQ(session().lockHolds(), 0);
  EXPECT_FALSE(unlocked());
}

// Each row: what happens to an unlocked vault, then whether it is still unlocked right after a
// lock request, and how long after the last step it locks by itself.
struct HoldCase {
  const char* name;
  std::function<void(PersonalVaultSessionNotifier&, platform::FakeClock&)> steps;
  bool openAfterLockRequest;
};

TEST_F(PersonalVaultSessionTest, HoldsKeepItOpenUntilTheLastEndsThenTheIdlePeriodStarts) {
  const HoldCase cases[] = {
      {"one hold, then lock", [](auto& s, auto&) { s.beginLockHold(); }, true},
      {"two holds, one ended", [](auto& s, auto&) { s.beginLockHold(); s.beginLockHold(); s.endLockHold(); }, true},
      {"hold across the idle period", [](auto& s, auto& c) { s.beginLockHold(); c.advance(900s); }, true},
      {"hold taken and ended", [](auto& s, auto&) { s.beginLockHold(); s.endLockHold(); }, false},
      {"unbalanced end", [](auto& s, auto&) { s.endLockHold(); s.endLockHold(); }, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto& s = session();
    s.unlock("key");
    c.steps(s, clock_);
    s.lock();
    EXPECT_EQ(unlocked(), c.openAfterLockRequest);
    if (!c.openAfterLockRequest) continue;
    EXPECT_EQ(key(), "key") << "a held vault keeps its key";
    EXPECT_FALSE(s.idleTimerRunning()) << "no idle timer while held";
    while (s.lockHolds() > 0) s.endLockHold();
    EXPECT_TRUE(unlocked()) << "the refused lock request is not remembered";
    clock_.advance(299s);
    EXPECT_TRUE(unlocked());
    clock_.advance(1s);
    EXPECT_FALSE(unlocked()) << "300 s after the last hold ended";
  }
}

TEST_F(PersonalVaultSessionTest, UnlockUnderAHoldStartsTheIdlePeriodOnlyWhenTheHoldEnds) {
  auto& s = session();
  s.beginLockHold();
  s.unlock("key");
  EXPECT_TRUE(unlocked());
  EXPECT_FALSE(s.idleTimerRunning());
  clock_.advance(600s);
  EXPECT_TRUE(unlocked());
  {
    vantrel::PersonalVaultLockHold transfer(s);  // a media bank transfer's own hold
    s.endLockHold();
    s.lock();
    EXPECT_TRUE(unlocked()) << "the transfer still holds it";
  }
  clock_.advance(300s);
  EXPECT_FALSE(unlocked());
}

TEST_F(PersonalVaultSessionTest, DisposingTheSessionCancelsTheIdleTimer) {
  session().unlock("key");
  EXPECT_EQ(clock_.pendingTimers(), 1u);
  container_.dispose();
  EXPECT_EQ(clock_.pendingTimers(), 0u);
}

}  // namespace
