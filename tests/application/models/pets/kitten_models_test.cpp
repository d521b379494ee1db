// A tracked pet's battery, walk and vitals as the reader takes them, and when its vitals are
// worth showing.
#include <gtest/gtest.h>

#include "application/models/common/parse_error.h"
#include "application/models/pets/kitten_models.h"

namespace vantrel {
namespace {

TEST(KittenModels, BatteryWalkAndVitalsReadWithTheirTypeRules) {
  const auto p = TractivePet::fromJson({{"id", "p1"},
                                        {"batteryPercent", 64},
                                        {"dailyWalkMeters", 812.5},
                                        {"dailyWalkDay", "2026-03-07"},
                                        {"supportsVitals", true},
                                        {"heartRateBpm", 72.9},
                                        {"respiratoryRateRpm", nullptr},
                                        {"heartRateStatus", "NORMAL"},
                                        {"vitalsFetchedAt", "2026-03-07T10:00:00Z"},
                                        {"customAvatarUrl", "u"}});
  EXPECT_EQ(p.batteryPercent, 64);
  EXPECT_EQ(p.dailyWalkMeters, 812.5);
  EXPECT_EQ(p.dailyWalkDay, "2026-03-07");
  EXPECT_EQ(p.heartRateBpm, 72);  // the integer part
  EXPECT_FALSE(p.respiratoryRateRpm);
  EXPECT_TRUE(p.vitalsFetchedAt.has_value());
  EXPECT_EQ(p.customAvatarUrl, "u");
  EXPECT_FALSE(TractivePet::fromJson({{"id", "p"}, {"vitalsFetchedAt", "yesterday"}}).vitalsFetchedAt);
  for (const nlohmann::json& bad : {nlohmann::json{{"batteryPercent", 64.5}}, nlohmann::json{{"batteryPercent", "64"}},
                                    nlohmann::json{{"dailyWalkMeters", "12"}}, nlohmann::json{{"heartRateBpm", "72"}},
                                    nlohmann::json{{"supportsVitals", 1}}, nlohmann::json{{"vitalsFetchedAt", 5}}})
    EXPECT_THROW(TractivePet::fromJson(bad), ParseError) << bad.dump();
}

TEST(KittenModels, VitalsShowOnlyForATrackerThatMeasuresThemAndHasAReadingOrAStatus) {
  struct Case {
    bool supports;
    std::optional<int> heart, resp;
    std::optional<std::string> heartStatus;
    bool shows;
  } cases[] = {
      {false, 72, 20, "NORMAL", false}, {true, 72, std::nullopt, std::nullopt, true},
      {true, 0, 0, std::nullopt, false}, {true, 0, 18, std::nullopt, true},
      {true, 0, 0, "CALCULATING_BASELINE", true}, {true, 0, 0, "", false},
      {true, std::nullopt, std::nullopt, "NOT_SYNCED", true},
  };
  for (const auto& c : cases) {
    TractivePet p;
    p.supportsVitals = c.supports;
    p.heartRateBpm = c.heart;
    p.respiratoryRateRpm = c.resp;
    p.heartRateStatus = c.heartStatus;
    EXPECT_EQ(p.showVitalsUi(), c.shows) << &c - cases;
  }
}

TEST(KittenModels, WritersGiveTheFixedKeysAndReadBackToEqualRecords) {
  // Only the two ids: the writer adds exactly the always-written keys with their defaults.
  EXPECT_EQ(TractivePet::fromJson({{"id", "p1"}, {"trackerId", "t1"}}).toJson(),
            (nlohmann::json{{"id", "p1"}, {"trackerId", "t1"}, {"name", "Pet"}, {"activityState", "active"},
                            {"liveActive", false}, {"supportsVitals", false}}));
  const nlohmann::json full{{"id", "p2"},
                            {"trackerId", "t2"},
                            {"name", "Mici"},
                            {"displayName", "Mici M."},
                            {"lat", 47.5},
                            {"lng", 19.05},
                            {"rawLat", 47.51},
                            {"rawLng", 19.04},
                            {"lastUpdateAt", "2026-03-07T10:00:00Z"},
                            {"lastSyncedAt", "2026-03-07T10:01:30Z"},
                            {"activityState", "sleeping"},
                            {"zoneId", "z1"},
                            {"zoneName", "Garden"},
                            {"liveActive", true},
                            {"batteryPercent", 12},
                            {"speed", 1.5},
                            {"trackerOnline", true},
                            {"trackerStatus", "inaccurate"},
                            {"trackerModelNumber", "TG7"},
                            {"trackerHwEdition", "LILAC"},
                            {"trackerCharging", true},
                            {"supportsVitals", true},
                            {"heartRateBpm", 72},
                            {"heartRangeLower", 40},
                            {"respiratoryRangeUpper", 30}};
  const auto pet = TractivePet::fromJson(full);
  EXPECT_EQ(pet.lastSyncedAt, parseIsoTimeInRange("2026-03-07T10:01:30Z"));
  EXPECT_EQ(pet.trackerHwEdition, "LILAC");
  EXPECT_EQ(pet.trackerCharging, true);
  EXPECT_EQ(TractivePet::fromJson(pet.toJson()), pet);
  EXPECT_EQ(pet.toJson().count("respiratoryRateRpm"), 0u);

  const auto zone = GeofenceZone::fromJson(
      {{"_id", "house:main"}, {"name", "Home"}, {"type", "safe"}, {"polygon", {{{"lat", 1}, {"lng", 2}}, {{"lat", 3}, {"lng", 4}}}}});
  EXPECT_EQ(zone.toJson(), (nlohmann::json{{"id", "house:main"},
                                           {"name", "Home"},
                                           {"type", "safe"},
                                           {"polygon", {{{"lat", 1.0}, {"lng", 2.0}}, {{"lat", 3.0}, {"lng", 4.0}}}},
                                           {"enabled", true},
                                           {"readOnly", false}}));
  auto coloured = zone;
  coloured.color = "#112233";
  EXPECT_EQ(GeofenceZone::fromJson(coloured.toJson()), coloured);
}

}  // namespace
}  // namespace vantrel
