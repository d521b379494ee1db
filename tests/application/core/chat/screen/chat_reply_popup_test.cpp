// The reply popup's sizes and labels, from the quoted message and the screen.
#include <gtest/gtest.h>

#include "application/core/chat/screen/chat_overlay_models.h"
#include "tests/application/core/chat/screen/chat_screen_test_messages.h"

namespace {

using vantrel::Message;
using vantrel::replyPopupLayout;

// Both picture URLs are set whatever the type, so a missing thumbnail in a test comes from the
// type and not from absent media.
Message withMedia(std::string type, std::optional<std::int64_t> w, std::optional<std::int64_t> h,
                  std::optional<std::string> text = std::nullopt) {
  Message m = testsupport::msg("m1", "u2");
  m.type = std::move(type);
  m.text = std::move(text);
  vantrel::MediaInfo media;
  media.url = "/media/a.jpg";
  media.thumbUrl = "/media/a_thumb.jpg";
  media.width = w;
  media.height = h;
  m.media = media;
  return m;
}

TEST(ChatReplyPopupLayout, TextOnlyBodyAndCardWidthFollowTheScreen) {
  struct Case {
    double w, h, body, textCap;
  };
  // The body takes 0.68 of the screen's width, up to 248: 1280 would give 870.4 and is capped, 300
  // gives 204. The text's height is the card's limit less 88, so 460.8 - 88 = 372.8 on the 720 px
  // screen.
  for (const Case c : {Case{1280, 720, 248, 0.64 * 720 - 88}, Case{300, 600, 0.68 * 300, 0.64 * 600 - 88}}) {
    const auto l = replyPopupLayout(testsupport::msg("m1", "u2", 0, "  see you  "), c.w, c.h);
    EXPECT_FALSE(l.thumbnail);
    EXPECT_FALSE(l.typeRow);
    EXPECT_EQ(l.text, "see you");
    EXPECT_DOUBLE_EQ(l.bodyWidth, c.body) << c.w;
    EXPECT_DOUBLE_EQ(l.cardWidth, c.body + 24);
    EXPECT_DOUBLE_EQ(l.textMaxHeight, c.textCap);
    EXPECT_DOUBLE_EQ(l.cardMaxHeight, 0.64 * c.h);
  }
}

TEST(ChatReplyPopupLayout, ThumbnailBoundsFitTheMediaOrCapAt220WithoutItsSize) {
  struct Case {
    std::optional<std::int64_t> w, h;
    double width, height;  // the thumbnail on a 1280 x 720 screen
  };
  // Both bounds hold at once and keep the proportions. At a width of 268 the wide picture is
  // 150.75 high and fits; the tall one would be about 476, over 345.6, so its height is held and
  // its width shrinks to 194.4.
  const Case cases[] = {
      {1600, 900, 268, 268 * 900.0 / 1600},  // wide: the width bound holds
      {900, 1600, 345.6 * 900 / 1600, 345.6},  // tall: 0.48 H = 345.6 holds
      {std::nullopt, 900, 220, 220},         // no width: both bounds capped at 220
      {0, 0, 220, 220},                      // below 1 counts as missing
  };
  for (const auto& c : cases) {
    const auto l = replyPopupLayout(withMedia("image", c.w, c.h, std::string("caption")), 1280, 720);
    ASSERT_TRUE(l.thumbnail);
    EXPECT_NEAR(l.thumbWidth, c.width, 0.01) << c.w.value_or(-1);
    EXPECT_NEAR(l.thumbHeight, c.height, 0.01) << c.w.value_or(-1);
    // With a thumbnail the body narrows to it, even when a caption is present.
    EXPECT_DOUBLE_EQ(l.bodyWidth, l.thumbWidth);
    // The text gets what the thumbnail leaves, but at least 72: the wide picture leaves 460.8 -
    // 150.75 - 96 = 214.05, the tall one 19.2, which is raised to 72.
    EXPECT_DOUBLE_EQ(l.textMaxHeight, std::max(0.64 * 720 - l.thumbHeight - 96, 72.0));
  }
}

TEST(ChatReplyPopupLayout, WithoutTextOrThumbnailTheTypeRowNamesTheKind) {
  Message voice = testsupport::msg("v", "u2");
  voice.type = "audio";
  voice.text = std::nullopt;
  const auto l = replyPopupLayout(voice, 1280, 720);
  EXPECT_TRUE(l.typeRow);
  // The kind "audio" has no wording or icon of its own here and falls back to the general ones,
  // while "voice" has its own icon.
  EXPECT_EQ(vantrel::replyPopupTypeLabel("audio", false), "message");
  EXPECT_EQ(vantrel::replyPopupTypeIcon("audio"), vantrel::replyPopupTypeIcon("text"));
  EXPECT_EQ(vantrel::replyPopupTypeIcon("voice"), "audio-input-microphone-symbolic");
  EXPECT_EQ(vantrel::replyPopupTypeIcon("document"), vantrel::replyPopupTypeIcon("file"));
  // A file has no thumbnail even with a picture URL.
  EXPECT_FALSE(replyPopupLayout(withMedia("file", 10, 10), 1280, 720).thumbnail);
}

}  // namespace
