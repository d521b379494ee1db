// The weight card's rules: order, texts and colours of the changes, pairing with the tracked
// pets, the vitals lines and their age, the letter picture and the corners.
#include <gtest/gtest.h>

#include "application/core/pet_health/weight_diff_rules.h"

namespace vantrel {
namespace {

using namespace std::chrono;
using namespace std::chrono_literals;

// Checks the weight card's rules as plain functions from a value to a text, colour, order or set
// of corners. This helper builds a change with only the fields a case names, so the rest stay
// empty and the fallbacks between them can be tried one at a time. The vitals tests fill a tracked
// pet directly and change it step by step, so their later checks rest on the earlier assignments.
// Ages are measured against a fixed time, not the clock.
VetraneWeightDiff diff(std::string name, std::optional<int> grams = std::nullopt, std::optional<double> kg = std::nullopt,
                       std::optional<int> last = std::nullopt) {
  VetraneWeightDiff d;
  // Has to come before the move on the next line, after which name no longer holds a dependable
  // value.
  d.patientId = "id-" + name;
  d.name = std::move(name);
  d.diffGrams = grams;
  d.diffKg = kg;
  d.lastWeightGrams = last;
  return d;
}

TEST(WeightDiffRules, ChangesReadAsSignedGramsWithTheirColours) {
  // The label tries the grams, then the kilograms times 1000, then the last weight without a sign,
  // and ends at a dash. A gain is green and a loss red; zero, a bare weight and the dash share the
  // grey.
  struct Case {
    VetraneWeightDiff d;
    const char* label;
    std::uint32_t colour;
  } cases[] = {
      {diff("a", 35), "+35 g", 0xFF059669},
      {diff("a", -20), "-20 g", 0xFFDC2626},
      {diff("a", 0), "0 g", 0xFF9CA3AF},
      {diff("a", std::nullopt, 0.0355), "+36 g", 0xFF059669},   // 35.5 rounds away from zero
      {diff("a", std::nullopt, -0.0355), "-36 g", 0xFFDC2626},
      {diff("a", 12, 0.5), "+12 g", 0xFF059669},                // grams first
      {diff("a", std::nullopt, std::nullopt, 4100), "4100 g", 0xFF9CA3AF},
      {diff("a"), "—", 0xFF9CA3AF},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(weightDiffLabel(c.d), c.label);
    EXPECT_EQ(weightDiffColour(c.d), c.colour) << c.label;
  }
}

TEST(WeightDiffRules, ChangesAreOrderedByNameWithoutCase) {
  // A plain byte comparison would put the capitals first, as Bori, Zed, anna.
  const auto ordered = orderedWeightDiffs({diff("Zed"), diff("anna"), diff("Bori")});
  ASSERT_EQ(ordered.size(), 3u);
  EXPECT_EQ(ordered[0].name, "anna");
  EXPECT_EQ(ordered[1].name, "Bori");
  EXPECT_EQ(ordered[2].name, "Zed");
}

TEST(WeightDiffRules, AChangeFindsItsTrackedPetByTrimmedNameOrDisplayName) {
  TractivePet a, b;
  a.id = "t-a";
  a.name = "  Mici ";
  b.id = "t-b";
  // This name matches no change below, so the pet can be found only by its display name.
  b.name = "Pet";
  b.displayName = "Bajusz";
  const std::vector<TractivePet> pets{a, b};
  // Case and outer spaces are ignored on both sides. The check is fatal because the next line
  // dereferences the result.
  ASSERT_NE(trackedPetForWeightDiff(pets, diff("mici")), nullptr);
  EXPECT_EQ(trackedPetForWeightDiff(pets, diff("mici"))->id, "t-a");
  EXPECT_EQ(trackedPetForWeightDiff(pets, diff(" BAJUSZ"))->id, "t-b");
  EXPECT_EQ(trackedPetForWeightDiff(pets, diff("Cirmi")), nullptr);
}

TEST(WeightDiffRules, TheVitalsAgeCountsMinutesThenHalfHours) {
  const auto now = sys_days{year{2026} / 3 / 7} + 12h;
  struct Case {
    minutes ago;
    const char* text;
  } cases[] = {{-5min, "Age: 0m"}, {90min, "Age: 90m"}, {119min, "Age: 119m"},
               {120min, "Age: 2h"}, {135min, "Age: 2.5h"}, {165min, "Age: 3h"}};
  // A reading from five minutes ahead counts as 0m. Minutes run up to 119; from 120 the age goes
  // to the nearest half hour with ties upwards, so 135 minutes, 2.25 h, reads 2.5h and 165, 2.75
  // h, reads 3h.
  for (const auto& c : cases) EXPECT_EQ(formatVitalsDataAgeLabel(now - c.ago, now), c.text) << c.ago.count();
}

TEST(WeightDiffRules, VitalLinesShowReadingsOrTheStatusInItsColour) {
  TractivePet p;
  p.supportsVitals = true;
  p.heartRateBpm = 72;
  p.heartRateStatus = "normal";
  // A rate of 0 is no reading, so this line shows its status text instead of a number.
  p.respiratoryRateRpm = 0;
  p.respiratoryRateStatus = "CALCULATING_BASELINE";
  const auto lines = kittenVitalLinesForPet(p, false);
  // The heart line comes first and the breathing line second; the checks below index them in that
  // order.
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].text, "72 bpm");
  EXPECT_EQ(kittenVitalLineColour(lines[0]), 0xFF1F2937u);
  EXPECT_EQ(lines[1].text, "Building baseline…");
  EXPECT_EQ(kittenVitalLineColour(lines[1]), 0xFFD97706u);
  // The second argument switches the texts to Hungarian.
  EXPECT_EQ(kittenVitalLinesForPet(p, true)[1].text, "Alapérték számítása…");

