// The pet-health records the home reads: the status flags, a weight change and its picture URL,
// and the cache's round trip.
#include <gtest/gtest.h>

#include "application/models/common/parse_error.h"
#include "application/models/pet_health/vetrane_models.h"

namespace vantrel {
namespace {

constexpr const char* kOrigin = "https://health.example";

TEST(VetraneModels, PicturePathsBecomeAbsoluteOnThePetHealthServer) {
  struct Case {
    std::optional<std::string> in;
    std::string origin;
    std::optional<std::string> out;
  } cases[] = {
      {"uploads/a.jpg", kOrigin, "https://health.example/api/uploads/a.jpg"},
      {"/uploads/a.jpg", kOrigin, "https://health.example/api/uploads/a.jpg"},
      {"a.jpg", kOrigin, "https://health.example/api/uploads/a.jpg"},
      {"//a.jpg", "https://health.example/", "https://health.example/api/uploads/a.jpg"},
      {"https://cdn.example/api/uploads/uploads/a.jpg", kOrigin, "https://cdn.example/api/uploads/a.jpg"},
      {"http://cdn.example/b.png", "", "http://cdn.example/b.png"},
      {"https://health.example/api/uploads/a.jpg", kOrigin, "https://health.example/api/uploads/a.jpg"},
      {"", kOrigin, std::nullopt},
      {std::nullopt, kOrigin, std::nullopt},
      {"a.jpg", "", std::nullopt},  // no origin set: no guessed host
  };
  for (const auto& c : cases)
    EXPECT_EQ(normalizeVetraneProfileImageUrl(c.in, c.origin), c.out) << c.in.value_or("<none>") << " " << c.origin;
}

TEST(VetraneModels, AWeightChangeReadsLenientNumbersAndRoundTripsThroughTheCacheForm) {
  const auto d = VetraneWeightDiff::fromJson({{"patientId", "v1"},
                                              {"name", "Mici"},
                                              {"profileImageUrl", "uploads/mici.jpg"},
                                              {"diffGrams", 35.9},
                                              {"diffKg", 0.0359},
                                              {"lastWeightGrams", 4100},
                                              {"lastDate", "2026-03-01"}},
                                             kOrigin);
  EXPECT_EQ(d.patientId, "v1");
  EXPECT_EQ(d.diffGrams, 35);
  EXPECT_EQ(d.profileImageUrl, "https://health.example/api/uploads/mici.jpg");
  EXPECT_EQ(VetraneWeightDiff::fromJson(d.toJson(), kOrigin), d);

  const auto bare = VetraneWeightDiff::fromJson({{"patientId", "v2"}, {"diffGrams", nullptr}}, kOrigin);
  EXPECT_EQ(bare.name, "");
  EXPECT_FALSE(bare.diffGrams);
  EXPECT_EQ(bare.toJson()["diffKg"], nullptr);
  EXPECT_EQ(VetraneWeightDiff::fromJson(bare.toJson(), kOrigin), bare);

  for (const nlohmann::json& bad : {nlohmann::json{{"name", "x"}}, nlohmann::json{{"patientId", 3}},
                                    nlohmann::json{{"patientId", "v"}, {"diffGrams", "12"}}, nlohmann::json::array()})
    EXPECT_THROW(VetraneWeightDiff::fromJson(bad, kOrigin), ParseError) << bad.dump();
}

TEST(VetraneModels, TheStatusIsOnOnlyForTrueFlags) {
  EXPECT_EQ(VetraneStatus::fromJson({{"enabled", true}, {"access", true}}), (VetraneStatus{true, true}));
  EXPECT_EQ(VetraneStatus::fromJson({{"enabled", "true"}, {"access", 1}}), (VetraneStatus{false, false}));
  EXPECT_EQ(VetraneStatus::fromJson(nlohmann::json::object()), (VetraneStatus{}));
  EXPECT_EQ(VetraneStatus::fromJson(VetraneStatus{true, false}.toJson()), (VetraneStatus{true, false}));
}

}  // namespace
}  // namespace vantrel
