/*
 * Checks the list of facts, whose first entry is computed from the given day while the rest are
 * not live, and the column count for a width.
 */
#include "application/core/settings/fun_facts.h"

#include <gtest/gtest.h>

using namespace vantrel;

// Day 0 is 18 June 2026, and earlier dates also give "0". Three years on it is 3 * 365 + 1 = 1096,
// for 29 February 2028.
TEST(FunFacts, TheLiveFactCountsWholeDaysSinceTheBirthAndComesFirst) {
  const struct {
    LocalDate today;
    const char* days;
  } cases[] = {{{2026, 6, 18}, "0"}, {{2026, 6, 19}, "1"}, {{2026, 1, 1}, "0"}, {{2027, 6, 18}, "365"}, {{2029, 6, 18}, "1096"}};
  for (const auto& c : cases) {
    const auto facts = appFunFacts("Days", "Born", c.today);
    ASSERT_EQ(facts.size(), 14u);
    EXPECT_TRUE(facts[0].live);
    EXPECT_EQ(facts[0].value, c.days) << c.today.year << "-" << c.today.month << "-" << c.today.day;
    EXPECT_EQ(facts[0].title, "Days");
    EXPECT_EQ(facts[0].emoji, "🎂");
    for (std::size_t i = 1; i < facts.size(); ++i) EXPECT_FALSE(facts[i].live) << i;
  }
  const auto facts = appFunFacts("", "", {2026, 6, 18});
  EXPECT_EQ(facts[1].value, "184,877");
  EXPECT_EQ(facts[13].value, "v3.9.6");
}

// The limit is inclusive: 900 already gets three.
TEST(FunFacts, ThreeColumnsFrom900Pixels) {
  EXPECT_EQ(funFactColumns(899), 2);
  EXPECT_EQ(funFactColumns(900), 3);
  EXPECT_EQ(funFactColumns(320), 2);
}
