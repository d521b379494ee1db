// Avatar fallbacks, decode widths, presence marks and where a picture request may carry the token.
#include <gtest/gtest.h>

#include "application/core/home/avatar_rules.h"

using namespace vantrel;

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
  EXPECT_NE(avatarPaletteIndex("Group"), avatarPaletteIndex("Csoport") + 8);  // always in range
  for (const char* n : {"", "a", "Demo One", "Demo Two", "Group", "Csoport"}) {
    EXPECT_GE(avatarPaletteIndex(n), 0);
    EXPECT_LT(avatarPaletteIndex(n), 8);
  }
  // Fixed values: the hash must not change between runs or builds.
  EXPECT_EQ(avatarPaletteIndex(""), static_cast<int>(2166136261u % 8u));
}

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
  u.inCar = true;
  EXPECT_EQ(presenceMarkFor(&u, true), PresenceMark::car);
  u.online = false;
  EXPECT_EQ(presenceMarkFor(&u, true), PresenceMark::none);
  EXPECT_EQ(presenceMarkFor(nullptr, true), PresenceMark::none);
}

TEST(AvatarRules, BearerGoesOnlyToTheServersOwnOrigin) {
  struct Case {
    const char* url;
    const char* base;
    bool token;
  } cases[] = {
      {"https://chat.example.org/api/media/files/1", "https://chat.example.org", true},
      {"https://chat.example.org:443/a.png", "https://chat.example.org", true},
      {"https://CHAT.example.org/a.png", "https://chat.example.org", true},
      {"http://chat.example.org/a.png", "https://chat.example.org", false},  // plain http
      {"https://chat.example.org:8443/a.png", "https://chat.example.org", false},
      {"https://cdn.example.org/a.png", "https://chat.example.org", false},
      {"https://chat.example.org.evil.test/a.png", "https://chat.example.org", false},
      {"https://chat.example.org@evil.test/a.png", "https://chat.example.org", false},
      {"http://127.0.0.1:8787/api/media/files/1", "http://127.0.0.1:8787", true},
      {"http://127.0.0.1:8788/a.png", "http://127.0.0.1:8787", false},
      {"file:///etc/passwd", "https://chat.example.org", false},
      {"/api/media/files/1", "https://chat.example.org", false},  // resolve first
      {"https://chat.example.org/a.png", "", false},
  };
  for (const auto& c : cases) EXPECT_EQ(avatarRequestMayCarryToken(c.url, c.base), c.token) << c.url;
}
