/*
 * Checks how the emoji catalog finds, names and converts emoji in message text, first with its
 * built-in ids and then with packs read from disk. The catalog is static, process-wide state, so
 * the fixture resets it around each test. Tests that need packs write small manifests with
 * writePacks() and then call load(), in that order, because writePacks() also points the catalog
 * at the temp folder. The two closing fixture tests load the packs from the build output instead,
 * so they need that output to exist.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "application/core/chat/composer/text_units.h"
#include "application/core/chat/emoji/emoji_catalog.h"
#include "platform/async/task.h"
#include "support/test_env.h"

namespace vantrel {
namespace {

namespace fs = std::filesystem;
using composer_text::toUtf8;

std::string u(char32_t c) { return toUtf8(c); }
const std::string kThumb = u(0x1F44D), kLight = u(0x1F3FB), kDark = u(0x1F3FF), kFe0f = u(0xFE0F);

class EmojiCatalogTest : public ::testing::Test {
 protected:
  // Reset on both sides: a test starts on the built-in ids whatever ran before it, and the packs
  // it loaded do not leak into tests that lack this fixture.
  void SetUp() override { EmojiCatalog::resetForTesting(); }
  void TearDown() override { EmojiCatalog::resetForTesting(); }

  // Six manifests under a temp assets folder; packs not given are empty.
  void writePacks(const std::map<std::string, std::string>& emojisByPack) {
    // Writes a manifest for packs the caller left out too, since a missing one makes the whole
    // load fail.
    for (const auto& key : EmojiCatalog::packKeys()) {
      fs::create_directories(dir_.path() / "emoji" / key);
      // The stream is a temporary, so the file is flushed and closed at the end of this statement,
      // before any load reads it.
      std::ofstream(dir_.path() / "emoji" / key / "manifest.json")
          << "{\"emojis\":[" << (emojisByPack.count(key) ? emojisByPack.at(key) : "") << "]}";
    }
    EmojiCatalog::setAssetsDir(dir_.path().string());
  }
  // blockOn() waits for the task and lets its exception through, which the broken-manifest test
  // relies on.
  void load() { platform::blockOn(EmojiCatalog::loadAllPacks()); }

  testsupport::TempDir dir_;
};

// Builds one manifest entry by plain concatenation, without escaping, so arguments must be valid
// inside a JSON string. `extra` is raw JSON and has to bring its own leading comma, as in
// ,"label":"Big smile".
std::string entry(const std::string& id, const std::string& cp, const std::string& extra = "") {
  return "{\"id\":\"" + id + "\",\"codepoint\":\"" + cp + "\",\"file\":\"" + id + ".json\"" + extra + "}";
}

TEST_F(EmojiCatalogTest, TokensBeforeLoadingUseTheBuiltInIds) {
  struct Case {
    std::string text;
    bool token, only;
  };
  // Ids match case-sensitively and as a whole, and an unknown id such as cat is plain text.
  // Whitespace and stray skin tones do not stop a text from being emoji-only, but at least one
  // token must be there: two tones alone fail. A token also counts inside a word, as in a:smile:b.
  const std::vector<Case> cases = {
      {":blush:", true, true},
      {"  :smile:  :grin: ", true, true},
      {":smile: hello", true, false},
      {":Smile:", false, false},
      {":smile_x:", false, false},
      {":cat:", false, false},
      {kLight + kDark, false, false},
      {":smile:" + kLight, true, true},
      {"   ", false, false},
      {"a:smile:b", true, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(EmojiCatalog::containsToken(c.text), c.token) << c.text;
    EXPECT_EQ(EmojiCatalog::isAnimatedEmojiOnlyText(c.text), c.only) << c.text;
  }
  EXPECT_FALSE(EmojiCatalog::isAnimatedEmojiOnlyText(std::nullopt));
  EXPECT_EQ(EmojiCatalog::tokenFor("x"), ":x:");
}

TEST_F(EmojiCatalogTest, LabelsAndAssetPathsWithoutEntries) {
  EXPECT_EQ(EmojiCatalog::labelForId("heart-eyes"), "Heart Eyes");
  // Hyphens split the id into capitalised words and empty parts are dropped, so "a--b-" gives "A
  // B" without extra spaces.
  EXPECT_EQ(EmojiCatalog::labelForId("a--b-"), "A B");
  // An id that no pack holds still gets a path, in yellow_heads.
  EXPECT_EQ(EmojiCatalog::assetForId("nope"), "assets/emoji/yellow_heads/nope.json");
  EXPECT_EQ(EmojiCatalog::stillAssetFor("flags", "x"), "assets/emoji/flags/stills/x.png");
  EXPECT_EQ(EmojiCatalog::unicodeCharForId("smile"), std::nullopt);
  EXPECT_EQ(platform::blockOn(EmojiCatalog::stillPngBytesFor("smile")), std::nullopt);
}

// A placeholder is one private-use character, U+E100 plus the id's index in the list. The built-in
// list has 24 ids, so smile (index 0) is U+E100, blush (index 23) is U+E117, and U+E118 names
// nothing.
TEST_F(EmojiCatalogTest, PlaceholdersNumberTheBuiltInListUntilLoaded) {
  EXPECT_EQ(EmojiCatalog::idFromComposerPlaceholder(u(0xE100)), "smile");
  EXPECT_EQ(EmojiCatalog::idFromComposerPlaceholder(u(0xE0FF)), std::nullopt);
  EXPECT_EQ(EmojiCatalog::idFromComposerPlaceholder(u(0xE100 + 24)), std::nullopt);
  EXPECT_EQ(EmojiCatalog::idFromComposerPlaceholder(""), std::nullopt);
  EXPECT_EQ(EmojiCatalog::composerPlaceholderFor("blush"), u(0xE100 + 23));
  EXPECT_EQ(EmojiCatalog::composerPlaceholderFor("cat"), "");
  // Only characters that map to an id are expanded; the real emoji and the private-use character
  // just below the range pass through unchanged.
  EXPECT_EQ(EmojiCatalog::expandComposerPlaceholders("a" + u(0xE100) + kThumb + u(0xE0FF)), "a:smile:" + kThumb + u(0xE0FF));
  // grin has index 2, hence U+E102. An id outside the list has no placeholder, so its token stays
  // as text.
  EXPECT_EQ(EmojiCatalog::compressTokensForComposer("hi :grin: :cat:"), "hi " + u(0xE102) + " :cat:");
  EXPECT_TRUE(EmojiCatalog::textHasComposerPlaceholders("x" + u(0xE101)));
  EXPECT_FALSE(EmojiCatalog::textHasComposerPlaceholders("x" + u(0xE100 + 24) + u(0xE0FF)));
}

TEST_F(EmojiCatalogTest, PlaceholdersBeyondIndex127AreNotComposerText) {
  std::string list;
  // 130 entries give indexes 0 to 129, two past the 128 that the composer can hold. They share a
  // codepoint because only their positions matter here.
  for (int i = 0; i < 130; ++i) list += (i ? "," : "") + entry("e" + std::to_string(i), "1f600");
  writePacks({{"yellow_heads", list}});
  load();
  EXPECT_EQ(EmojiCatalog::composerPlaceholderFor("e127"), u(0xE17F));
  EXPECT_EQ(EmojiCatalog::composerPlaceholderFor("e128"), "");
  // Without a placeholder the token has to survive as typed, or the emoji would be lost from the
  // text.
  EXPECT_EQ(EmojiCatalog::compressTokensForComposer(":e128: :e0:"), ":e128: " + u(0xE100));
  // The readers still accept the whole list, but no composer text holds U+E180 or beyond.
  EXPECT_EQ(EmojiCatalog::idFromComposerPlaceholder(u(0xE180)), "e128");
  EXPECT_FALSE(EmojiCatalog::textHasComposerPlaceholders("a" + u(0xE180) + u(0xE181)));
  EXPECT_TRUE(EmojiCatalog::textHasComposerPlaceholders("a" + u(0xE17F)));
}

TEST_F(EmojiCatalogTest, LoadingIndexesPacksInOrder) {
  // The id dup sits in two packs on purpose, and "zz" is not hexadecimal: the entry loads and its
  // id is known, but it has no character.
  writePacks({{"yellow_heads", entry("smile", "1f604", ",\"label\":\"Big smile\"") + "," + entry("dup", "1f600")},
              {"flags", entry("dup", "1f1ed_1f1fa") + "," + entry("bad-cp", "zz")}});
  load();
  EXPECT_TRUE(EmojiCatalog::isLoaded());
  EXPECT_TRUE(EmojiCatalog::isKnownId("smile"));
  EXPECT_FALSE(EmojiCatalog::isKnownId("blush"));  // only the manifests count now
  // In the index by id the later pack wins, and flags comes after yellow_heads.
  EXPECT_EQ(EmojiCatalog::packIdForId("dup"), "flags");
  EXPECT_EQ(EmojiCatalog::labelForId("smile"), "Big smile");
  // A loaded entry without a label shows its id unchanged; the capitalised form "Dup" is for ids
  // that have no entry.
  EXPECT_EQ(EmojiCatalog::labelForId("dup"), "dup");
  EXPECT_EQ(EmojiCatalog::unicodeCharForId("dup"), u(0x1F1ED) + u(0x1F1FA));
  EXPECT_EQ(EmojiCatalog::unicodeCharForId("bad-cp"), std::nullopt);
  // The list runs across packs: smile 0, dup 1, dup 2, bad-cp 3. Dropping the repeated id would
  // shift the later ones, and U+E102 would then mean bad-cp.
  EXPECT_EQ(EmojiCatalog::idFromComposerPlaceholder(u(0xE102)), "dup");  // duplicates stay in the list
  const auto packs = platform::blockOn(EmojiCatalog::loadAllPacks());
  // An assertion that stops the test, because the lines below index up to packs[5].
  ASSERT_EQ(packs.size(), 6u);
  EXPECT_EQ(packs[0].packId, "yellow_heads");
  EXPECT_EQ(packs[0].emojis[1].assetPath(), "assets/emoji/yellow_heads/dup.json");
  EXPECT_EQ(packs[0].emojis[0].label, "Big smile");
  EXPECT_EQ(packs[5].emojis[0].codepoint, "1f1ed_1f1fa");
  // Each pack answers for its own entry of a repeated id.
  EXPECT_EQ(EmojiCatalog::entryFor("yellow_heads", "dup")->codepoint, "1f600");
  EXPECT_EQ(EmojiCatalog::entryFor("flags", "dup")->codepoint, "1f1ed_1f1fa");
  EXPECT_FALSE(EmojiCatalog::entryFor("food_drink", "dup").has_value());
  // Three outcomes for a token: the character where the codepoint is readable, the bare id where
  // the entry has none, and the untouched token for an unknown id.
  EXPECT_EQ(EmojiCatalog::expandTokensForPlainPreview(":smile: :bad-cp: :zzz:"), u(0x1F604) + " bad-cp :zzz:");
}

TEST_F(EmojiCatalogTest, ABrokenManifestFailsAndStoresNothing) {
  // The manifest is valid JSON, but the id is a number where a string is needed.
  writePacks({{"food_drink", "{\"id\":1,\"codepoint\":\"1f600\",\"file\":\"a.json\"}"}});
  EXPECT_ANY_THROW(load());
  EXPECT_FALSE(EmojiCatalog::isLoaded());
  // After a failed load the built-in ids still answer, so nothing of the partly read packs took
  // their place.
  EXPECT_TRUE(EmojiCatalog::isKnownId("blush"));
  // Rewriting the six manifests removes the bad entry, so the missing file below is the only
  // reason left for the second failure.
  writePacks({});
  fs::remove(dir_.path() / "emoji" / "flags" / "manifest.json");
  EXPECT_ANY_THROW(load());
  EXPECT_FALSE(EmojiCatalog::isLoaded());
}

TEST_F(EmojiCatalogTest, UnicodeUpgrade) {
  EXPECT_EQ(EmojiCatalog::upgradeUnicodeEmojisToTokens("hi " + kThumb), "hi " + kThumb);  // not loaded
  // No entry is the plain thumb, and the light one comes first. Order matters: the first toned
  // entry also answers for the bare thumb and for tones that have no entry of their own.
  writePacks({{"yellow_heads", entry("thumbs-up-light", "1f44d_1f3fb") + "," + entry("thumbs-up-dark", "1f44d_1f3ff") +
                                   "," + entry("heart", "2764_fe0f") + "," + entry("sun", "2600") + "," +
                                   entry("ok-hand", "1f44c")}});
  load();
  struct Case {
    std::string in, out;
  };
  const std::vector<Case> cases = {
      {"a " + kThumb + " b", "a :thumbs-up-light: b"},  // the first entry registered the base
      {kThumb + kDark, ":thumbs-up-dark:"},   // an entry's own characters beat an earlier alias
      {u(0x1F44C) + u(0x1F3FD), ":ok-hand:"},  // a toned emoji without an entry: its untoned one
      {kThumb + u(0x1F3FD), ":thumbs-up-light:"},  // the base with every tone
      {u(0x2764), ":heart:"},                          // entry has FE0F, text has not
      {u(0x2600) + kFe0f, ":sun:"},                    // text has FE0F, entry has not
      {u(0x1F355), u(0x1F355)},                        // no animated counterpart
      {"plain", "plain"},
  };
  for (const auto& c : cases) EXPECT_EQ(EmojiCatalog::upgradeUnicodeEmojisToTokens(c.in), c.out) << c.in;
}

TEST(EmojiTextRules, UnicodeRunsAndSkinTones) {
  const std::string flag = u(0x1F1ED) + u(0x1F1FA);
  const std::string family = u(0x1F468) + u(0x200D) + u(0x1F469) + u(0x200D) + u(0x1F467);
  struct Case {
    std::string text;
    std::vector<std::string> runs;
  };
  // A run is a whole visible emoji: two regional indicators, an emoji with its tone, or a chain of
  // people held together by joiners. Two adjacent hearts stay two runs, and a tone with no emoji
  // before it is none.
  const std::vector<Case> cases = {
      {"x" + flag + "y", {flag}},
      {kThumb + kLight + " ok", {kThumb + kLight}},
      {family, {family}},
      {u(0x2764) + kFe0f + u(0x2764), {u(0x2764) + kFe0f, u(0x2764)}},
      {"no emoji", {}},
      {kLight, {}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> got;
    // Runs are half-open byte ranges into the UTF-8 text, so end minus begin is the length for
    // substr().
    for (const auto& r : findUnicodeEmojiRuns(c.text)) got.push_back(c.text.substr(r.begin, r.end - r.begin));
    EXPECT_EQ(got, c.runs) << c.text;
    EXPECT_EQ(EmojiCatalog::containsUnicodeEmoji(c.text), !c.runs.empty());
  }
  // The result is in bytes: one tone takes four in UTF-8.
  EXPECT_EQ(leadingOrphanSkinToneLength(kLight + "a"), 4u);
  EXPECT_EQ(leadingOrphanSkinToneLength("a" + kLight), 0u);
  EXPECT_EQ(stripOrphanEmojiSkinTones("a" + kLight + "b" + kDark), "ab");
  EXPECT_EQ(codepointStringToUnicode("1F44D_1f3fb"), kThumb + kLight);
  // Rejected in turn: no codepoint, an empty part before or after an underscore, no hexadecimal, a
  // value above U+10FFFF, and a surrogate.
  for (const char* bad : {"", "_1f600", "1f600_", "xyz", "110000", "d800"})
    EXPECT_EQ(codepointStringToUnicode(bad), std::nullopt) << bad;
}

TEST(EmojiTextRules, PrimaryEmoji) {
  // There is no fixture here, so the test returns the catalog to its built-in ids itself.
  EmojiCatalog::resetForTesting();
  // For an "emoji" message the given id is returned even though cat is not a built-in id.
  EXPECT_EQ(EmojiCatalog::primaryEmojiIdForMessage("cat", "", "emoji"), "cat");
  EXPECT_EQ(EmojiCatalog::primaryEmojiIdForMessage("", "hello :grin:", "text"), "grin");
  // Stricter than containsToken(): glued to a word, the token does not count.
  EXPECT_EQ(EmojiCatalog::primaryEmojiIdForMessage("", "hello:grin:", "text"), std::nullopt);
  // The unknown cat is skipped and the search goes on to the next token.
  EXPECT_EQ(EmojiCatalog::primaryEmojiIdForMessage("", ":cat: :wink:", "text"), "wink");
  EXPECT_EQ(EmojiCatalog::primaryEmojiIdForMessage("", ":grin:", "image"), std::nullopt);
}

// The packs the build drew from the emoji font (tools/emoji_assets) under the output folder.
TEST_F(EmojiCatalogTest, TheShippedPacksLoadAndHaveTheirFiles) {
  EmojiCatalog::setAssetsDir((testsupport::outDir() / "assets").string());
  const auto packs = platform::blockOn(EmojiCatalog::loadAllPacks());
  ASSERT_EQ(packs.size(), 6u);
  std::size_t total = 0;
  for (const auto& p : packs) {
    // Each pack holds its part of Unicode's emoji list, not a sample.
    EXPECT_GE(p.emojis.size(), 100u) << p.packId;
    // Summed for the check after the loop, which asks for far more than the 600 that six packs of
    // 100 would give.
    total += p.emojis.size();
    for (const auto& e : p.emojis) {
      ASSERT_TRUE(fs::exists(EmojiCatalog::resolveAsset(e.assetPath()))) << e.id;
      ASSERT_TRUE(fs::exists(EmojiCatalog::resolveAsset(e.stillAssetPath()))) << e.id;
      const auto unicode = codepointStringToUnicode(e.codepoint);
      ASSERT_TRUE(unicode.has_value()) << e.id;
      // Every emoji is found by its own characters, with or without its presentation selectors.
      EXPECT_EQ(EmojiCatalog::lookupUnicodeGlyph(*unicode), e.id) << e.codepoint;
      EXPECT_EQ(EmojiCatalog::packIdForId(e.id), p.packId) << e.id;  // ids are unique
      const auto found = EmojiCatalog::entryFor(p.packId, e.id);
      ASSERT_TRUE(found.has_value()) << e.id;
      EXPECT_EQ(found->codepoint, e.codepoint) << e.id;
    }
  }
  EXPECT_GT(total, 3000u);
  // The ids messages already carry stay where they were looked for.
  for (const auto& [pack, id] : std::vector<std::pair<std::string, std::string>>{
           {"yellow_heads", "smile"}, {"yellow_heads", "grin"}, {"yellow_heads", "blush"}, {"animals_nature", "cat"},
           {"celebrations", "party-popper"}, {"smileys_extra", "red-heart"}, {"smileys_extra", "thumbs-up-light"},
           {"flags", "flag-hungary"}, {"flags", "chequered-flag"}, {"food_drink", "coffee"}, {"animals_nature", "dog"}})
    EXPECT_EQ(EmojiCatalog::packIdForId(id), pack) << id;
  // The built-in ids must live in yellow_heads, because that is the folder assetForId() names for
  // an id without an entry.
  for (const auto& id : EmojiCatalog::builtInIds()) EXPECT_EQ(EmojiCatalog::packIdForId(id), "yellow_heads") << id;
  const auto png = platform::blockOn(EmojiCatalog::stillPngBytesFor("smile"));
  ASSERT_TRUE(png.has_value());
  // A PNG file starts with the byte 0x89 followed by these three letters.
  EXPECT_EQ(png->substr(1, 3), "PNG");
}

// What a user types reaches the wire as the token of its own animated emoji: skin tones, ZWJ
// sequences, flags and subdivision flags included.
TEST_F(EmojiCatalogTest, TypedEmojiUpgradeToTheirOwnShippedTokens) {
  EmojiCatalog::setAssetsDir((testsupport::outDir() / "assets").string());
  platform::blockOn(EmojiCatalog::loadAllPacks());
  const std::string zwj = u(0x200D);
  // Spells a subdivision flag: a black flag, one tag character per letter at U+E0000 plus its
  // ASCII code (g is U+E0067), then the cancel tag U+E007F. The letters must be ASCII.
  auto tags = [](const std::string& letters) {
    std::string out = u(0x1F3F4);
    for (char c : letters) out += u(0xE0000 + static_cast<char32_t>(c));
    return out + u(0xE007F);
  };
  struct Case {
    std::string in, out;
  };
  // The shipped packs have entries for the plain thumb and for its medium tone, so both get their
  // own token here instead of the fallbacks seen in UnicodeUpgrade.
  const std::vector<Case> cases = {
      {"yay " + u(0x1F389), "yay :party-popper:"},
      {kThumb + u(0x1F3FD), ":thumbs-up-medium:"},
      {kThumb + kDark + " " + kThumb, ":thumbs-up-dark: :thumbs-up:"},
      {u(0x2764) + kFe0f + zwj + u(0x1F525), ":heart-on-fire:"},
      {u(0x1F468) + zwj + u(0x1F469) + zwj + u(0x1F467), ":family-man-woman-girl:"},
      {u(0x1F1ED) + u(0x1F1FA), ":flag-hungary:"},
      {tags("gbeng"), ":flag-england:"},
      // A subdivision without an emoji stays as typed, never a black flag with orphan tags.
      {tags("ustx") + " ok", tags("ustx") + " ok"},
      {u(0x1F3F4), ":black-flag:"},
  };
  for (const auto& c : cases) EXPECT_EQ(EmojiCatalog::upgradeUnicodeEmojisToTokens(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace vantrel
