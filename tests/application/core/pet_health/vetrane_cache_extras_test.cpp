// What a pet's record load leaves in the cache for later, against the development server: every
// blood test's detail in its reduced form and the picture's bytes (the picture host never sees an
// Authorization header); a failing test stores nothing and fails nothing; a fill that outlives a
// sign-out stores nothing. And the tracked pets' 300 s recheck on the fake clock.
#include <algorithm>

#include <gtest/gtest.h>

#include "application/core/pet_health/vetrane_health_cache.h"
#include "application/core/pet_health/vetrane_health_cache_extras.h"
#include "application/core/pet_health/vetrane_kittens_providers.h"
#include "application/core/pets/kitten_tracking.h"
#include "application/core/pets/kitten_vitals.h"
#include "application/core/session/session_state.h"
#include "application/core/transport/api_client.h"
#include "support/fake_clock_steps.h"
#include "support/shared_state_fixture.h"

namespace vantrel {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;
using testsupport::pumpUntil;

class VetraneCacheExtrasTest : public testsupport::SharedStateTest {
 protected:
  void SetUp() override {
    SharedStateTest::SetUp();
    VetraneHealthCache::forgetStatusInMemory();
    server_->call("POST", "/api/dev/tractive",
                  {{"email", "demo1@example.com"},
                   {"enabled", true},
                   {"access", true},
                   {"pets", {{{"id", "pet-borak"}, {"trackerId", "t1"}, {"name", "Borak"}, {"supportsVitals", true}}}}});
    server_->call("POST", "/api/dev/vetrane/demo", {{"email", "demo1@example.com"}});
    signIn();
    me_ = AppUser::fromJson(server_->call("GET", "/api/users/me", nullptr, token_)["user"]);
  }
  void goOnline() {
    platform::state::notifierOf(*container_, sessionProvider).setSession(SessionState::online(*me_));
    platform::blockOn(platform::state::notifierOf(*container_, kittenTrackingProvider).refresh(), 30s);
  }
  VetraneKitten loadDetail(const std::string& id) {
    return platform::blockOn(
        [](platform::state::ProviderContainer& c, std::string id) -> platform::Task<VetraneKitten> {
          auto& p = vetraneKittenDetailProvider(id);
          c.read(p);
          while (c.read(p).isLoading()) co_await platform::delay(10ms);
          co_return c.read(p).value();
        }(*container_, id),
        30s);
  }
  std::optional<VetraneBloodTestDetail> cachedTest(const std::string& kitten, const std::string& test) {
    return platform::blockOn(VetraneHealthCache(db_).readBloodTest(kitten, test), 30s);
  }
  json devLog() { return server_->call("GET", "/api/dev/vetrane?email=demo1%40example.com"); }
  // The detail requests of one test so far (the server's log spans the suite).
  std::size_t testCalls(const std::string& test) {
    const auto calls = devLog()["bloodTestCalls"];
    return static_cast<std::size_t>(std::count(calls.begin(), calls.end(), json(test)));
  }
  std::optional<AppUser> me_;
};

TEST_F(VetraneCacheExtrasTest, ARecordLoadCachesEveryBloodTestAndThePictureWithoutCredentials) {
  goOnline();
  const std::size_t callsBefore[] = {testCalls("borak-b1"), testCalls("borak-b2")};
  const auto borak = loadDetail("vk-borak");
  ASSERT_EQ(borak.bloodTests.size(), 2u);
  ASSERT_TRUE(pumpUntil([&] { return cachedTest("vk-borak", "borak-b1") && cachedTest("vk-borak", "borak-b2"); }));
  // Read back from the reduced form: no OCR method, parameters without order or second range,
  // the count from the results themselves.
  const auto b1 = *cachedTest("vk-borak", "borak-b1");
  EXPECT_EQ(b1.testDate, borak.bloodTests[0].testDate);
  EXPECT_EQ(b1.labName, "Vetlab Budapest");
  EXPECT_FALSE(b1.ocrMethod.has_value());
  ASSERT_FALSE(b1.results.empty());
  EXPECT_EQ(b1.resultCount, static_cast<int>(b1.results.size()));
  EXPECT_EQ(b1.abnormalCount(), 2) << "creatinine and urea high";
  for (const auto& r : b1.results) {
    ASSERT_TRUE(r.parameter.has_value());
    EXPECT_EQ(r.parameter->sortOrder, 0);
    EXPECT_FALSE(r.parameter->cat2RefMin.has_value());
    EXPECT_TRUE(r.parameter->catRefMin.has_value());
  }
  EXPECT_EQ(b1.results[1].displayParamName(), "Neutrophils");
  EXPECT_TRUE(b1.results[1].isSubParameter());
  EXPECT_EQ(testCalls("borak-b1") - callsBefore[0], 1u);
  EXPECT_EQ(testCalls("borak-b2") - callsBefore[1], 1u);

  // The picture, from the pet-health host, without the session's bearer.
  std::optional<std::string> bytes;
  ASSERT_TRUE(pumpUntil([&] {
    bytes = platform::blockOn(VetraneHealthCache(db_).readAvatarBytes("vk-borak"), 30s);
    return bytes.has_value();
  }));
  EXPECT_EQ(bytes->substr(1, 3), "PNG");
  const auto pictures = server_->call("GET", "/api/dev/vetrane/pictures");
  ASSERT_FALSE(pictures["requests"].empty());
  for (const auto& r : pictures["requests"]) EXPECT_FALSE(r["authorization"].get<bool>()) << r.dump();
}

TEST_F(VetraneCacheExtrasTest, AFailingTestStoresNothingAndAFillOutlivingASignOutStoresNothing) {
  goOnline();
  server_->call("POST", "/api/dev/vetrane", {{"email", "demo1@example.com"}, {"fail", {{"bloodTests", true}}}});
  const auto asked = testCalls("mimi-b1");
  const auto mimi = loadDetail("vk-mimi");
  EXPECT_EQ(mimi.name, "Mimi") << "the record loads whatever its tests do";
  ASSERT_TRUE(pumpUntil([&] { return testCalls("mimi-b1") == asked + 1; }));
  ASSERT_TRUE(testsupport::settleRealWork());
  EXPECT_FALSE(cachedTest("vk-mimi", "mimi-b1").has_value());

  // A prefetch still in flight when the user signs out keeps its answers to itself.
  server_->call("POST", "/api/dev/vetrane", {{"email", "demo1@example.com"}, {"fail", {{"bloodTests", false}}}});
  auto api = container_->read(apiClientInputProvider);
  auto fill = prefetchKittenBloodTests(VetraneHealthCache(db_), VetraneService(api), mimi);
  VetraneHealthCache::forgetStatusInMemory();
  platform::blockOn(std::move(fill), 30s);
  EXPECT_EQ(testCalls("mimi-b1"), asked + 2);
  EXPECT_FALSE(cachedTest("vk-mimi", "mimi-b1").has_value());
  // Without a sign-out between, the same fill stores the test.
  platform::blockOn(prefetchKittenBloodTests(VetraneHealthCache(db_), VetraneService(api), mimi), 30s);
  EXPECT_TRUE(cachedTest("vk-mimi", "mimi-b1").has_value());
}

TEST_F(VetraneCacheExtrasTest, TrackedPetsAreRefreshedEveryThreeHundredSecondsWhileSignedIn) {
  platform::ScopedFakeClock clock;
  goOnline();
  container_->read(kittenVitalsHistoryBootstrapProvider);
  const auto& vitals = [&]() -> const KittenVitalsHistoryState& { return container_->read(kittenVitalsHistoryProvider); };
  ASSERT_TRUE(pumpUntil([&] { return vitals().lastPetsRefreshAt.has_value(); }));
  ASSERT_TRUE(testsupport::settleRealWork());
  auto& notifier = platform::state::notifierOf(*container_, kittenVitalsHistoryProvider);
  EXPECT_TRUE(notifier.recheckScheduled());
  const auto first = *vitals().lastPetsRefreshAt;

  // An unforced check 299 s on does nothing; the timer at 300 s refreshes.
  ASSERT_TRUE(testsupport::advanceSettled(clock, 299s));
  platform::blockOn(notifier.refreshPetsIfStale(), 30s);
  EXPECT_EQ(*vitals().lastPetsRefreshAt, first);
  ASSERT_TRUE(testsupport::advanceSettled(clock, 1s));
  ASSERT_TRUE(pumpUntil([&] { return *vitals().lastPetsRefreshAt > first; }));
  EXPECT_EQ(*vitals().lastPetsRefreshAt - first, 300s);
  EXPECT_TRUE(notifier.recheckScheduled()) << "one timer, started again";

  // Offline, a pet with vitals takes its cached history; a sign-out forgets. The file is opened
  // first: a write to a store still opening is dropped, and on a loaded machine the app's own
  // first open may still be under way here.
  platform::blockOn(db_->init(), 30s);
  platform::blockOn(db_->saveVetraneCache("vetrane:vitals:pet-borak",
                                          json::array({KittenVitalsDay::fromJson({{"dayKey", "2026-12-20"},
                                                                                  {"heartRateBpm", 120}})
                                                           .toJson()})),
                    30s);
  platform::state::notifierOf(*container_, sessionProvider).setSession(SessionState::degraded(*me_));
  ASSERT_TRUE(pumpUntil([&] { return vitals().daysFor("pet-borak").size() == 1; }))
      << "tracking: access " << container_->read(kittenTrackingProvider).hasAccess << ", loaded "
      << container_->read(kittenTrackingProvider).loaded << ", pets " << container_->read(kittenTrackingProvider).pets.size()
      << (container_->read(kittenTrackingProvider).pets.empty()
              ? ""
              : container_->read(kittenTrackingProvider).pets[0].supportsVitals ? " with vitals" : " without vitals");
  EXPECT_TRUE(vitals().hasFetched);
  platform::state::notifierOf(*container_, sessionProvider).setSession(SessionState::signedOut());
  ASSERT_TRUE(pumpUntil([&] { return vitals().daysByPetId.empty(); }));
}

}  // namespace
}  // namespace vantrel