  p.heartRateBpm = 95;
  p.heartRateStatus = "ELEVATED";
  // The number stays on show and only its colour tells that the reading is out of range.
  EXPECT_EQ(kittenVitalLineColour(kittenVitalLinesForPet(p, false)[0]), 0xFFDC2626u);
  p.heartRateStatus = std::nullopt;
  EXPECT_EQ(kittenVitalLineColour(kittenVitalLinesForPet(p, false)[0]), 0xFF1F2937u);  // a reading without a range word
  p.supportsVitals = false;
  // Without vitals support there are no lines, even though the pet still carries a heart rate.
  EXPECT_TRUE(kittenVitalLinesForPet(p, false).empty());
}

TEST(WeightDiffRules, StatusWordsReadAsLabels) {
  struct Case {
    std::optional<std::string> status;
    const char* en;
  } cases[] = {{"NORMAL", "Normal"},  {" high ", "Elevated"}, {"LOW", "Lower"}, {"NOT_SYNCED", "Not synced yet"},
               {"NOT_ENOUGH_DATA_TODAY", "Not enough data today"}, {"SOME_WORD", "Unavailable"},
               {"ODD", "Unavailable"}, {"Resting well", "Resting well"}, {"  ", ""}, {std::nullopt, ""}};
  // Known words match without regard to case or outer spaces. An unknown word in capitals is taken
  // for a code and reads Unavailable, while ordinary text such as Resting well passes through.
  // Blank and missing both give an empty label.
  for (const auto& c : cases) EXPECT_EQ(kittenVitalsStatusLabel(c.status, false), c.en) << c.status.value_or("<none>");
}

TEST(WeightDiffRules, TheLetterPictureAndTheCornersJoinTheCards) {
  EXPECT_EQ(weightDiffInitial("anna"), "A");
  // This letter takes two bytes in UTF-8, so the initial has to be cut by character and
  // capitalised beyond ASCII.
  EXPECT_EQ(weightDiffInitial("éva"), "É");
  EXPECT_EQ(weightDiffInitial(""), "?");
  // Only the repeatability is fixed here: the same name gives the same colour.
  EXPECT_EQ(petPastelColour("Mici"), petPastelColour("Mici"));
  using C = std::array<double, 4>;  // top-left, top-right, bottom-right, bottom-left
  // The second flag puts the rounded 20 corners on the left when true and on the right when false.
  // The first flattens the top one of them to 4, where the chip meets the card above.
  EXPECT_EQ(homeKittenHealthChipCorners(false, true), (C{20, 4, 4, 20}));
  EXPECT_EQ(homeKittenHealthChipCorners(true, true), (C{4, 4, 4, 20}));
  EXPECT_EQ(homeKittenHealthChipCorners(false, false), (C{4, 20, 20, 4}));
  EXPECT_EQ(homeKittenHealthChipCorners(true, false), (C{4, 4, 20, 4}));
  // With the flag set the card's bottom corners drop to 4, to meet the flattened tops of the
  // chips.
  EXPECT_EQ(homeKittenCardCorners(true), (C{20, 20, 4, 4}));
  EXPECT_EQ(homeKittenCardCorners(false), (C{20, 20, 20, 20}));
}

}  // namespace
}  // namespace vantrel
