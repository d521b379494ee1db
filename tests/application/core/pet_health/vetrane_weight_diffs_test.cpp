// The pets' weight changes against the development server: the gate, the fetch into the
// pet-health cache, a failing refresh, the offline and failed-first-load fallbacks to the cache,
// and the cache emptied at sign-out.
#include <gtest/gtest.h>

#include "application/core/pet_health/vetrane_health_cache.h"
#include "application/core/pet_health/vetrane_prefs.h"
#include "application/core/pets/kitten_tracking.h"
#include "application/core/session/session_state.h"
#include "support/shared_state_fixture.h"

namespace vantrel {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;
using testsupport::pumpUntil;
using testsupport::pumpUntilIdle;

// Runs the weight changes from the development server through the provider into the local cache,
// and checks which of the two answers when the service fails, the session goes offline or access
// ends. SetUp fills the server first, then signs in, puts the session online and refreshes the
// tracked pets, which opens the gate for the fetch. The tests steer the server through setHealth
// and the client through the session, then compare three views: the names shown, the list in the
// cache and the server's own count of requests. Work finishes asynchronously, so they pump until a
// condition holds before they check it.
class VetraneWeightDiffsTest : public testsupport::SharedStateTest {
 protected:
  void SetUp() override {
    SharedStateTest::SetUp();
    // Static, so not bound to this fixture's database: it comes before the sign-in so that a
    // status remembered from an earlier test cannot decide the gate.
    VetraneHealthCache::forgetStatusInMemory();
    server_->call("POST", "/api/dev/tractive",
                  {{"email", "demo1@example.com"},
                   {"enabled", true},
                   {"access", true},
                   {"pets", {{{"id", "p1"}, {"trackerId", "t1"}, {"name", "Mici"}}}}});
    // The tests flip access and failWeightDiffs, so both are set here explicitly. One change comes
    // in grams and the other only in kilograms, to take both forms through the cache.
    setHealth({{"enabled", true},
               {"access", true},
               {"failWeightDiffs", false},
               {"diffs",
                {{{"patientId", "v1"}, {"name", "Mici"}, {"diffGrams", 35}, {"lastWeightGrams", 4100}},
                 {{"patientId", "v2"}, {"name", "Bajusz"}, {"diffKg", -0.02}}}}});
    signIn();
    me_ = AppUser::fromJson(server_->call("GET", "/api/users/me", nullptr, token_)["user"]);
    session().setSession(SessionState::online(*me_));
    platform::blockOn(platform::state::notifierOf(*container_, kittenTrackingProvider).refresh(), 30s);
  }
  // Only the keys in the patch change on the server; the rest keep their values, so a test can
  // switch the failure on and off without sending the list again.
  void setHealth(json patch) {
    patch["email"] = "demo1@example.com";
    server_->call("POST", "/api/dev/vetrane", patch);
  }
  // Counted by the server, so it shows whether a request really went out. Tests compare it with an
  // earlier reading, not with a fixed number.
  int weightDiffCalls() { return server_->call("GET", "/api/dev/vetrane?email=demo1%40example.com")["weightDiffCalls"]; }
  SessionNotifier& session() { return platform::state::notifierOf(*container_, sessionProvider); }
  VetraneWeightDiffsNotifier& diffs() { return platform::state::notifierOf(*container_, vetraneWeightDiffsProvider); }
  // Empty while there is no value as well as for an empty list, so a wait for a number of names
  // also waits for the load.
  std::vector<std::string> names() {
    std::vector<std::string> out;
    if (const auto* v = container_->read(vetraneWeightDiffsProvider).valueOrNull())
      for (const auto& d : *v) out.push_back(d.name);
    return out;
  }
  // Reads through a cache object of its own on the same database, past the provider's state. No
  // value means nothing is saved, which is not the same as a saved empty list.
  std::optional<std::vector<VetraneWeightDiff>> cached() {
    return platform::blockOn(VetraneHealthCache(db_).readWeightDiffs(), 30s);
  }
  std::optional<AppUser> me_;
};

TEST_F(VetraneWeightDiffsTest, TheChangesLoadIntoTheCacheAndAFailedRefreshKeepsThem) {
  ASSERT_TRUE(pumpUntil([&] { return container_->read(vetraneShowHealthProvider); }));
  ASSERT_TRUE(pumpUntil([&] { return names().size() == 2; }));
  EXPECT_EQ(names(), (std::vector<std::string>{"Mici", "Bajusz"}));
  EXPECT_TRUE(diffs().refreshScheduled());
  // The list can show before its write to the cache is done, so the cache is read only once work
  // is idle.
  ASSERT_TRUE(pumpUntilIdle());
  const auto stored = cached();
  ASSERT_TRUE(stored);
  EXPECT_EQ(*stored, *container_->read(vetraneWeightDiffsProvider).valueOrNull());
  EXPECT_EQ((*stored)[1].diffKg, -0.02);

  const int before = weightDiffCalls();
  setHealth({{"failWeightDiffs", true}});
  platform::blockOn(diffs().refresh(), 30s);
  // The request did go out and failed; the names below are the kept ones, not the result of a
  // skipped refresh.
  EXPECT_EQ(weightDiffCalls(), before + 1);
  EXPECT_EQ(names(), (std::vector<std::string>{"Mici", "Bajusz"}));
}

TEST_F(VetraneWeightDiffsTest, OfflineOrAfterAFailedFirstLoadTheCacheAnswers) {
  ASSERT_TRUE(pumpUntil([&] { return names().size() == 2 && cached().has_value(); }));
  ASSERT_TRUE(pumpUntilIdle());
  // From here the server would answer Cirmi, so the old two names can only come from the cache.
  setHealth({{"diffs", {{{"patientId", "v3"}, {"name", "Cirmi"}, {"diffGrams", 5}}}}});

  // Offline: no request, the cached list.
  const int before = weightDiffCalls();
  session().setSession(SessionState::degraded(*me_));
  container_->invalidate(vetraneWeightDiffsProvider);
  ASSERT_TRUE(pumpUntil([&] { return !container_->read(vetraneWeightDiffsProvider).isLoading(); }));
  EXPECT_EQ(names(), (std::vector<std::string>{"Mici", "Bajusz"}));
  // An explicit refresh while offline sends nothing either.
  platform::blockOn(diffs().refresh(), 30s);
  EXPECT_EQ(weightDiffCalls(), before);

  // Online with the service failing: the first load falls back to the cache as well.
  setHealth({{"failWeightDiffs", true}});
  session().setSession(SessionState::online(*me_));
  container_->invalidate(vetraneWeightDiffsProvider);
  // The count has to rise too: not loading alone could already be true before the new request has
  // gone out.
  ASSERT_TRUE(pumpUntil([&] { return weightDiffCalls() > before && !container_->read(vetraneWeightDiffsProvider).isLoading(); }));
  ASSERT_TRUE(pumpUntilIdle());
  EXPECT_EQ(names(), (std::vector<std::string>{"Mici", "Bajusz"}));

  // Working again: the fresh list replaces it, in the cache too.
  setHealth({{"failWeightDiffs", false}});
  platform::blockOn(diffs().refresh(), 30s);
  EXPECT_EQ(names(), std::vector<std::string>{"Cirmi"});
  ASSERT_TRUE(pumpUntilIdle());
  EXPECT_EQ(cached()->size(), 1u);
}

TEST_F(VetraneWeightDiffsTest, WithoutAdmissionTheGateStaysClosedAndSigningOutEmptiesTheCache) {
  // Waits for a filled cache, as the check at the end would otherwise pass without anything having
  // been cleared.
  ASSERT_TRUE(pumpUntil([&] { return names().size() == 2 && cached().has_value(); }));
  setHealth({{"access", false}});
  // The status is asked when access or the session changes; a re-read stands in for that here.
  container_->invalidate(vetraneStatusProvider);
  ASSERT_TRUE(pumpUntil([&] { return !container_->read(vetraneShowHealthProvider); }));
  ASSERT_TRUE(pumpUntil([&] { return names().empty(); }));
  // A closed gate also stops the timer, so no later refresh is due.
  EXPECT_FALSE(diffs().refreshScheduled());

  session().setSession(SessionState::signedOut());
  // The session change alone sets off the clearing, which ends some time later, hence the wait.
  ASSERT_TRUE(pumpUntil([&] { return !cached().has_value(); }));
}

}  // namespace
}  // namespace vantrel
