// The cats' records against the development server on the fake clock: the list and the weight
// changes start with the gate and refresh every 900 s and 3600 s, a pull during a fetch sends
// nothing more, an offline start shows the cached list, the record and its summaries land in
// the cache without identification numbers, and a sign-out leaves no row in the SQLite file.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include "application/core/pet_health/vetrane_health_cache.h"
#include "application/core/pet_health/vetrane_kittens_providers.h"
#include "application/core/pet_health/vetrane_prefs.h"
#include "application/core/pets/kitten_tracking.h"
#include "application/core/session/session_state.h"
#include "support/fake_clock_steps.h"
#include "support/shared_state_fixture.h"

namespace vantrel {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;
using testsupport::pumpUntil;

class VetraneKittensListTest : public testsupport::SharedStateTest {
 protected:
  void SetUp() override {
    SharedStateTest::SetUp();
    VetraneHealthCache::forgetStatusInMemory();
    server_->call("POST", "/api/dev/tractive",
                  {{"email", "demo1@example.com"},
                   {"enabled", true},
                   {"access", true},
                   {"pets", {{{"id", "pet-borak"}, {"trackerId", "t1"}, {"name", "Borak"}}}}});
    server_->call("POST", "/api/dev/vetrane/demo", {{"email", "demo1@example.com"}});
    signIn();
    me_ = AppUser::fromJson(server_->call("GET", "/api/users/me", nullptr, token_)["user"]);
  }
  void goOnline() {
    session().setSession(SessionState::online(*me_));
    platform::blockOn(platform::state::notifierOf(*container_, kittenTrackingProvider).refresh(), 30s);
  }
  json devLog() { return server_->call("GET", "/api/dev/vetrane?email=demo1%40example.com"); }
  int kittensCalls() { return devLog()["kittensCalls"]; }
  int diffCalls() { return devLog()["weightDiffCalls"]; }
  SessionNotifier& session() { return platform::state::notifierOf(*container_, sessionProvider); }
  VetraneKittensListNotifier& list() { return platform::state::notifierOf(*container_, vetraneKittensListProvider); }
  std::vector<std::string> names() {
    std::vector<std::string> out;
    if (const auto* v = container_->read(vetraneKittensListProvider).valueOrNull())
      for (const auto& k : *v) out.push_back(k.name);
    return out;
  }
  // Rows of the table, read from the database file itself.
  int rowsInFile(const std::string& where = "1") {
    sqlite3* db = nullptr;
    const auto path = dir_->path() / "vantrel.db";
    EXPECT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    const std::string sql = "SELECT COUNT(*) FROM vetrane_cache WHERE " + where;
    int n = -1;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
      n = sqlite3_column_int(st, 0);
    sqlite3_finalize(st);
    sqlite3_close(db);
    return n;
  }
  std::optional<AppUser> me_;
};

TEST_F(VetraneKittensListTest, TheGateStartsTheListAndBothTimersRunOnTheFakeClock) {
  platform::ScopedFakeClock clock;
  goOnline();
  container_->read(vetraneWeightDiffsBootstrapProvider);
  container_->read(vetraneKittensListBootstrapProvider);
  ASSERT_TRUE(pumpUntil([&] { return container_->read(vetraneShowHealthProvider) && names().size() == 3; }));
  ASSERT_TRUE(testsupport::settleRealWork());
  EXPECT_EQ(names(), (std::vector<std::string>{"Borak", "Tessu", "Mimi"}));
  EXPECT_TRUE(list().refreshScheduled());
  // Vaccinations the list left out come from each pet's endpoint.
  EXPECT_FALSE(container_->read(vetraneKittensListProvider).valueOrNull()->front().vaccinations.empty());
  const int kittens = kittensCalls(), diffs = diffCalls();

  // Each list counts its next period from the end of a refresh, whose last step (the cache's
  // write) runs on the database's thread after the answer: the clock moves on only once both
  // lists have their next refresh set.
  auto scheduled = [&] {
    return list().refreshScheduled() &&
           platform::state::notifierOf(*container_, vetraneWeightDiffsProvider).refreshScheduled();
  };
  ASSERT_TRUE(testsupport::advanceSettled(clock, 899s, scheduled));
  EXPECT_EQ(kittensCalls(), kittens);
  ASSERT_TRUE(testsupport::advanceSettled(clock, 1s, scheduled));
  EXPECT_EQ(kittensCalls(), kittens + 1) << "900 s after the first load";
  ASSERT_TRUE(testsupport::advanceSettled(clock, 900s, scheduled));
  EXPECT_EQ(kittensCalls(), kittens + 2);
  EXPECT_EQ(diffCalls(), diffs);
  ASSERT_TRUE(testsupport::advanceSettled(clock, 1800s, scheduled));
  EXPECT_EQ(diffCalls(), diffs + 1) << "hourly";

  // A new tracker state with the same access asks the pet-health service nothing.
  const auto statusCalls = [&] {
    int n = 0;
    const auto log = server_->call("GET", "/api/dev/requests");
    for (const auto& r : log["requests"])
      if (r.value("path", "") == "/api/vetrane/status") ++n;
    return n;
  };
  const int asked = statusCalls();
  server_->call("POST", "/api/dev/tractive",
                {{"email", "demo1@example.com"}, {"pets", {{{"id", "pet-borak"}, {"trackerId", "t1"}, {"name", "Borak"},
                                                            {"batteryPercent", 55}}}}});
  ASSERT_TRUE(pumpUntil([&] {
    const auto& pets = container_->read(kittenTrackingProvider).pets;
    return !pets.empty() && pets[0].batteryPercent == 55;
  }));
  ASSERT_TRUE(testsupport::settleRealWork());
  EXPECT_EQ(statusCalls(), asked);

  // A pull while a fetch runs sends nothing more.
  server_->call("POST", "/api/dev/vetrane", {{"email", "demo1@example.com"}, {"fail", {{"kittensDelayMs", 300}}}});
  const int before = kittensCalls();
  auto first = list().refresh();
  EXPECT_TRUE(list().inFlight());
  platform::blockOn(list().refresh(), 30s);
  platform::blockOn(std::move(first), 30s);
  EXPECT_EQ(kittensCalls(), before + 1);
}

TEST_F(VetraneKittensListTest, AnOfflineStartShowsTheCachedListAndRecord) {
  goOnline();
  ASSERT_TRUE(pumpUntil([&] { return names().size() == 3; }));
  ASSERT_TRUE(testsupport::settleRealWork());
  // The record goes to the cache with its summaries, but never its identification numbers.
  const auto pet = platform::blockOn(
      [](platform::state::ProviderContainer& c) -> platform::Task<VetraneKitten> {
        auto& p = vetraneKittenDetailProvider("vk-borak");
        c.read(p);
        while (c.read(p).isLoading()) co_await platform::delay(10ms);
        co_return c.read(p).value();
      }(*container_),
      30s);
  EXPECT_EQ(pet.name, "Borak");
  EXPECT_EQ(rowsInFile("key = 'vetrane:kitten:vk-borak'"), 1);
  EXPECT_EQ(rowsInFile("key = 'vetrane:summaries:vk-borak'"), 1);
  EXPECT_EQ(rowsInFile("json LIKE '%900215000123456%'"), 0);
  // Numbers a server did send never reach the file, under any of their keys.
  platform::blockOn(VetraneHealthCache(db_).writeKitten(
                        "vk-x", json{{"id", "vk-x"}, {"microchipNumber", "MC-A"}, {"microchip", "MC-B"},
                                     {"transponderNumber", "MC-C"}, {"passportNumber", "PP-D"}, {"passportnr", "PP-E"}}),
                    30s);
  EXPECT_EQ(rowsInFile("key = 'vetrane:kitten:vk-x'"), 1);
  for (const char* n : {"MC-A", "MC-B", "MC-C", "PP-D", "PP-E"})
    EXPECT_EQ(rowsInFile(std::string("json LIKE '%") + n + "%'"), 0) << n;

  // Offline: a new container's first read answers from the cache, without a request.
  const int before = kittensCalls();
  session().setSession(SessionState::degraded(*me_));
  container_->invalidate(vetraneKittensListProvider);
  container_->invalidate(vetraneKittenDetailProvider("vk-borak"));
  ASSERT_TRUE(pumpUntil([&] { return !container_->read(vetraneKittensListProvider).isLoading(); }));
  EXPECT_EQ(names(), (std::vector<std::string>{"Borak", "Tessu", "Mimi"}));
  ASSERT_TRUE(pumpUntil([&] { return !container_->read(vetraneKittenDetailProvider("vk-borak")).isLoading(); }));
  EXPECT_EQ(container_->read(vetraneKittenDetailProvider("vk-borak")).value().weightRecords.size(), 53u);
  // A cat never opened online has nothing saved.
  ASSERT_TRUE(pumpUntil([&] { return !container_->read(vetraneKittenDetailProvider("vk-tessu")).isLoading(); }));
  EXPECT_TRUE(container_->read(vetraneKittenDetailProvider("vk-tessu")).hasError());
  EXPECT_EQ(kittensCalls(), before);
}

TEST_F(VetraneKittensListTest, ASignOutLeavesNoRowAndTheNextUserSeesNothing) {
  goOnline();
  ASSERT_TRUE(pumpUntil([&] { return names().size() == 3; }));
  ASSERT_TRUE(testsupport::settleRealWork());
  ASSERT_GT(rowsInFile(), 0);
  session().setSession(SessionState::signedOut());
  // The local database's sign-out clear, as the session runs it.
  platform::blockOn(db_->clearForSignOut(std::nullopt, {}), 30s);
  forgetVetraneStatusesForSignOut();
  ASSERT_TRUE(pumpUntil([&] { return names().empty(); }));
  EXPECT_EQ(rowsInFile(), 0);

  // Demo Two has no pet health: nothing of Demo One's shows, offline either.
  container_->dispose();
  container_ = std::make_unique<platform::state::ProviderContainer>();
  signIn("demo2@example.com");
  const auto two = AppUser::fromJson(server_->call("GET", "/api/users/me", nullptr, token_)["user"]);
  session().setSession(SessionState::degraded(two));
  ASSERT_TRUE(pumpUntil([&] { return !container_->read(vetraneStatusProvider).isLoading(); }));
  EXPECT_FALSE(container_->read(vetraneShowHealthProvider));
  EXPECT_FALSE(platform::blockOn(VetraneHealthCache(db_).readKittensList(), 30s).has_value());
}

}  // namespace
}  // namespace vantrel
