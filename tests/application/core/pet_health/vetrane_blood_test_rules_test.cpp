// A blood test as its page reads it: the records' parse rules (names, flags, counts, the text by
// language), the sections' order, and the value, reference and age texts.
#include <gtest/gtest.h>

#include "application/core/pet_health/vetrane_blood_test_rules.h"
#include "application/models/pet_health/vetrane_kitten.h"

namespace vantrel {
namespace {

using nlohmann::json;

// Builds a result through the same JSON parse the records use, so each test below covers the parse
// rules as well as the method it names.
VetraneTestResult bloodResult(json j) { return VetraneTestResult::fromJson(j); }

TEST(VetraneBloodTestRecords, NamesFlagsAndCounts) {
  const auto d = VetraneBloodTestDetail::fromJson(
      {{"id", "t"}, {"testDate", "2024-05-03"}, {"testResults", json::array({json::object(), json::object(), json::object()})}});
  EXPECT_EQ(d.resultCount, 3) << "the count falls back to the results";
  EXPECT_EQ(VetraneBloodTest::fromJson({{"id", "t"}, {"testDate", "2024-05-03"}}).resultCount, 0);
  // With no parameter object the name falls back to "Unknown"; a parameter object that merely
  // lacks a name gives an empty one, as checked below.
  const auto bare = bloodResult({{"unit", "g/L"}});
  EXPECT_EQ(bare.paramName, "Unknown");
  EXPECT_FALSE(bare.isSubParameter());
  EXPECT_EQ(bloodResult({{"parameter", {{"unit", "mmol/L"}}}}).paramName, "") << "a parameter without a name";
  EXPECT_EQ(bloodResult({{"parameter", {{"unit", "mmol/L"}}}}).unit, "mmol/L");
  // A parameter of the wrong JSON type throws instead of falling back, so callers must be ready
  // for a failed parse.
  EXPECT_THROW(bloodResult({{"parameter", "ALT"}}), std::exception);
  // Leading spaces, arrows, bullets, dots and dashes are stripped for display. A name made only of
  // such marks is kept whole, since stripping it would leave nothing to show.
  const struct {
    const char* name;
    const char* shown;
  } names[] = {{"  ↳ - ALT", "ALT"}, {"• · Basophils", "Basophils"}, {"•••", "•••"}, {"Glucose", "Glucose"}};
  for (const auto& c : names) EXPECT_EQ(bloodResult({{"parameter", {{"name", c.name}}}}).displayParamName(), c.shown) << c.name;
  // The flag is compared exactly, so lower case and abbreviations do not count as abnormal.
  for (const char* flag : {"high", "H", "NORMAL"}) EXPECT_FALSE(bloodResult({{"flag", flag}}).isAbnormal()) << flag;
  for (const char* flag : {"HIGH", "LOW"}) EXPECT_TRUE(bloodResult({{"flag", flag}}).isAbnormal()) << flag;
  VetraneBloodTestInterpretation i;
  i.hu = "";
  // An empty Hungarian text counts as missing, and with no English text either there is nothing to
  // return.
  EXPECT_FALSE(i.textForLocale("hu").has_value());
  i.en = "fine";
  // English stands in both for a language without a text of its own and for the empty Hungarian
  // one.
  EXPECT_EQ(i.textForLocale("de"), "fine");
  EXPECT_EQ(i.textForLocale("hu"), "fine");
  EXPECT_TRUE(i.hasText());
  EXPECT_FALSE(VetraneBloodTestInterpretation::fromJson({{"en", "  "}}).hasText());
  EXPECT_THROW(VetraneBloodTestInterpretation::fromJson({{"generatedAt", 5}}), std::exception);
}

TEST(VetraneBloodTestRules, SectionsInOrderAndTitles) {
  // A null category leaves the key out altogether, which the sections treat differently from an
  // empty string.
  const auto result = [](const char* category, int order, const char* name) {
    json p{{"name", name}, {"sortOrder", order}};
    if (category) p["category"] = category;
    return json{{"parameter", p}};
  };
  // Deliberately shuffled, so neither the section order nor the order within chemistry can come
  // from the input.
  const auto d = VetraneBloodTestDetail::fromJson(
      {{"id", "t"},
       {"testDate", "2024-05-03"},
       {"testResults", json::array({result("URINE_SEDIMENT", 1, "pH"), result("CHEMISTRY", 2, "ALT"),
                                    result(nullptr, 0, "Odd"), result("HEMATOLOGY", 5, "RBC"),
                                    result("CHEMISTRY", 1, "Urea"), result("", 0, "Blank")})}});
  const auto sections = vetraneBloodTestSections(d);
  std::vector<std::string> order;
  for (const auto& s : sections) order.push_back(s.category);
  // A result without a category goes under "OTHER", while an empty category keeps a section of its
  // own, placed last.
  EXPECT_EQ(order, (std::vector<std::string>{"HEMATOLOGY", "CHEMISTRY", "URINE_SEDIMENT", "OTHER", ""}));
  EXPECT_EQ(sections[1].results[0].paramName, "Urea") << "by the parameters' order";
  EXPECT_EQ(vetraneBloodCategoryTitle("HEMATOLOGY", true), "Hematológia");
  EXPECT_EQ(vetraneBloodCategoryTitle("CHEMISTRY", false), "Chemistry");
  // Without a translation the key itself is turned into words, so the title is English even when
  // Hungarian is asked for.
  EXPECT_EQ(vetraneBloodCategoryTitle("URINE_SEDIMENT", true), "Urine Sediment");
  EXPECT_EQ(vetraneBloodCategoryTitle("OTHER", false), "Other");
  EXPECT_EQ(vetraneBloodCategoryTitle("", false), "");
  // A copy read back from the cache has no categories: one section "Other" in stored order.
  const auto cached = VetraneBloodTestDetail::fromJson(bloodDetailToCacheJson(d));
  ASSERT_EQ(vetraneBloodTestSections(cached).size(), 1u);
  // The parameters' sort order is not kept either. If it were, "Odd" or "Blank" with order 0 would
  // come before "pH" with 1.
  EXPECT_EQ(vetraneBloodTestSections(cached)[0].results.front().paramName, "pH");
}

TEST(VetraneBloodTestRules, ValueReferenceAndAgeTexts) {
  // Numbers round to two decimals and lose trailing zeros, so 0.004 becomes 0.00 and then "0". A
  // text value is trimmed and wins over the number; when it is blank and there is no number, the
  // dash is shown.
  const struct {
    json result;
    const char* value;
  } values[] = {{{{"value", 12.50}}, "12.5"},      {{{"value", 0.004}}, "0"},   {{{"value", 12}}, "12"},
                {{{"value", 3.14159}}, "3.14"},    {{{"value", 7.001}}, "7"},   {{{"valueText", " 5+ "}, {"value", 5}}, "5+"},
                {{{"valueText", "  "}}, "—"},      {json::object(), "—"}};
  for (const auto& c : values) EXPECT_EQ(vetraneFormatBloodValue(bloodResult(c.result)), c.value) << c.result.dump();
  // "cat" reads the first pair of bounds and "cat2" the second. A range needs both ends, so a lone
  // minimum gives the dash.
  const auto ranged = bloodResult({{"parameter", {{"catRefMin", 3.5}, {"catRefMax", 12}, {"cat2RefMin", 1}}}});
  EXPECT_EQ(vetraneFormatBloodReference(ranged, "cat"), "3.5 - 12");
  EXPECT_EQ(vetraneFormatBloodReference(ranged, "cat2"), "—") << "the second pair lacks its upper bound";
  EXPECT_EQ(vetraneFormatBloodReference(bloodResult(json::object()), "cat"), "—");
  // Only completed months count: the day before the first birthday is still 11 months, and the
  // birthday itself switches to years.
  EXPECT_EQ(vetraneAgeAtBloodTest("2020-03-15", "2021-03-14", false), "11m old");
  EXPECT_EQ(vetraneAgeAtBloodTest("2020-03-15", "2021-03-15", false), "1 year old");
  EXPECT_EQ(vetraneAgeAtBloodTest("2020-03-15", "2021-03-15", true), "1 éves");
  EXPECT_EQ(vetraneAgeAtBloodTest("2021-06-01", "2021-03-15", false), "1m old") << "born after the test";
  EXPECT_EQ(vetraneAgeAtBloodTest("2019-01-01", "2024-05-03", true), "5 éves");
  // January to May is four calendar months, but the 3rd comes before the 10th, so three are
  // complete.
  EXPECT_EQ(vetraneAgeAtBloodTest("2024-01-10", "2024-05-03", true), "3 hó");
  EXPECT_FALSE(vetraneAgeAtBloodTest(std::nullopt, "2024-05-03", false));
  EXPECT_FALSE(vetraneAgeAtBloodTest("soon", "2024-05-03", false));
  EXPECT_TRUE(vetraneLooksReadable("Alanin-aminotranszferáz"));
  // Accented letters pass, but a question mark in the middle of a word marks the text as garbled.
  EXPECT_FALSE(vetraneLooksReadable("Gl I?kóz"));
  // The bytes C2 85 are U+0085, a control character in UTF-8. The literal is split before "b"
  // because b is a hex digit and would otherwise be read as part of the \x85 escape.
  EXPECT_FALSE(vetraneLooksReadable(std::string("a\xC2\x85" "b")));
  EXPECT_FALSE(vetraneLooksReadable(""));
}

}  // namespace
}  // namespace vantrel
