// What a conversation row's last-message line shows: a row of still emoji for a text of tokens
// only (or an animated-emoji message), else one line with the known tokens as characters.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "application/core/chat/emoji/emoji_catalog.h"
#include "application/core/home/conversation_preview_rules.h"

namespace vantrel {
namespace {

const std::string kSmile = "\U0001F604";

class ConversationPreviewRulesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EmojiCatalog::resetForTesting();
    EmojiPack pack{.packId = "yellow_heads", .name = "Heads", .emojis = {}};
    pack.emojis.push_back({.packKey = "yellow_heads", .id = "smile", .codepoint = "1f604", .file = "smile.json", .label = "Smile"});
    pack.emojis.push_back({.packKey = "yellow_heads", .id = "wink-face", .codepoint = "", .file = "w.json", .label = "Winking"});
    EmojiCatalog::installPacks({pack});
  }
  void TearDown() override { EmojiCatalog::resetForTesting(); }
};

TEST_F(ConversationPreviewRulesTest, OnlyTokensAndWhiteSpaceMakeATokenOnlyText) {
  struct Case {
    std::string text;
    std::optional<std::vector<std::string>> ids;
  };
  const std::vector<Case> cases = {
      {":smile: :smile:", std::vector<std::string>{"smile", "smile"}},
      {"  :smile:\n:no-such-1:  ", std::vector<std::string>{"smile", "no-such-1"}},  // the catalog is not asked
      {":smile::wink-face:", std::vector<std::string>{"smile", "wink-face"}},
      {":smile: hello", std::nullopt},
      {"hi :smile:", std::nullopt},
      {":Smile:", std::nullopt},  // ids start with a lower-case letter
      {":1a:", std::nullopt},
      {":smile", std::nullopt},
      {"   ", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(tokenOnlyEmojiIds(c.text), c.ids) << "[" << c.text << "]";
}

TEST_F(ConversationPreviewRulesTest, TheLineShowsEmojiPicturesOrTheTextWithKnownTokensWritten) {
  Conversation plain;
  plain.id = "c1";
  auto content = conversationPreviewContent(plain, ":smile: :smile:");
  EXPECT_EQ(content.emojiIds, (std::vector<std::string>{"smile", "smile"}));
  EXPECT_EQ(content.pack, "yellow_heads");
  content = conversationPreviewContent(plain, ":smile: hello :unknown-id: and :wink-face:");
  EXPECT_TRUE(content.emojiIds.empty());
  // A known token becomes its character, one without a character its label; an unknown one stays.
  EXPECT_EQ(content.text, kSmile + " hello :unknown-id: and Winking");

  // An animated-emoji message shows its own emoji from its own pack, whatever the text says.
  Conversation emoji = plain;
  emoji.lastMessageType = "emoji";
  emoji.lastMessageEmoji = ConversationLastMessageEmoji{.packId = "flags", .id = "smile"};
  content = conversationPreviewContent(emoji, "Emoji");
  EXPECT_EQ(content.emojiIds, std::vector<std::string>{"smile"});
  EXPECT_EQ(content.pack, "flags");
  // Without an id: a token-only text still shows as pictures, from the message's pack or the default.
  emoji.lastMessageEmoji = ConversationLastMessageEmoji{.packId = "", .id = ""};
  content = conversationPreviewContent(emoji, ":wink-face:");
  EXPECT_EQ(content.emojiIds, std::vector<std::string>{"wink-face"});
  EXPECT_EQ(content.pack, "yellow_heads");
  // ... and any other text as the emoji's character or, without one, its label.
  emoji.lastMessageEmoji = ConversationLastMessageEmoji{.packId = "", .id = "wink-face"};
  EXPECT_EQ(conversationPreviewContent(emoji, "Emoji").emojiIds, std::vector<std::string>{"wink-face"});
  emoji.lastMessageType = "text";
  EXPECT_EQ(conversationPreviewContent(emoji, "see :wink-face:").text, "see Winking");
}

TEST_F(ConversationPreviewRulesTest, TheEncryptedPreviewKeyFollowsTheLastMessageTime) {
  Conversation c;
  c.id = "c9";
  EXPECT_EQ(e2eListPreviewKey(c), "e2e-preview-c9-0");
  c.lastMessageAt = Timestamp(std::chrono::milliseconds(1700000000123));
  EXPECT_EQ(e2eListPreviewKey(c), "e2e-preview-c9-1700000000123");
}

}  // namespace
}  // namespace vantrel
