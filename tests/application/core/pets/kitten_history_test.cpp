// A cat's track from the development server: the window in UTC with milliseconds and "Z", one
// retry 2 s after a time-out and none after a refusal, and the smoothed line through it.
#include <gtest/gtest.h>

#include "application/core/pets/kitten_history.h"
#include "application/core/pets/kitten_tracking.h"
#include "support/shared_state_fixture.h"

namespace vantrel {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;

class KittenHistoryFetchTest : public testsupport::SharedStateTest {
 protected:
  void SetUp() override {
    SharedStateTest::SetUp();
    server_->call("POST", "/api/dev/tractive/demo", {{"email", "demo1@example.com"}});
    server_->call("POST", "/api/dev/tractive/history",
                  {{"email", "demo1@example.com"}, {"delayMs", 0}, {"fail", nullptr}, {"reset", true}});
    signIn();
  }
  json historyCalls() { return server_->call("GET", "/api/dev/tractive/history?email=demo1@example.com")["calls"]; }
  std::optional<std::vector<MapLatLng>> fetch(const std::string& petId, Timestamp from, Timestamp to,
                                              KittenHistoryFetchOptions o = {}) {
    return platform::blockOn(fetchKittenPetHistory(*api_, petId, from, to, o), 60s);
  }
};

TEST_F(KittenHistoryFetchTest, TheWindowGoesInUtcWithMillisecondsAndADayOfPointsComesBack) {
  const Timestamp to = std::chrono::time_point_cast<Timestamp::duration>(std::chrono::system_clock::now());
  const auto track = fetch("pet-borak", to - std::chrono::hours(6), to);
  ASSERT_TRUE(track.has_value());
  EXPECT_GE(track->size(), 30u);  // a point every 10 minutes
  const auto calls = historyCalls();
  ASSERT_EQ(calls.size(), 1u);
  const std::string from = calls[0]["from"];
  EXPECT_EQ(from, formatIsoTime(to - std::chrono::hours(6)));
  EXPECT_EQ(from.back(), 'Z');
  EXPECT_EQ(from[19], '.');
  // A whole second still carries its milliseconds.
  const Timestamp whole = std::chrono::floor<std::chrono::seconds>(to);
  ASSERT_TRUE(fetch("pet-tessu", whole - std::chrono::hours(1), whole).has_value());
  EXPECT_EQ(historyCalls()[1]["to"].get<std::string>().substr(19), ".000Z");
}

TEST_F(KittenHistoryFetchTest, ATimeOutIsTriedOnceMoreAfterTwoSecondsARefusalIsNot) {
  const Timestamp to = std::chrono::time_point_cast<Timestamp::duration>(std::chrono::system_clock::now());
  server_->call("POST", "/api/dev/tractive/history", {{"email", "demo1@example.com"}, {"delayMs", 1500}});
  const auto track = fetch("pet-mimi", to - std::chrono::hours(24), to, {.receiveTimeout = 400ms, .retryDelay = 2000ms});
  ASSERT_TRUE(track.has_value());
  auto calls = historyCalls();
  ASSERT_EQ(calls.size(), 2u) << calls.dump();
  // The time-out, then 2 s; the times are the server's, so the first request's slower way there
  // (its connection, a loaded machine) comes off the gap.
  EXPECT_GE(calls[1]["at"].get<double>() - calls[0]["at"].get<double>(), 2200);

  server_->call("POST", "/api/dev/tractive/history", {{"email", "demo1@example.com"}, {"fail", 500}, {"reset", true}});
  EXPECT_FALSE(fetch("pet-mimi", to - std::chrono::hours(24), to).has_value());
  EXPECT_EQ(historyCalls().size(), 1u);
}

TEST(KittenHistorySmoothing, SixPointsASegmentThroughEveryPoint) {
  const std::vector<MapLatLng> one{{47.5, 19.0}}, two{{47.5, 19.0}, {47.6, 19.1}};
  for (const auto* short_ : {&one, &two}) {
    const auto same = smoothKittenGpsPath(*short_);
    ASSERT_EQ(same.size(), short_->size());
    for (std::size_t i = 0; i < same.size(); ++i) EXPECT_EQ(same[i].lng, (*short_)[i].lng);
  }
  const std::vector<MapLatLng> track{{47.50, 19.00}, {47.51, 19.02}, {47.53, 19.01}, {47.52, 18.99}};
  const auto smooth = smoothKittenGpsPath(track);
  ASSERT_EQ(smooth.size(), 6 * (track.size() - 1) + 1);
  for (std::size_t i = 0; i < track.size(); ++i) {
    EXPECT_NEAR(smooth[6 * i].lat, track[i].lat, 1e-12) << i;
    EXPECT_NEAR(smooth[6 * i].lng, track[i].lng, 1e-12) << i;
  }
}

}  // namespace
}  // namespace vantrel
