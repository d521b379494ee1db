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

}  // namespace
}  // namespace vantrel
