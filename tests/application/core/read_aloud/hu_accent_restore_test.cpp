// Hungarian accent restoration: folding, the word map's file format (a cut file keeps its whole
// entries), the word-by-word rules and the chat hints.
#include "application/core/read_aloud/hu_accent_restore.h"

#include <gtest/gtest.h>

#include <fstream>

#include "tests/support/test_env.h"

namespace {

using vantrel::HuAccentRestore;
using vantrel::HuAccentWordMap;

// The asset's format, as tools/hu_accent_map writes it.
std::string huAccentTestMap(const std::vector<std::pair<std::string, std::string>>& entries) {
  // The layout is four magic bytes, a four-byte count, then for each entry a length byte, the key,
  // a length byte and the value. The pair "jo" and "jó" takes 7 bytes: 2, two letters, 3, then
  // three bytes, as "ó" is two in UTF-8. The body is built apart because the count before it is
  // known once the loop is over.
  std::string out = "CAEH";
  std::uint32_t count = 0;
  std::string body;
  for (const auto& [k, v] : entries) {
    // A length is stored in one byte, so a longer word cannot be written. It is left out of the
    // count too, which keeps the count equal to the entries present.
    if (k.size() > 255 || v.size() > 255) continue;
    body += static_cast<char>(k.size());
    body += k;
    body += static_cast<char>(v.size());
    body += v;
    ++count;
  }
  // The count is written low byte first: 4 entries give the bytes 4, 0, 0, 0.
  for (int i = 0; i < 4; ++i) out += static_cast<char>((count >> (8 * i)) & 0xFF);
  return out + body;
}

std::shared_ptr<const vantrel::HuAccentWordMap> accentWords(HuAccentWordMap m) {
  return std::make_shared<const HuAccentWordMap>(std::move(m));
}

// The eighteen are the nine accented Hungarian vowels in both cases. "ß" is not among them and
// survives folding, and "Ä" and "ô" do not count as Hungarian accents.
TEST(HuAccentRestoreTest, FoldsTheEighteenLettersAndLowerCasesTheRest) {
  EXPECT_EQ(vantrel::foldHungarianAccents("ŐRÜLT Ágnes"), "orult agnes");
  EXPECT_EQ(vantrel::foldHungarianAccents("Straße"), "straße");
  EXPECT_FALSE(vantrel::containsHungarianAccent("Ä ô"));
  EXPECT_TRUE(vantrel::containsHungarianAccent("fű"));
}

TEST(HuAccentRestoreTest, DecodesTheMapAndKeepsWholeEntriesOfACutFile) {
  const std::string full = huAccentTestMap({{"kerdes", "kérdés"}, {"szep", "szép"}, {"jo", "jó"}, {"hazaert", "hazaért"}});
  EXPECT_EQ(vantrel::decodeHuAccentMap(full).size(), 4u);
  // The count says 4 (as if 10 were promised): three whole entries and a cut fourth give three.
  std::string cut = full.substr(0, full.size() - 3);
  // Byte 4 is the low byte of the count, right after the magic. The last value, "hazaért",
  // announces 8 bytes but 5 remain after the cut, so the decoder has to stop at the data's end and
  // not trust the count.
  cut[4] = 10;
  const auto three = vantrel::decodeHuAccentMap(cut);
  EXPECT_EQ(three.size(), 3u);
  EXPECT_EQ(three.at("szep"), "szép");
  // Seven bytes are one short of the eight-byte header, so there is no full count to read.
  EXPECT_TRUE(vantrel::decodeHuAccentMap(full.substr(0, 7)).empty());
  std::string wrongMagic = full;
  wrongMagic[0] = 'X';
  EXPECT_TRUE(vantrel::decodeHuAccentMap(wrongMagic).empty());
  // An invalid UTF-8 entry is passed over; the rest still reads.
  std::string bad = huAccentTestMap({{"a\xff", "b"}, {"szep", "szép"}});
  // 0xFF never occurs in UTF-8. The length bytes still tell where the bad entry ends, so the next
  // one is found.
  EXPECT_EQ(vantrel::decodeHuAccentMap(bad).size(), 1u);
}

TEST(HuAccentRestoreTest, RestoresWordByWordUnderTheSkipAndCaseRules) {
  // The map holds made-up forms for "az", "ok", "xd" and "afk", so finding them unchanged proves
  // that they were skipped and not merely unknown. An all-capitals word and a word that already
  // has an accent stay as they are, a leading capital is carried over, and a hyphen separates
  // words, so "mail" is looked up by itself in "e-mail".
  HuAccentRestore r(accentWords({{"kerdes", "kérdés"}, {"az", "áz"}, {"ok", "ók"}, {"xd", "xé"}, {"afk", "áfk"},
                                 {"mail", "máil"}}),
                    {});
  struct Case {
    const char* in;
    const char* out;
  };
  for (const auto& c : std::vector<Case>{{"Kerdes?", "Kérdés?"},
                                         {"kerdes", "kérdés"},
                                         {"KERDES", "KERDES"},
                                         {"kérdes", "kérdes"},
                                         {"az", "az"},
                                         {"ok xd afk", "ok xd afk"},
                                         {"1 kerdes, 2 🙂 kerdes!", "1 kérdés, 2 🙂 kérdés!"},
                                         {"e-mail", "e-máil"}})
    EXPECT_EQ(r.restoreText(c.in), c.out) << c.in;
  // The same "az" that the map may not change is changed when the chat itself supplies the form.
  HuAccentRestore hinted(accentWords({}), {{"az", "áz"}});
  EXPECT_EQ(hinted.restoreText("az"), "áz");
  HuAccentRestore empty(accentWords({}), {});
  EXPECT_EQ(empty.restoreText("kerdes"), "kerdes");
}

TEST(HuAccentRestoreTest, ChatHintsTakeTheMostFrequentFormFirstSeenWinningATie) {
  // "megyünk" is seen twice, once with a capital, and both count for the same folded key. The
  // plain "megyunk?" does not compete with them, and "Holnap", having no accent, adds no hint.
  const auto hints = HuAccentRestore::buildChatHints({"Holnap megyünk", "megyunk?", "Megyünk!"});
  ASSERT_EQ(hints.size(), 1u);
  EXPECT_EQ(hints.at("megyunk"), "megyünk");
}

TEST(HuAccentRestoreTest, AMissingAssetIsAnEmptyMapAndHintsStillRestore) {
  HuAccentRestore::setAssetPathForTesting("/nonexistent/hu_accent_map.bin");
  EXPECT_EQ(HuAccentRestore::instance()->wordCount(), 0u);
  EXPECT_EQ(HuAccentRestore::withChatHints({{"szep", "szép"}})->restoreText("Szep nap"), "Szép nap");
  HuAccentRestore::setAssetPathForTesting({});
}

TEST(HuAccentRestoreTest, TheShippedMapRestoresCommonWords) {
  HuAccentRestore::setAssetPathForTesting((testsupport::outDir() / "assets/read_aloud/hu_accent_map.bin").string());
  const auto r = HuAccentRestore::instance();
  // The override is cleared as soon as the instance is taken, and before the assertions, so a
  // failing one cannot leave it set. The instance in r keeps the words it loaded.
  HuAccentRestore::setAssetPathForTesting({});
  ASSERT_GT(r->wordCount(), 10000u) << "the build generates the map from hunspell-hu";
  EXPECT_EQ(r->restoreText("Szep kerdes"), "Szép kérdés");
}

}  // namespace
