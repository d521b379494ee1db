// Thumbnail tiles, decode sizes, the play button, reply thumbnails and the video orientation check.
#include <gtest/gtest.h>

#include "application/core/chat/bubbles/bubble_outline_settings.h"
#include "application/core/chat/bubbles/media_layout.h"
#include "tests/application/core/chat/bubbles/bubble_test_messages.h"

using namespace vantrel;

TEST(ThumbnailLayout, SizesByRatioAndCompactness) {
  struct Case {
    bool compact;
    std::optional<double> cap;
    std::optional<int> w, h;
    double wantW, wantH;
  };
  const std::vector<Case> cases = {
      {false, {}, {}, {}, 300, 300},          {true, 120, {}, {}, 120, 120},    {true, 128, {}, {}, 128, 128},
      {false, {}, 120, 100, 300, 300},        {false, {}, 85, 100, 300, 300},   {false, {}, 200, 100, 300, 168.75},
      {false, {}, 40, 100, 300, 533.3333333}, {true, 120, 1920, 1080, 168, 94.5}, {true, 120, 100, 100, 120, 120},
      {true, 128, 1920, 1080, 179.2, 100.8},  {false, {}, 0, 100, 300, 300},
  };
  for (const auto& c : cases) {
    MediaInfo m;
    m.width = c.w;
    m.height = c.h;
    const auto l = computeChatMediaThumbnailLayout(c.compact, c.cap, &m);
    EXPECT_NEAR(l.width, c.wantW, 1e-6);
    EXPECT_NEAR(l.height, c.wantH, 1e-6);
  }
  EXPECT_EQ(computeChatMediaThumbnailLayout(false, {}, nullptr).width, 300);
  EXPECT_EQ(compactThumbnailCap(599), 120);
  EXPECT_EQ(compactThumbnailCap(600), 128);
}

TEST(ThumbnailLayout, DecodeSizes) {
  // The arguments are height, pixel ratio, width. Just the longer side is set, which leaves the
  // other to follow the picture's own ratio. A pixel ratio below 2 counts as 2, so 300 becomes
  // 600; 213.33 at 3 is 639.99 and rounds up to 640. The result stops at 4096.
  const auto a = chatMediaDecodeCacheSize(168.75, 1, 300);
  EXPECT_EQ(a.width, 600);
  EXPECT_FALSE(a.height);
  const auto b = chatMediaDecodeCacheSize(213.33, 3, 120);
  EXPECT_FALSE(b.width);
  EXPECT_EQ(b.height, 640);
  EXPECT_EQ(chatMediaDecodeCacheSize(5000, 2, 10).height, 4096);
  EXPECT_EQ(chatMediaDecodeCacheSize(1, -1, 0.1).height, 2);  // ratio 2; the width rounds up to 1
  // The width is also taken at no less than twice the size, but capped: 440 at 2 would be 880 and
  // gives 720. Stickers use the real ratio and stay between 64 and 512.
  EXPECT_EQ(chatNetworkDecodeWidth(300, 168.75, 1), 600);
  EXPECT_EQ(chatNetworkDecodeWidth(440, 300, 2), 720);
  EXPECT_EQ(stickerDecodeWidth(150, 1), 150);
  EXPECT_EQ(stickerDecodeWidth(20, 1), 64);
  EXPECT_EQ(stickerDecodeWidth(240, 3), 512);
}

TEST(ThumbnailLayout, PlayButtonFrameAndPaths) {
  EXPECT_EQ(chatVideoPlayOverlayStyle(false, bubbletest::media(1920, 1080)).iconSize, 36);
  EXPECT_EQ(chatVideoPlayOverlayStyle(true, bubbletest::media(1920, 1080)).iconSize, 20);
  EXPECT_EQ(chatVideoPlayOverlayStyle(true, bubbletest::media(1080, 1920)).inset, 7);

  BubbleOutlineSettings off;
  BubbleOutlineSettings gray{.enabled = true, .width = 0.5, .color = BubbleOutlineColor::gray};
  // A given fill colour wins over the outline setting: the frame is 5 wide in that colour although
  // the gray outline is on. Without a fill colour an enabled outline brings its own colour and
  // width.
  EXPECT_EQ(mediaFrameBorder(0xFF2C6BED, true, gray).width, 5);
  EXPECT_EQ(mediaFrameBorder(0xFF2C6BED, true, gray).colour, 0xFF2C6BEDu);
  EXPECT_EQ(mediaFrameBorder(std::nullopt, true, off).colour, 0xFFD8D8DCu);
  EXPECT_EQ(mediaFrameBorder(std::nullopt, false, off).width, 1);
  EXPECT_EQ(mediaFrameBorder(std::nullopt, false, gray).colour, 0xFF9E9EA3u);
  EXPECT_EQ(mediaFrameBorder(std::nullopt, false, gray).width, 0.5);

  MediaInfo m;
  m.url = " /f/v ";
  // A thumbnail path of blanks counts as missing. With false the file's own path steps in,
  // trimmed; with true there is no such fallback and the result is empty.
  m.thumbUrl = "   ";
  EXPECT_EQ(chatListThumbPath(m, false), "/f/v");
  EXPECT_EQ(chatListThumbPath(m, true), std::nullopt);
  m.thumbUrl = " /t ";
  EXPECT_EQ(chatListThumbPath(m, true), "/t");
}

