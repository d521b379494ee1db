/*
 * Checks the payloads that start and update a live location share, plain and in their encrypted
 * inner form, by comparing their JSON text with exact strings, so the order of the keys counts
 * too. Three fixes, one full, one all zeros and one with unusable values, run through the builders
 * to show which optional fields are left out. The offered durations and the local time format are
 * checked separately.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <regex>

#include "application/core/pets/live_location_service.h"

namespace vantrel {
namespace {

TEST(LiveLocationPayloads, KeysAndConditionsInWireOrder) {
  const PositionFix all{.lat = 47.5, .lng = 19.04, .altitude = -3, .accuracy = 8, .speed = 1.5, .heading = 270};
  // Zero accuracy, speed and heading are left out as if unknown, but an altitude of zero is a real
  // height and stays.
  const PositionFix zeros{.lat = 1, .lng = 2, .altitude = 0, .accuracy = 0, .speed = 0, .heading = 0};
  // NaN marks a missing altitude, because a negative one such as the -3 above is valid. For the
  // other three a negative value means absent.
  const PositionFix noAltitude{.lat = 1, .lng = 2, .altitude = NAN, .accuracy = -1, .speed = -2, .heading = -5};
  struct Case {
    const char* name;
    // ordered_json keeps the order of insertion; plain json sorts its keys, so its dump could not
    // show the wire order.
    nlohmann::ordered_json payload;
    std::string want;
  };
  const std::vector<Case> cases = {
      {"start, every field", liveLocationStartPayload("c1", std::chrono::seconds(900), all),
       R"({"conversationId":"c1","durationSec":900,"lat":47.5,"lng":19.04,"label":"Live location","accuracy":8.0,)"
       R"("altitude":-3.0,"speed":1.5,"heading":270.0})"},
      // Altitude 0 goes; zero accuracy, speed and heading do not.
      {"start, zeros", liveLocationStartPayload("c1", std::chrono::seconds(3600), zeros),
       R"({"conversationId":"c1","durationSec":3600,"lat":1.0,"lng":2.0,"label":"Live location","altitude":0.0})"},
      {"start, no altitude", liveLocationStartPayload("c1", std::chrono::seconds(28800), noAltitude),
       R"({"conversationId":"c1","durationSec":28800,"lat":1.0,"lng":2.0,"label":"Live location"})"},
      // An update never carries altitude, label or a time.
      {"update, every field", liveLocationUpdatePayload("s1", all),
       R"({"sessionId":"s1","lat":47.5,"lng":19.04,"accuracy":8.0,"speed":1.5,"heading":270.0})"},
      {"update, zeros", liveLocationUpdatePayload("s1", zeros), R"({"sessionId":"s1","lat":1.0,"lng":2.0})"},
      {"encrypted start, inner", liveLocationStartInner(zeros, "T0", "T1"),
       R"({"type":"location","location":{"lat":1.0,"lng":2.0,"label":"Live location","capturedAt":"T0",)"
       R"("isLive":true,"expiresAt":"T1","updatedAt":"T0","altitude":0.0}})"},
      {"encrypted update, inner", liveLocationUpdateInner("s1", all, "T2"),
       R"({"type":"location","location":{"lat":47.5,"lng":19.04,"isLive":true,"sessionId":"s1","updatedAt":"T2",)"
       R"("accuracy":8.0,"speed":1.5,"heading":270.0}})"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.payload.dump(), c.want) << c.name;
}

TEST(LiveLocationPayloads, DurationsAndLocalTimes) {
  ASSERT_EQ(kLiveLocationDurations.size(), 3u);
  EXPECT_STREQ(kLiveLocationDurations[0].id, "15m");
  EXPECT_EQ(kLiveLocationDurations[0].duration.count(), 900);
  EXPECT_STREQ(kLiveLocationDurations[1].labelEn, "Share for 1 hour");
  EXPECT_STREQ(kLiveLocationDurations[2].labelHu, "Megosztás 8 órán át");
  EXPECT_EQ(kLiveLocationDurations[2].duration.count(), 28800);
  // Local time with microseconds and no zone designator.
  const auto t = std::chrono::system_clock::time_point(std::chrono::microseconds(1765000000123456LL));
  // Date and hour depend on the time zone of the machine, so only their shape is matched. The
  // fraction is the same in each zone and is checked exactly.
  const std::string s = localIsoTimeNoZone(t);
  EXPECT_TRUE(std::regex_match(s, std::regex(R"(\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}\.123456)"))) << s;
}

}  // namespace
}  // namespace vantrel
