/*
 * Feeds fixed HTML, JSON and text to the preview parsers and compares the exact strings that come
 * out. The cases go from reading tags and resolving image addresses to spotting challenge pages,
 * decoding escapes and the readers made for TikTok and Instagram. No fixture or network is
 * involved, so the cases don't depend on each other.
 */
#include "application/core/chat/link_preview/link_preview_meta.h"

#include <gtest/gtest.h>

namespace vantrel {
namespace {

TEST(LinkPreviewMeta, MetaTagsInTheirOrder) {
  const std::string html = R"(<html><head><title>Page title</title>
    <meta content="Twitter T" name="twitter:title">
    <meta property="og:title" content="  OG &amp;lt;b&amp;gt; Title ">
    <meta name='description' content='single quoted description'>
    <meta property='og:description' content='og single'>
    <meta property='og:image' content='https://single.example/x.jpg'>
    <meta content="/img/a.png" property="og:image:secure_url">
    <meta property="og:site_name" content="Site &quot;One&quot;">)";
  // Rank decides, not position: og:title wins although the page title and twitter:title come
  // earlier. Either order of the attributes is accepted, and outer spaces are trimmed.
  const auto m = extractOgMeta(html, "https://example.com/a/b");
  EXPECT_EQ(m.title, "OG <b> Title");
  EXPECT_EQ(m.description, "og single");
  // Single quotes count for the title and the description only.
  EXPECT_EQ(m.image, "https://example.com/img/a.png");
  EXPECT_EQ(m.siteName, "Site \"One\"");
  EXPECT_EQ(extractOgMeta("<title>Only</title>", "https://e.com/").title, "Only");
}

TEST(LinkPreviewMeta, AbsoluteImageAddresses) {
  EXPECT_EQ(resolveAbsoluteUrl("https://e.com/a/b", "//cdn.e.com/x.jpg"), "https://cdn.e.com/x.jpg");
  // A plain relative name replaces the last path segment, so "b" gives way to "c.jpg"; a leading
  // slash replaces the whole path.
  EXPECT_EQ(resolveAbsoluteUrl("https://e.com/a/b", "c.jpg"), "https://e.com/a/c.jpg");
  EXPECT_EQ(resolveAbsoluteUrl("https://e.com/a/b", "/c.jpg"), "https://e.com/c.jpg");
  EXPECT_EQ(resolveAbsoluteUrl("https://e.com/a", "  "), std::nullopt);
  EXPECT_EQ(resolveAbsoluteUrl("https://e.com/a", "HTTP://x.org/y"), "HTTP://x.org/y");
}

TEST(LinkPreviewMeta, ChallengePages) {
  EXPECT_TRUE(isChallengePage("<title> Just a moment...</title>"));
  EXPECT_TRUE(isChallengePage("<script src=\"https://challenges.cloudflare.com/x\"></script>"));
  EXPECT_TRUE(isChallengePage("window._cf_chl_opt={}; __CF_CHL"));
  // Without the dots it is an ordinary title, so a real page named like this is kept.
  EXPECT_FALSE(isChallengePage("<title>Just a moment</title>"));
}

TEST(LinkPreviewMeta, EntitiesAndJsonEscapes) {
  // "&amp;lt;" ends as "<" because the decoded ampersand forms a new entity that is decoded too.
  // Names are matched in any case, and an unhandled one such as "&copy;" stays as written.
  EXPECT_EQ(decodeHtmlEntities("a&NBSP;b &amp;lt; &#39;&#x27;&copy;"), "a b < ''&copy;");
  EXPECT_EQ(unescapeJsonString("caf\\u00e9 \\ud83d\\ude00 \\n\\\"x\\\\"), "caf\u00e9 \U0001F600 \n\"x\\");
  // Half a surrogate pair has no valid UTF-8 form, so U+FFFD takes its place.
  EXPECT_EQ(unescapeJsonString("lone \\ud83d."), "lone \uFFFD.");
}

TEST(LinkPreviewMeta, TiktokEmbeddedJson) {
  auto e = extractTiktokEmbedded(
      R"({"desc":"Dance \"night\"","cover":"https://p16.tiktokcdn.com/c.jpg","uniqueId":"dj.one"})");
  ASSERT_TRUE(e);
  EXPECT_EQ(e->description, "Dance \"night\"");
  EXPECT_EQ(e->cover, "https://p16.tiktokcdn.com/c.jpg");
  EXPECT_EQ(e->author, "dj.one");
  // The logo is dropped as a cover, but the author alone is still enough for a result.
  auto logoOnly = extractTiktokEmbedded(R"({"originCover":"https://x.com/tiktok-logo.png","author":"a"})");
  ASSERT_TRUE(logoOnly);
  EXPECT_EQ(logoOnly->cover, std::nullopt);
  EXPECT_EQ(extractTiktokEmbedded("<html></html>"), std::nullopt);
}

TEST(LinkPreviewMeta, InstagramTitleAndAuthor) {
  EXPECT_EQ(instagramTitleFromOg("Jane Doe on Instagram: \"sunset\"", "", "https://instagram.com/p/x/"), "Jane Doe");
  // A title that only names the site is passed over, and the name is read from between " - " and "
  // on " in the description.
  EXPECT_EQ(instagramTitleFromOg("Instagram", "12 likes, 3 comments - jane.doe on May 1, 2024", "https://instagram.com/p/x/"),
            "jane.doe");
  EXPECT_EQ(instagramTitleFromOg("", "", "https://instagram.com/reel/x/"), "Instagram Reel");
  EXPECT_EQ(authorFromInstagramDescription("10 likes - some_user on January 2"), "some_user");
  EXPECT_EQ(authorFromInstagramDescription("no author here"), std::nullopt);
}

}  // namespace
}  // namespace vantrel