TEST(ThumbnailLayout, VideoOrientation) {
  const auto landscape = bubbletest::media(1920, 1080);
  // The stored size is landscape but the measured one is portrait, so a corrected copy comes back
  // with the measured size and the other fields kept. A square record, an agreeing orientation or
  // a zero side gives no correction.
  const auto fixed = videoOrientationCorrection(landscape, 720, 1280);
  ASSERT_TRUE(fixed);
  EXPECT_EQ(fixed->width, 720);
  EXPECT_EQ(fixed->height, 1280);
  EXPECT_EQ(fixed->url, landscape.url);
  EXPECT_FALSE(videoOrientationCorrection(bubbletest::media(1000, 1000), 720, 1280));
  EXPECT_FALSE(videoOrientationCorrection(landscape, 1280, 720));
  EXPECT_FALSE(videoOrientationCorrection(landscape, 0, 720));
}

TEST(ReplyThumb, LayoutAndSources) {
  EXPECT_EQ(replyMediaThumbLayoutSize({}, {}, 1080, 1920, false, 24), std::make_pair(24.0, 24.0));
  // Height comes before width, both for the limits and for the source. The wide source fills the
  // width of 200 and is 200 x 9 / 16 = 112.5 high; the tall one fills the height of 160 and is 90
  // wide. Without limits the result is a square of the last argument.
  const auto wide = replyMediaThumbLayoutSize(160, 200, 1080, 1920, true, 120);
  EXPECT_DOUBLE_EQ(wide.first, 200);
  EXPECT_DOUBLE_EQ(wide.second, 112.5);
  const auto tall = replyMediaThumbLayoutSize(160, 200, 1920, 1080, true, 120);
  EXPECT_DOUBLE_EQ(tall.first, 90);
  EXPECT_DOUBLE_EQ(tall.second, 160);
  EXPECT_DOUBLE_EQ(replyThumbPlayIconSize(24, 24), 24 * 0.42);
  // The icon is 0.42 of the shorter side: 112.5 x 0.42 = 47.25.
  EXPECT_DOUBLE_EQ(replyThumbPlayIconSize(200, 112.5), 47.25);
  // The replied message's type is checked as well as the path, so a text shows no thumbnail even
  // when a path is stored.
  EXPECT_FALSE(replyHasDisplayableThumb(nullptr, "/t", "text"));
  EXPECT_TRUE(replyHasDisplayableThumb(nullptr, "/t", "image"));
  EXPECT_FALSE(replyHasDisplayableThumb(nullptr, std::nullopt, "image"));
  auto img = bubbletest::message("image");
  img.media = bubbletest::media(10, 10, "/f");
  EXPECT_EQ(replyThumbUrlForMessage(img), "/f");
  EXPECT_EQ(replyThumbUrlForMessage(bubbletest::message("text", "x")), std::nullopt);
}

TEST(BubbleOutline, StoredFormsAndBorder) {
  // Just two widths exist, 0.5 and 1.0. The middle, 0.75, goes down to 0.5, anything above goes to
  // 1.0, and a NaN gives 1.0 as well.
  EXPECT_EQ(normaliseBubbleOutlineWidth(0.75), 0.5);
  EXPECT_EQ(normaliseBubbleOutlineWidth(0.76), 1.0);
  EXPECT_EQ(normaliseBubbleOutlineWidth(3), 1.0);
  EXPECT_EQ(normaliseBubbleOutlineWidth(0.6), 0.5);
  EXPECT_EQ(normaliseBubbleOutlineWidth(std::nan("")), 1.0);
  EXPECT_EQ(parseBubbleOutlineColor("gray"), BubbleOutlineColor::gray);
  // Colour names match exactly; an unknown or missing name falls back to white.
  EXPECT_EQ(parseBubbleOutlineColor("Gray"), BubbleOutlineColor::white);
  EXPECT_EQ(parseBubbleOutlineColor(std::nullopt), BubbleOutlineColor::white);
  EXPECT_FALSE(BubbleOutlineSettings{}.borderSide());
  const auto side = BubbleOutlineSettings{.enabled = true, .width = 0.5, .color = BubbleOutlineColor::black}.borderSide();
  ASSERT_TRUE(side);
  EXPECT_EQ(side->colour, 0xFF000000u);
  EXPECT_EQ(side->width, 0.5);
}

TEST(VideoBadges, QualityAndDurationLabels) {
  struct Case {
    std::optional<std::int64_t> w, h;
    std::optional<std::string> quality;
  };
  // A turned video gets the same label as an upright one. The shorter side can decide alone: 1082
  // x 1081 is 2K because 1081 is past 1080. Without both sides there is no label.
  const Case qualities[] = {{1280, 720, "SD"},  {720, 1280, "SD"}, {1920, 1080, "HD"}, {1080, 1920, "HD"},
                            {1281, 721, "HD"},  {2560, 1440, "2K"}, {1082, 1081, "2K"}, {640, 0, std::nullopt},
                            {std::nullopt, 480, std::nullopt}, {1, 1, "SD"}};
  for (const auto& c : qualities) {
    MediaInfo m;
    m.width = c.w;
    m.height = c.h;
    EXPECT_EQ(videoQualityShortLabel(m), c.quality) << c.w.value_or(-1) << "x" << c.h.value_or(-1);
  }
  // Badge texts keep their hours.
  const std::pair<std::optional<std::int64_t>, std::optional<std::string>> durations[] = {
      {75 * 60 * 1000 + 3000, "1:15:03"},
      {(3600 + 2 * 60 + 5) * 1000, "1:02:05"},
      {3599 * 1000, "59:59"},
      {3599500, "1:00:00"},  // rounds up into the first hour
      {(10 * 3600 + 5) * 1000LL, "10:00:05"},
      {9400, "0:09"},
      {9500, "0:10"},  // rounded to the nearest second
      {59600, "1:00"},
      {1, "0:00"},
      {0, std::nullopt},
      {-5, std::nullopt},
      {std::nullopt, std::nullopt}};
  for (const auto& [ms, label] : durations) EXPECT_EQ(formatVideoDurationLabel(ms), label) << ms.value_or(-1);
}
