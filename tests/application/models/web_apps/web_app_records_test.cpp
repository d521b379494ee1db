// Web-app records in their JSON form, the address and letter rules, and the icon tables.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "application/models/web_apps/web_app_block_rule.h"
#include "application/models/web_apps/web_app_icon_tables.h"
#include "application/models/web_apps/web_app_records.h"

using namespace vantrel;
using nlohmann::json;

TEST(WebAppUrlRule, AcceptsHttpsOnlyInItsNormalForm) {
  const std::pair<const char*, std::optional<std::string>> cases[] = {
      {"example.com/path", "https://example.com/path"},
      {"  example.com  ", "https://example.com"},
      {"HTTPS://Example.COM/Path?q=1", "https://example.com/Path?q=1"},
      {"https://shop.example:8443/a", "https://shop.example:8443/a"},
      {"http://example.com", std::nullopt},
      {"ftp://example.com", std::nullopt},
      {"javascript://example.com/%0Aalert(1)", std::nullopt},
      {"https://", std::nullopt},
      {"   ", std::nullopt},
      {"", std::nullopt},
      {"https://exa mple.com", std::nullopt},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(normalizeWebAppUrl(in), out) << in;
}

// Other characters are dropped before the limit of four applies: "a-b c" gives "ABC", and "hello
// world" stops at "HELL". When nothing is left, as with accented letters or bytes that are not
// UTF-8, the result is nullopt and not an empty string.
TEST(WebAppLetterRule, KeepsUpToFourAsciiLettersAndDigitsInUpperCase) {
  const std::pair<const char*, std::optional<std::string>> cases[] = {
      {"a-b c", "ABC"}, {"hello world", "HELL"}, {"\u00e1\u00e9\u0151", std::nullopt},
      {"12345", "1234"}, {"a b!", "AB"},        {"", std::nullopt},
      {"\xff\xfe", std::nullopt},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(normalizeWebAppLetterIconText(in), out) << in;
}

TEST(WebAppEntryJson, ReadsTrimmedFieldsAndTheShadeUnderEitherKey) {
  auto read = [](json o) { return WebAppEntry::fromJson(o); };
  // The shade stands only under letterIconShade here, so this also shows that the key is still
  // read when iconShade is missing. The unreadable updatedAt must not fail the parse.
  const auto e = read({{"id", " app_1 "}, {"name", " Maps "}, {"url", "https://maps.example"},
                       {"builtInIconId", " map "}, {"letterIconText", "m-x"}, {"letterIconShade", "mint"},
                       {"createdAt", "2024-05-01T10:30:00Z"}, {"updatedAt", "nonsense"}});
  EXPECT_EQ(e.id, "app_1");
  EXPECT_EQ(e.name, "Maps");
  EXPECT_EQ(e.builtInIconId, std::optional<std::string>("map"));
  // Stored letter text goes through the same rule as typed text, so "m-x" loses its dash and
  // becomes upper case.
  EXPECT_EQ(e.letterIconText, std::optional<std::string>("MX"));
  EXPECT_EQ(e.iconShade, std::optional<std::string>("mint"));
  EXPECT_EQ(formatIsoTime(e.createdAt), "2024-05-01T10:30:00.000Z");
  EXPECT_FALSE(e.galleryIconUrl);
  // Both keys: the newer wins; an empty newer one reads empty, and the derived id is violet.
  EXPECT_EQ(read({{"iconShade", "pink"}, {"letterIconShade", "mint"}}).iconShade, std::optional<std::string>("pink"));
  const auto blank = read({{"iconShade", ""}, {"letterIconShade", "mint"}});
  EXPECT_EQ(blank.iconShade, std::optional<std::string>(""));
  EXPECT_EQ(blank.iconShadeId(), "violet");
  // No times at all: one reading of the clock for both.
  const auto fresh = read(json::object());
  EXPECT_EQ(fresh.createdAt, fresh.updatedAt);
  // The lower bound tells a clock reading from an epoch default, which would satisfy the equality
  // above as well.
  EXPECT_GT(fresh.createdAt, nowTimestamp() - std::chrono::minutes(1));
}

TEST(WebAppEntryJson, WritesTheShadeUnderBothKeysAndLeavesAbsentFieldsOut) {
  WebAppEntry e;
  e.id = "app_1";
  e.name = "Maps";
  e.url = "https://maps.example";
  e.iconShade = "mint";
  // 12:30 at +02:00 is 10:30 UTC. The offset is not kept: the entry is written back in UTC with
  // milliseconds.
  e.createdAt = e.updatedAt = *parseIsoTime("2024-05-01T12:30:00+02:00");
  const auto j = e.toJson();
  EXPECT_EQ(j["iconShade"], "mint");
  EXPECT_EQ(j["letterIconShade"], "mint");
  EXPECT_FALSE(j.contains("letterIconText"));
  EXPECT_FALSE(j.contains("builtInIconId"));
  EXPECT_FALSE(j.contains("galleryIconUrl"));
  EXPECT_EQ(j["createdAt"], "2024-05-01T10:30:00.000Z");
  // Going through text shows that the two shade keys read back as one field and that absent fields
  // stay absent.
  EXPECT_EQ(WebAppEntry::fromJson(json::parse(j.dump())), e);
}

TEST(WebAppEntryJson, CopyWithKeepsIdentityAndClearsOrKeepsEachIconField) {
  WebAppEntry e;
  e.id = "app_1";
  e.createdAt = *parseIsoTime("2024-01-01T00:00:00Z");
  e.galleryIconUrl = "/api/media/files/f1";
  e.letterIconText = "AB";
  e.iconShade = "pink";
  const auto later = *parseIsoTime("2025-01-01T00:00:00Z");
  // An icon field is passed as a value with a clear flag. No value with true empties the field, no
  // value without the flag keeps it, and "sky" replaces "pink". The id and createdAt are not
  // parameters, so a copy cannot change them.
  const auto c = e.copyWith("New", "https://n.example", later, std::nullopt, {std::nullopt, true}, {}, {"sky", false});
  EXPECT_EQ(c.id, "app_1");
  EXPECT_EQ(c.createdAt, e.createdAt);
  EXPECT_EQ(c.updatedAt, later);
  EXPECT_FALSE(c.galleryIconUrl);
  EXPECT_EQ(c.letterIconText, std::optional<std::string>("AB"));  // absent value keeps the current one
  EXPECT_EQ(c.iconShade, std::optional<std::string>("sky"));
  EXPECT_FALSE(c.builtInIconId);
}

TEST(WebAppsCatalogJson, DropsIncompleteEntriesKeepsTwentyFiveAndReadsTheRowSize) {
  json many = {{"entries", json::array()}};
  // The two unusable elements come first on purpose of the count: 32 elements go in, these two are
  // dropped, and the limit of 25 then applies to the 30 good ones, giving a0 to a24. Were the
  // limit applied before the filter, only 23 would remain.
  many["entries"].push_back({{"id", "x"}, {"name", "No address"}, {"url", ""}});
  many["entries"].push_back("not an object");
  for (int i = 0; i < 30; ++i)
    many["entries"].push_back({{"id", "a" + std::to_string(i)}, {"name", "App"}, {"url", "https://x.example"}});
  const auto c = WebAppsCatalog::fromJson(many);
  ASSERT_EQ(c.entries.size(), 25u);
  EXPECT_EQ(c.entries.front().id, "a0");
  EXPECT_EQ(c.entries.back().id, "a24");
  EXPECT_FALSE(c.updatedAt);
  // 3 and 5 are accepted as they are. 6 becomes the default 4 and is not clamped to 5, and a
  // number held in a string is not converted.
  for (const auto& [per, read] : std::vector<std::pair<json, int>>{{4.9, 4}, {6, 4}, {3, 3}, {5, 5}, {"5", 4}, {nullptr, 4}})
    EXPECT_EQ(WebAppsCatalog::fromJson({{"iconsPerRow", per}}).iconsPerRow, read) << per;
  EXPECT_TRUE(WebAppsCatalog::fromJson({{"entries", "nope"}}).entries.empty());
  const auto stamped = WebAppsCatalog::fromJson({{"updatedAt", "2024-05-01T10:30:00Z"}});
  ASSERT_TRUE(stamped.updatedAt);
  EXPECT_EQ(stamped.toJson()["updatedAt"], "2024-05-01T10:30:00.000Z");
  EXPECT_FALSE(WebAppsCatalog{}.toJson().contains("updatedAt"));
}

// The row counts are exact, so adding or removing a shade or pictogram means changing them here
// too.
TEST(WebAppIconTables, LookupsFallBackToTheFirstRowAndShadesFollowThePictogramsInk) {
  EXPECT_EQ(webAppLetterShades().size(), 6u);
  EXPECT_EQ(webAppBuiltInIcons().size(), 31u);
  EXPECT_EQ(webAppBuiltInIconById(std::string("nope")).id, "globe");
  EXPECT_EQ(webAppBuiltInIconById(std::nullopt).id, "globe");
  EXPECT_EQ(webAppLetterShadeById(std::string("nope")).id, "violet");
  EXPECT_EQ(webAppShadeIdForBuiltIn(std::string("kitten")), "amber");
  EXPECT_EQ(webAppShadeIdForBuiltIn(std::string("rocket")), "pink");
  // An unknown pictogram ends at violet, the same shade that an unknown shade id gives.
  EXPECT_EQ(webAppShadeIdForBuiltIn(std::string("nope")), "violet");
  // ABCD at 46: 11.04 with -0.6; A at 92: 40.48 with -0.2.
  EXPECT_NEAR(webAppLetterFontFactor(4) * 46, 11.04, 1e-9);
  EXPECT_DOUBLE_EQ(webAppLetterSpacing(4), -0.6);
  // The factor is the font size as a share of the icon size: 40.48 / 92 is 0.44 for one letter and
  // 11.04 / 46 is 0.24 for four. The spacing depends on the letter count alone and does not grow
  // with the icon.
  EXPECT_NEAR(webAppLetterFontFactor(1) * 92, 40.48, 1e-9);
  EXPECT_DOUBLE_EQ(webAppLetterSpacing(1), -0.2);
}

TEST(WebAppBlockRuleJson, ReadsTypeTrimmedTextsAndAnEpochForABadTime) {
  const auto d = WebAppBlockRule::fromJson({{"id", " r1 "}, {"type", "domain"}, {"value", " ads.example "},
                                            {"label", " Ads "}, {"createdAt", "2024-05-01T10:30:00Z"}});
  EXPECT_EQ(d.id, "r1");
  EXPECT_EQ(d.type, WebAppBlockRuleType::domain);
  EXPECT_EQ(d.value, "ads.example");
  EXPECT_EQ(d.label, "Ads");
  // The match is exact, so "Domain" with a capital is no domain rule. Any of these values reads as
  // selector and does not fail the parse.
  for (const json& type : {json("Domain"), json("css"), json(nullptr)})
    EXPECT_EQ(WebAppBlockRule::fromJson({{"type", type}}).type, WebAppBlockRuleType::selector) << type;
  // A bad time becomes the epoch here, whereas a web-app entry without times takes the current
  // clock.
  const auto bad = WebAppBlockRule::fromJson({{"createdAt", "yesterday"}});
  EXPECT_EQ(bad.createdAt, Timestamp{});
  // rfind with position 0 is a prefix test, so the fraction and zone after the seconds are left
  // open.
  EXPECT_EQ(bad.toJson()["createdAt"].get<std::string>().rfind("1970-01-01T00:00:00", 0), 0u);
}
