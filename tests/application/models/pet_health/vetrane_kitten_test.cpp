// A pet's health record as read from the server's JSON: fallback keys, counts, the lenient
// vaccination list and the strict nested lists.
#include <gtest/gtest.h>

#include "application/models/pet_health/vetrane_kitten.h"

namespace vantrel {
namespace {

using nlohmann::json;

TEST(VetraneKittenRecord, FallbackKeysCountsAndListsReadAsTheServerSendsThem) {
  const auto bare = VetraneKitten::fromJson(json{{"id", "k1"}}, "");
  EXPECT_EQ(bare.name, "");
  EXPECT_EQ(bare.bloodTestCount, 0);
  EXPECT_FALSE(bare.healthSummary);
  EXPECT_TRUE(bare.weightRecords.empty() && bare.vaccinations.empty() && bare.bloodTests.empty() &&
              bare.dailyActivities.empty() && bare.events.empty() && bare.noteItems.empty());

  struct Case {
    const char* what;
    json in;
    int count;
  } counts[] = {
      {"_count wins over the list", {{"id", "k"}, {"_count", {{"bloodTests", 4}}}, {"bloodTests", json::array({{{"id", "b1"}, {"testDate", "2024-01-01"}}, {{"id", "b2"}, {"testDate", "2024-02-01"}}})}}, 4},
      {"the list's length", {{"id", "k"}, {"bloodTests", json::array({{{"id", "b1"}, {"testDate", "2024-01-01"}}, {{"id", "b2"}, {"testDate", "2024-02-01"}}})}}, 2},
      {"truncated", {{"id", "k"}, {"bloodTestCount", 3.9}}, 3},
  };
  for (const auto& c : counts) EXPECT_EQ(VetraneKitten::fromJson(c.in, "").bloodTestCount, c.count) << c.what;

  const auto k = VetraneKitten::fromJson(json{{"id", "k"},
                                              {"microchipDate", "2021-07-15"},
                                              {"transponderLocation", "neck"},
                                              {"microchip", "9001"},
                                              {"passportnr", "HU-1"},
                                              {"profileImagePath", "uploads/a.jpg"}},
                                         "https://health.example");
  EXPECT_EQ(k.microchipImplantDate, "2021-07-15");
  EXPECT_EQ(k.microchipLocation, "neck");
  EXPECT_EQ(k.microchipNumber, "9001");
  EXPECT_EQ(k.passportNumber, "HU-1");
  EXPECT_EQ(k.profileImageUrl, "https://health.example/api/uploads/a.jpg");
  // An empty picture URL does not fall through to the path.
  EXPECT_FALSE(VetraneKitten::fromJson(json{{"id", "k"}, {"profileImageUrl", ""}, {"profileImagePath", "a.jpg"}},
                                       "https://health.example")
                   .profileImageUrl);

  EXPECT_TRUE(parseVaccinationList(json("nope")).empty());
  const auto vs = parseVaccinationList(json::array({"x", {{"id", 12}, {"vaccineName", "Rabies"}}}));
  ASSERT_EQ(vs.size(), 1u);
  EXPECT_EQ(vs[0].id, "12");
  EXPECT_THROW(VetraneKitten::fromJson(json{{"id", "k"}, {"weightRecords", json::array({"x"})}}, ""), std::exception);
  EXPECT_THROW(VetraneKitten::fromJson(json{{"name", "no id"}}, ""), std::exception);

  const auto summary = VetraneHealthSummary::fromJson(json{{"weekKey", "w"}, {"hu", ""}});
  EXPECT_EQ(summary.generatedBy, "orlaine");
  EXPECT_EQ(summary.textForLocale("hu"), std::nullopt);
  EXPECT_EQ(VetraneHealthSummary::fromJson(summary.toJson()), summary);
  const auto withSummary = VetraneKitten::fromJson(json{{"id", "k"}, {"healthSummary", summary.toJson()}}, "");
  EXPECT_EQ(withSummary.withVaccinations(vs).healthSummary, withSummary.healthSummary);
}

TEST(VetraneKittenRecord, WeightChangesFollowTheDateTextOrder) {
  std::vector<VetraneWeightRecord> w = {{"a", "2024-01-05", 4000}, {"b", "2023-12-30", 3900}, {"c", "2024-01-20", 4120}};
  EXPECT_EQ(vetraneWeightDiffSincePrevious(w), 120);
  EXPECT_EQ(vetraneWeightDiffSincePrevious({w[0]}), std::nullopt);
  EXPECT_EQ(formatVetraneWeightDiffGrams(120), "+120 g");
  EXPECT_EQ(formatVetraneWeightDiffGrams(0), "0 g");
  EXPECT_EQ(formatVetraneWeightDiffGrams(-35), "-35 g");
}

}  // namespace
}  // namespace vantrel
