/*
 * Checks the recently used lists of emoji and stickers, which live in preferences. A record()
 * changes the notifier's pending list and the stored JSON at once, while the provider's published
 * state waits for commitPending(). The fixture swaps in preferences backed by a temp file, and a
 * test that needs earlier history must store it before it creates the notifier.
 */
#include <gtest/gtest.h>

#include <memory>

#include "application/core/chat/emoji/emoji_history.h"
#include "platform/prefs/preferences.h"
#include "support/test_env.h"

namespace vantrel {
namespace {

class EmojiHistoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Background writing is off, so no write is left running when the temp folder goes away.
    prefs_ = std::make_unique<platform::prefs::Preferences>(
        dir_.path() / "prefs.json", platform::prefs::Preferences::Options{.writeInBackground = false});
    previous_ = platform::prefs::Preferences::setInstanceForTesting(prefs_.get());
  }
  // Puts the earlier instance back before prefs_ is destroyed; otherwise the process-wide pointer
  // would dangle.
  void TearDown() override { platform::prefs::Preferences::setInstanceForTesting(previous_); }

  // Declared before prefs_ so that it is destroyed after it: the folder outlives the object that
  // uses a file in it.
  testsupport::TempDir dir_;
  std::unique_ptr<platform::prefs::Preferences> prefs_;
  platform::prefs::Preferences* previous_ = nullptr;
};

AnimatedEmojiRef emoji(const std::string& id) { return {"yellow_heads", id, std::nullopt}; }

TEST_F(EmojiHistoryTest, RecordMovesToFrontAndCaps) {
  platform::state::ProviderContainer c;
  auto& h = platform::state::notifierOf(c, emojiHistoryProvider);
  // Of e0 to e24 only the newest 20 remain, e24 down to e5.
  for (int i = 0; i < 25; ++i) h.record(emoji("e" + std::to_string(i)));
  // e10 is still in the list, so it moves to the front instead of pushing out e5.
  h.record(emoji("e10"));
  ASSERT_EQ(h.pending().size(), 20u);
  EXPECT_EQ(h.pending()[0].id, "e10");
  EXPECT_EQ(h.pending()[1].id, "e24");
  int tens = 0;
  for (const auto& e : h.pending()) tens += e.id == "e10";
  EXPECT_EQ(tens, 1);
}

TEST_F(EmojiHistoryTest, OverlappingRecordsKeepEveryEntryAndPublishOnCommit) {
  prefs_->setString("animated_emoji_history", R"([{"packId":"p","id":"old"}])");
  platform::state::ProviderContainer c;
  auto& h = platform::state::notifierOf(c, emojiHistoryProvider);
  ASSERT_EQ(c.read(emojiHistoryProvider).items.size(), 1u);
  // Two records in one turn (as a picker's quick taps): neither overwrites the other.
  h.record(emoji("a"));
  h.record(emoji("b"));
  EXPECT_EQ(c.read(emojiHistoryProvider).items.size(), 1u);  // the open picker's row stays put
  // Storage already has both records although nothing has been committed, newest first.
  const auto stored = decodeEmojiHistory(*prefs_->getString("animated_emoji_history"));
  ASSERT_EQ(stored.size(), 3u);
  EXPECT_EQ(stored[0].id, "b");
  EXPECT_EQ(stored[1].id, "a");
  EXPECT_EQ(stored[2].id, "old");
  int published = 0;
  // Passing false keeps the registration itself from calling the listener, so the count covers
  // commits only.
  auto sub = c.listen(emojiHistoryProvider, [&](const auto*, const auto&) { ++published; }, false);
  h.commitPending();
  h.commitPending();  // the same list again publishes nothing
  EXPECT_EQ(published, 1);
  EXPECT_EQ(c.read(emojiHistoryProvider).items.size(), 3u);
}

TEST_F(EmojiHistoryTest, StickersBySameFileAndUnreadableHistory) {
  // Text that cannot be parsed counts as an empty history and does not throw.
  prefs_->setString("sticker_history", "not json");
  platform::state::ProviderContainer c;
  auto& h = platform::state::notifierOf(c, stickerHistoryProvider);
  EXPECT_TRUE(c.read(stickerHistoryProvider).items.empty());
  StickerRef small{"birds", "robin.webp", "/api/stickers/files/birds/robin.webp", 90.0, std::string("Robin")};
  StickerRef big = small;
  big.size = 200.0;
  h.record(small);
  h.record(big);
  // Sixty other files overflow the cap of 48 and push the robin out, so the next record has to
  // bring it back to the front.
  for (int i = 0; i < 60; ++i) h.record(StickerRef{"cats", std::to_string(i) + ".webp", "", std::nullopt, std::nullopt});
  EXPECT_EQ(h.pending().size(), 48u);
  h.record(big);
  const std::string raw = *prefs_->getString("sticker_history");
  // Storage leaves out the label and url keys; the size is kept, as the 200.0 below shows.
  EXPECT_EQ(raw.find("label"), std::string::npos);
  EXPECT_EQ(raw.find("url"), std::string::npos);
  const auto stored = decodeStickerHistory(raw);
  ASSERT_EQ(stored.size(), 48u);
  EXPECT_EQ(stored[0].file, "robin.webp");
  EXPECT_EQ(stored[0].size, 200.0);
  EXPECT_EQ(stored[0].url, "/api/stickers/file/robin.webp");
}

}  // namespace
}  // namespace vantrel
