// What the preview cards show: the link card's labels, the Zorvik card's states, the frames'
// insets and decode widths, the preview block's margins, and the YouTube and IMDb card texts.
#include "application/core/chat/link_preview/link_preview_cards.h"

#include <gtest/gtest.h>

#include "application/core/chat/link_preview/link_preview_settings.h"

namespace vantrel {
namespace {

const std::string kHost = LinkPreviewSettings{}.zorvikHost;
const std::string kZorvikHome = "https://" + kHost;

LinkPreview preview(std::string url, std::string kind = "link") {
  LinkPreview p;
  p.url = std::move(url);
  p.kind = std::move(kind);
  return p;
}

TEST(LinkPreviewCardFacts, LabelsHeadlineAndSubtitle) {
  struct Case {
    const char* name;
    LinkPreview p;
    std::string site, kind;
    std::optional<std::string> headline, subtitle;
  };
  auto article = preview("https://www.news.example.org/a/b");
  article.title = "Quiet harbour reopens";
  article.siteName = "  Example News ";
  article.description = " After two years ";
  auto sameAsSite = preview("https://www.shop.example.com/");
  sameAsSite.title = "WWW.shop.example.com";
  auto insta = preview("https://www.instagram.com/p/Cx1/", "instagram");
  insta.title = "A post";
  insta.author = " ana ";
  insta.description = "a description that loses to the author";
  auto tiktok = preview("https://www.tiktok.com/@bob/video/1", "tiktok");
  tiktok.title = "Dance";
  tiktok.description = "moves";
  const std::vector<Case> cases = {
      {"site name trimmed, description as subtitle", article, "Example News", "Example News", "Quiet harbour reopens", "After two years"},
      {"a title that is the host is no headline", sameAsSite, "shop.example.com", "shop.example.com", std::nullopt, std::nullopt},
      {"the author wins over the description", insta, "instagram.com", "Instagram", "A post", "@ana"},
      {"tiktok label", tiktok, "tiktok.com", "TikTok", "Dance", "moves"},
      {"an address that does not parse labels itself", preview("not a url"), "not a url", "not a url", std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    const auto f = linkPreviewCardFacts(c.p);
    EXPECT_EQ(f.siteLabel, c.site) << c.name;
    EXPECT_EQ(f.kindLabel, c.kind) << c.name;
    EXPECT_EQ(f.headline, c.headline) << c.name;
    EXPECT_EQ(f.subtitle, c.subtitle) << c.name;
  }
}

TEST(LinkPreviewCardFacts, KindLooks) {
  const auto settings = linkPreviewSettings();
  struct Case {
    std::string kind;
    PreviewCardIcon icon;
    CardArgb accent;
    std::optional<std::string> referer;
    bool portrait;
  } cases[] = {
      {"instagram", PreviewCardIcon::cameraOutline, 0xFFE1306C, settings->instagramSiteRoot, true},
      {"tiktok", PreviewCardIcon::musicNote, 0xFF010101, settings->tiktokSiteRoot, true},
      {"link", PreviewCardIcon::link, 0xFF8E8E93, std::nullopt, false},
  };
  for (const auto& c : cases) {
    const auto f = linkPreviewCardFacts(preview("https://example.com/x", c.kind));
    EXPECT_EQ(f.icon, c.icon) << c.kind;
    EXPECT_EQ(f.accent, c.accent) << c.kind;
    EXPECT_EQ(f.socialPortrait, c.portrait) << c.kind;
    if (c.referer) EXPECT_EQ(f.imageHeaders.at("Referer"), *c.referer) << c.kind;
    else EXPECT_TRUE(f.imageHeaders.empty()) << c.kind;
  }
}

TEST(ZorvikCardFacts, GoneStatesTitlesAndBodies) {
  struct Case {
    const char* name;
    std::optional<std::string> status;
    std::string title;
    std::optional<std::string> description, image;
    bool home, gone, expired;
    std::string goneTitle, goneBody;
  };
  const std::string share = kZorvikHome + "/!Ab3dE9x";
  const std::vector<Case> cases = {
      {"expired", "EXPIRED", "", std::nullopt, "https://img.example/x.jpg", false, true, true, "Image expired",
       "This " + kHost + " link has expired"},
      {"a stored description replaces the body", "expired", "", " Gone for good ", std::nullopt, false, true, true, "Image expired",
       "Gone for good"},
      {"deleted wins over an expired title", "deleted", "It expired", std::nullopt, std::nullopt, false, true, false, "Image deleted",
       "Removed by the uploader on " + kHost},
      {"no status and no image", std::nullopt, "", std::nullopt, std::nullopt, false, true, false, "Image unavailable",
       "This shared image is no longer available on " + kHost},
      {"a title saying deleted", std::nullopt, "Was Deleted", std::nullopt, std::nullopt, false, true, false, "Image deleted",
       "This shared image is no longer available on " + kHost},
      {"an image that is there", "ok", "", std::nullopt, "https://img.example/x.jpg", false, false, false, "Image unavailable",
       "This shared image is no longer available on " + kHost},
      {"status home", "Home", "", std::nullopt, std::nullopt, true, false, false, "Image unavailable",
       "This shared image is no longer available on " + kHost},
  };
  for (const auto& c : cases) {
    auto p = preview(share, "zorvik");
    p.status = c.status;
    p.title = c.title;
    p.description = c.description;
    p.imageUrl = c.image;
    const auto f = zorvikCardFacts(p);
    EXPECT_EQ(f.home, c.home) << c.name;
    EXPECT_EQ(f.gone, c.gone) << c.name;
    EXPECT_EQ(f.expired, c.expired) << c.name;
    EXPECT_EQ(f.goneTitle, c.goneTitle) << c.name;
    EXPECT_EQ(f.goneBody, c.goneBody) << c.name;
  }
  // The service's home page is the home card whatever the stored status says.
  auto home = preview(kZorvikHome, "zorvik");
  home.status = "deleted";
  EXPECT_TRUE(zorvikCardFacts(home).home);
  EXPECT_FALSE(zorvikCardFacts(home).gone);
  EXPECT_EQ(zorvikStripLabel(kHost, true), "Shared image \u00B7 " + kHost);
  EXPECT_EQ(zorvikStripLabel(kHost, false), kHost);
  EXPECT_TRUE(zorvikCardIsLarge(140));
  EXPECT_FALSE(zorvikCardIsLarge(139.5));
}

TEST(PreviewCardFrames, FooterInsets) {
  EXPECT_EQ(previewFooterInsets(false, false, false), (CardInsets{10, 6, 10, 6}));
  EXPECT_EQ(previewFooterInsets(true, false, false), (CardInsets{10, 8, 10, 8}));
  EXPECT_EQ(previewFooterInsets(false, false, true), (CardInsets{10, 8, 10, 8}));
  EXPECT_EQ(genericCardFooterInsets(true, false, false), (CardInsets{10, 10, 10, 6}));
  EXPECT_EQ(genericCardFooterInsets(true, true, false), (CardInsets{10, 10, 10, 8}));
  EXPECT_EQ(genericCardFooterInsets(false, false, false), (CardInsets{10, 6, 10, 6}));
  EXPECT_EQ(genericCardFooterInsets(false, false, true), (CardInsets{10, 8, 10, 8}));
}

TEST(PreviewCardFrames, DecodeWidths) {
  struct Case {
    double ratio;
    int portrait, generic400, zorvik200, home;
  } cases[] = {
      {0.5, 250, 280, 120, 280},
      {1, 250, 400, 200, 280},
      {2, 500, 800, 400, 560},
      {4, 800, 1080, 800, 1080},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(portraitPreviewDecodeWidth(c.ratio), c.portrait) << c.ratio;
    EXPECT_EQ(genericPreviewDecodeWidth(400, c.ratio), c.generic400) << c.ratio;
    EXPECT_EQ(zorvikImageDecodeWidth(200, c.ratio), c.zorvik200) << c.ratio;
    EXPECT_EQ(zorvikHomeDecodeWidth(c.ratio), c.home) << c.ratio;
  }
}

TEST(PreviewBlock, MarginsAndMaximumWidth) {
  const PreviewSideMargins bubble{48, 12};
  EXPECT_TRUE(previewNarrowScreen(419.9));
  EXPECT_FALSE(previewNarrowScreen(420));
  EXPECT_EQ(previewCardMargin(true, true, bubble), (PreviewSideMargins{32, 12}));
  EXPECT_EQ(previewCardMargin(true, false, bubble), (PreviewSideMargins{12, 32}));
  EXPECT_EQ(previewCardMargin(false, true, bubble), bubble);
  // A window 400 wide: the own block runs from 32 to 388, 356 wide.
  EXPECT_DOUBLE_EQ(previewCardMaxWidth(400, true, true, 260), 356);
  EXPECT_DOUBLE_EQ(previewCardMaxWidth(420, false, true, 273), 273);
}

YoutubePreview yt(std::string id, std::string title, std::optional<std::string> views = std::nullopt,
                  std::optional<std::string> thumb = std::nullopt) {
  YoutubePreview p;
  p.videoId = std::move(id);
  p.title = std::move(title);
  p.viewCount = std::move(views);
  p.thumbnail = std::move(thumb);
  return p;
}

TEST(YoutubeCards, IdsPreviewsAndWhetherToFetch) {
  Message m;
  m.text = "https://youtu.be/dQw4w9WgXcQ and https://www.youtube.com/watch?v=dQw4w9WgXcQ";
  EXPECT_EQ(youtubeCardVideoIds(m, std::nullopt), std::vector<std::string>{"dQw4w9WgXcQ"});
  // The fallback until something richer is known.
  auto shown = effectiveYoutubePreviews(m, std::nullopt);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].title, "YouTube video");
  EXPECT_TRUE(youtubeFetchNeeded(m, std::nullopt));
  // A stored preview with counts beats a fetched one with only a title; ties keep the held one.
  m.youtubePreviews = {yt("dQw4w9WgXcQ", "", "12")};
  const std::vector<YoutubePreview> fetched = {yt("dQw4w9WgXcQ", "Title only")};
  shown = effectiveYoutubePreviews(m, fetched);
  EXPECT_EQ(shown[0].viewCount, "12");
  // Every stored preview carries counts: no request.
  EXPECT_FALSE(youtubeFetchNeeded(m, std::nullopt));
  // Ids of stored and fetched previews join the text's, in that order.
  Message bare;
  bare.youtubePreviews = {yt("AAAAAAAAAAA", "a")};
  EXPECT_EQ(youtubeCardVideoIds(bare, std::vector<YoutubePreview>{yt("BBBBBBBBBBB", "b"), yt("", "none")}),
            (std::vector<std::string>{"AAAAAAAAAAA", "BBBBBBBBBBB"}));
  EXPECT_FALSE(youtubeFetchNeeded(Message{}, std::nullopt));
}

TEST(YoutubeCards, TitleStatsAndOembed) {
  EXPECT_EQ(youtubeCardTitle(yt("x", "")), "YouTube video");
  EXPECT_FALSE(youtubeStatsRow(yt("x", "t")));
  auto both = yt("x", "t", "1500000000");
  both.likeCount = "17000000";
  const auto stats = youtubeStatsRow(both);
  ASSERT_TRUE(stats);
  EXPECT_EQ(stats->views, "1500000000 views");  // shown as received
  EXPECT_EQ(stats->likes, "17000000 likes");
  auto likes = yt("x", "t");
  likes.likeCount = "3";
  EXPECT_EQ(youtubeStatsRow(likes)->views, std::nullopt);

  const auto o = youtubePreviewFromOembed("dQw4w9WgXcQ", R"({"title":"From oEmbed","thumbnail_url":"https://i.example/t.jpg"})");
  ASSERT_TRUE(o);
  EXPECT_EQ(o->title, "From oEmbed");
  EXPECT_EQ(o->thumbnail, "https://i.example/t.jpg");
  EXPECT_FALSE(o->viewCount || o->likeCount);
  const auto bare = youtubePreviewFromOembed("dQw4w9WgXcQ", R"({"title":7})");
  ASSERT_TRUE(bare);
  EXPECT_EQ(bare->title, "YouTube video");
  EXPECT_EQ(bare->thumbnail, "https://i.ytimg.com/vi/dQw4w9WgXcQ/hqdefault.jpg");
  EXPECT_FALSE(youtubePreviewFromOembed("x", ""));
  EXPECT_FALSE(youtubePreviewFromOembed("x", "[1]"));
  EXPECT_FALSE(youtubePreviewFromOembed("x", "<html>"));
}

TEST(ImdbCards, MetaLinePlotLinesAndShownPreviews) {
  ImdbPreview p;
  p.year = "1994";
  p.runtime = "142 min";
  p.country = "United States";
  EXPECT_EQ(imdbMetaLine(p), "1994 \u00B7 142 min \u00B7 United States");
  // No actors and no genre: the plot may take 4 lines (3 + 1 + 1, at most 4).
  EXPECT_EQ(imdbPlotMaxLines(p), 4);
  p.actors = "Tim Robbins";
  p.genre = "Drama";
  EXPECT_EQ(imdbPlotMaxLines(p), 3);
  ImdbPreview empty;
  empty.actors = "a";
  empty.genre = "g";
  EXPECT_EQ(imdbMetaLine(empty), "");
  EXPECT_EQ(imdbPlotMaxLines(empty), 4);

  Message m;
  const std::vector<ImdbPreview> fetched = {p};
  EXPECT_EQ(shownImdbPreviews(m, fetched).size(), 1u);
  EXPECT_TRUE(shownImdbPreviews(m, std::nullopt).empty());
  m.imdbPreviews = {empty, empty};
  EXPECT_EQ(shownImdbPreviews(m, fetched).size(), 2u);  // stored ones win
}

}  // namespace
}  // namespace vantrel
