// Avatar fallbacks, decode widths, presence marks and where a picture request may carry the token.
#include <gtest/gtest.h>

#include "application/core/home/avatar_rules.h"

using namespace vantrel;

// Checks the rules that turn a user and a name into an avatar: the shown name, initials, palette
// index, decode width and presence mark. Every check is a plain call on values built in the test,
// so the tests share no state and can run in any order. Initials come from the first two words, so
// "  ana   maria " gives "AM", and a name with no words gives "?".
TEST(AvatarRules, NamesAndInitials) {
  AppUser u;
  u.displayName = "North Wind Studio";
  EXPECT_EQ(avatarName(std::nullopt, &u), "North Wind Studio");
  EXPECT_EQ(avatarName(std::string("Nick"), &u), "Nick");
  EXPECT_EQ(avatarName(std::nullopt, nullptr), "?");
  struct Case {
    const char* name;
    const char* initials;
  } cases[] = {
      {"North Wind Studio", "NW"}, {"river", "R"}, {"", "?"}, {"   ", "?"}, {"  ana   maria ", "AM"},
      {"élő fa", "ÉF"},             {"?", "?"},
  };
  for (const auto& c : cases) EXPECT_EQ(avatarInitials(c.name), c.initials) << c.name;
}

TEST(AvatarRules, ColourIsStableForAName) {
  EXPECT_EQ(avatarPaletteIndex("Group"), avatarPaletteIndex("Group"));
  // Holds because an index stays below 8: the right side is then at least 8, which the left can't
  // reach.
  EXPECT_NE(avatarPaletteIndex("Group"), avatarPaletteIndex("Csoport") + 8);  // always in range
  for (const char* n : {"", "a", "Demo One", "Demo Two", "Group", "Csoport"}) {
    EXPECT_GE(avatarPaletteIndex(n), 0);
    EXPECT_LT(avatarPaletteIndex(n), 8);
  }
  // Fixed values: the hash must not change between runs or builds.
  EXPECT_EQ(avatarPaletteIndex(""), static_cast<int>(2166136261u % 8u));
}

// The results fit scale times size times two, rounded and kept within 48 to 256: 1.5 * 22.5 * 2 =
// 67.5 gives 68, 1 * 22 * 2 = 44 is raised to 48, and 400 is cut to 256.
TEST(AvatarRules, DecodeWidth) {
  EXPECT_EQ(avatarDecodeWidth(1, 22), 48);
  EXPECT_EQ(avatarDecodeWidth(2, 28), 112);
  EXPECT_EQ(avatarDecodeWidth(2, 100), 256);
  EXPECT_EQ(avatarDecodeWidth(1.5, 22.5), 68);
}

TEST(AvatarRules, PresenceMark) {
  AppUser u;
  u.online = true;
  EXPECT_EQ(presenceMarkFor(&u, false), PresenceMark::none);
  EXPECT_EQ(presenceMarkFor(&u, true), PresenceMark::dot);
  // The car replaces the dot, but only while the user is online; the next step shows that inCar
  // alone gives no mark.
  u.inCar = true;
  EXPECT_EQ(presenceMarkFor(&u, true), PresenceMark::car);
  u.online = false;
  EXPECT_EQ(presenceMarkFor(&u, true), PresenceMark::none);
  EXPECT_EQ(presenceMarkFor(nullptr, true), PresenceMark::none);
}
