/*
 * Pins down the rules that decide which links in a message get a card, when two addresses count as
 * the same, what text remains beside the cards and which of two previews is better. An address is
 * first classified, and its kind then steers the switches, the fallback titles and the choice to
 * fetch on the device. Title, image, description and dimensions feed a richness score that settles
 * which preview wins. The settings are read but not changed here, and the tables print the failing
 * input.
 */
#include "application/core/chat/link_preview/link_preview_rules.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "application/core/chat/link_preview/link_preview_settings.h"

namespace vantrel {
namespace {

// Taken from the default settings rather than spelled out, so the cases follow a changed default
// as long as the process runs with the defaults.
const std::string kZorvik = "https://" + LinkPreviewSettings{}.zorvikHost;

TEST(LinkPreviewRules, ClassifiesUrls) {
  // On the Zorvik host, "/!" needs exactly seven characters after it, with one closing slash
  // allowed, while the bare host counts with any of the slashes tried. Instagram needs a post or
  // reel path, in either case of letters; a profile is unknown and gets no card. The "m." host is
  // not taken for Instagram, so its links are plain ones.
  struct Case {
    std::string url;
    LinkPreviewKind kind;
  } cases[] = {
      {"https://example.com/page", LinkPreviewKind::link},
      {kZorvik + "/!Ab3dE9x", LinkPreviewKind::zorvik},
      {kZorvik + "/!Ab3dE9x/", LinkPreviewKind::zorvik},
      {kZorvik + "/!Ab3dE9", LinkPreviewKind::unknown},  // six characters
      {kZorvik + "/!Ab3dE9xy", LinkPreviewKind::unknown},
      {kZorvik, LinkPreviewKind::zorvik},
      {kZorvik + "///", LinkPreviewKind::zorvik},
      {"https://www.instagram.com/reel/Cx1/", LinkPreviewKind::instagram},
      {"https://instagram.com/P/abc/", LinkPreviewKind::instagram},
      {"https://instagram.com/someone/", LinkPreviewKind::unknown},
      {"https://m.instagram.com/p/abc/", LinkPreviewKind::link},
      {"https://www.tiktok.com/@a/video/1", LinkPreviewKind::tiktok},
      {"https://vm.tiktok.com/ZMabc/", LinkPreviewKind::tiktok},
      {"not a url", LinkPreviewKind::unknown},
  };
  for (const auto& c : cases) EXPECT_EQ(classifyLinkPreviewUrl(c.url), c.kind) << c.url;
}

TEST(LinkPreviewRules, CanonicalKeyFoldsSchemeHostPortSlashAndFragment) {
  EXPECT_EQ(canonicalizeLinkPreviewUrl("http://WWW.Example.COM:443/a/b/?q=1#frag"),
            canonicalizeLinkPreviewUrl("https://example.com/a/b?q=1"));
  EXPECT_EQ(canonicalizeLinkPreviewUrl("https://example.com/"), "https://example.com");
  // Another port can be another server, so it remains part of the key.
  EXPECT_EQ(canonicalizeLinkPreviewUrl("https://example.com:8080/x"), "https://example.com:8080/x");
  // An empty query still counts (a final "?" alone is trailing punctuation).
  EXPECT_EQ(canonicalizeLinkPreviewUrl("https://user:pw@example.com/x?#top"), "https://example.com/x?");
  EXPECT_EQ(canonicalizeLinkPreviewUrl("https://example.com/x?"), "https://example.com/x");
}

TEST(LinkPreviewRules, StandaloneTexts) {
  struct Case {
    // A text is standalone when it has a link and nothing but spaces and light punctuation is left
    // around it. The fourth case fails because the letter x remains, and brackets are not accepted
    // either. Null and blank texts fail for want of a link.
    std::optional<std::string> text;
    bool standalone;
  } cases[] = {
      {std::nullopt, false},
      {"   ", false},
      {"https://example.com/a", true},
      {"  https://example.com/a !! - | \"x\"", false},
      {"https://example.com/a, https://b.org/x.", true},
      {"look https://example.com/a", false},
      {"(https://example.com/a)", false},
      {"'https://example.com/a' -", true},
  };
  for (const auto& c : cases) EXPECT_EQ(messageTextIsLinkPreviewStandalone(c.text), c.standalone) << c.text.value_or("<none>");
}

TEST(LinkPreviewRules, TargetsOfAText) {
  EXPECT_TRUE(extractLinkPreviewTargets("word https://example.com/page").empty());
  // The same link gave nothing behind a word, so the whole text has to pass as link-only before
  // targets are taken.
  auto one = extractLinkPreviewTargets("https://example.com/page");
  ASSERT_EQ(one.size(), 1u);
  EXPECT_EQ(one[0], (LinkPreviewTarget{"https://example.com/page", LinkPreviewKind::link}));

  // The capital letter, the closing slash and the full stop all vanish in the canonical key, so
  // the two count as one link.
  auto dup = extractLinkPreviewTargets("https://Example.com/page/ https://example.com/page.");
  EXPECT_EQ(dup.size(), 1u);

  auto three = extractLinkPreviewTargets("https://a.com/1 https://b.com/2 https://c.com/3 https://d.com/4");
  // The cap is three, filled in the order of the text, so the fourth link is dropped.
  ASSERT_EQ(three.size(), 3u);
  EXPECT_EQ(three[2].url, "https://c.com/3");

  // A YouTube link is the YouTube card's, and an Instagram profile gets no card.
  auto excluded = extractLinkPreviewTargets(
      "https://www.youtube.com/watch?v=dQw4w9WgXcQ https://example.com/x https://instagram.com/someone");
  ASSERT_EQ(excluded.size(), 1u);
  EXPECT_EQ(excluded[0].url, "https://example.com/x");
}

TEST(LinkPreviewRules, SwitchesDecideVisibilityButZorvikAlwaysShows) {
  // The first field is the master switch. It overrides the others, so the two that are still on
  // make no difference.
  const LinkPreviewSwitches off{false, true, true};
  const std::string text = kZorvik + "/!Ab3dE9x https://example.com/page https://www.tiktok.com/@a/video/1";
  // One visible card is enough, and here the Zorvik link provides it.
  EXPECT_TRUE(messageTextHasVisibleLinkPreview(text, off));
  EXPECT_FALSE(messageTextHasVisibleLinkPreview("https://www.tiktok.com/@a/video/1", off));
  // The third field is TikTok's own switch and hides its card even with the master switch on.
  EXPECT_FALSE(messageTextHasVisibleLinkPreview("https://www.tiktok.com/@a/video/1", {true, true, false}));
  EXPECT_TRUE(messageTextHasVisibleLinkPreview("https://www.tiktok.com/@a/video/1", {}));
  // Only the Zorvik link leaves the text when the master switch is off.
  EXPECT_EQ(stripLinkPreviewUrls(text, off), "https://example.com/page https://www.tiktok.com/@a/video/1");

  Message m;
  m.text = "https://example.com/page";
  LinkPreview stored;
  stored.url = "https://example.com/page";
  m.linkPreviews = {stored};
  EXPECT_EQ(visibleStoredLinkPreviews(m, {}).size(), 1u);
  EXPECT_TRUE(visibleStoredLinkPreviews(m, off).empty());
  // Stored previews depend on the present text: one added word makes it no longer link-only, and
  // they are hidden although still in the message.
  m.text = "see https://example.com/page";
  EXPECT_TRUE(visibleStoredLinkPreviews(m, {}).empty());
}

TEST(LinkPreviewRules, StrippingTheShownText) {
  EXPECT_EQ(stripLinkPreviewUrls("", {}), "");
  // Not link-only: the text stays whole.
  EXPECT_EQ(stripLinkPreviewUrls("word https://example.com/page", {}), "word https://example.com/page");
  // Both copies of the link go, the second along with its full stop. The comma between them is the
  // sender's text and stays, with the spaces around it trimmed.
  EXPECT_EQ(stripLinkPreviewUrls("https://example.com/page  ,  https://example.com/page.", {}), ",");
  // YouTube links leave the rich layout's text whatever the switches say.
  EXPECT_EQ(stripRichLinks("https://youtu.be/dQw4w9WgXcQ  https://example.com/page", {false, false, false}),
            "https://example.com/page");
}

TEST(LinkPreviewRules, TitlesFromUrls) {
  // Titles come from the last path segment: the ending goes in any case of letters, "%20" is
  // decoded, and runs of hyphens or underscores become one space. Digits alone give no title, nor
  // do three letters such as "abc" or "Mug". On skroutz.gr a closing pack size goes too, so
  // "Blue-Mug-12pcs.html" gives "Blue Mug".
  struct Case {
    std::string url;
    std::optional<std::string> title;
  } cases[] = {
      {"https://www.skroutz.gr/s/123/Blue-Mug-12pcs.html", "Blue Mug"},
      {"https://skroutz.gr/s/123/Mug.html", std::nullopt},
      {"https://skroutz.gr/s/123/abc.html", std::nullopt},
      {"https://example.com/2024/12345", std::nullopt},
      {"https://example.com/a/abc", std::nullopt},
      {"https://example.com/a/my-nice__post.HTML", "my nice post"},
      {"https://example.com/a/hello%20world", "hello world"},
      {"https://example.com/", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(linkPreviewTitleFromUrl(c.url), c.title) << c.url;
}

TEST(LinkPreviewRules, GenericAndRealTitles) {
  EXPECT_TRUE(linkPreviewIsGenericTitle("  Login \u2022 Instagram ", "instagram"));
  // Being generic depends on the kind: the same word is an acceptable title for a plain link.
  EXPECT_FALSE(linkPreviewIsGenericTitle("instagram", "link"));
  EXPECT_TRUE(linkPreviewIsGenericTitle("TikTok - Make your day", "tiktok"));
  LinkPreview p;
  p.url = "https://www.example.com/x";
  p.title = "Example.com";
  EXPECT_FALSE(linkPreviewHasRealTitle(p));
  p.title = "www.example.com";
  EXPECT_FALSE(linkPreviewHasRealTitle(p));
  p.siteName = "Example";
  p.title = " example ";
  EXPECT_FALSE(linkPreviewHasRealTitle(p));
  p.title = "A real headline";
  EXPECT_TRUE(linkPreviewHasRealTitle(p));

  LinkPreview insta;
  insta.url = "https://instagram.com/reel/x";
  insta.kind = "instagram";
  insta.title = "Instagram";
  // The generic title is replaced by one made from the path, where "/reel/" gives "Reel".
  EXPECT_EQ(linkPreviewDisplayTitle(insta), "Instagram Reel");
  LinkPreview tt;
  tt.url = "https://www.tiktok.com/@some.one/video/1";
  tt.kind = "tiktok";
  // With no title at all, the @name in the path supplies one; the short link below has none and
  // gets the fixed text.
  EXPECT_EQ(linkPreviewDisplayTitle(tt), "@some.one on TikTok");
  EXPECT_EQ(tiktokFallbackTitle("https://vm.tiktok.com/x"), "TikTok video");
}

TEST(LinkPreviewRules, TiktokLogoCountsAsNoImage) {
  LinkPreview p;
  p.url = "https://www.tiktok.com/@a/video/1";
  p.kind = "tiktok";
  p.title = "Dance";
  p.imageUrl = "https://sf16.tiktokcdn.com/obj/tiktok-web-common/logo.png";
  // The address stays in imageUrl; it is the display function that holds the logo back. The title
  // alone then does not spare a TikTok preview the fetch.
  EXPECT_EQ(linkPreviewDisplayImageUrl(p), std::nullopt);
  EXPECT_TRUE(linkPreviewNeedsClientFetch(p));
  const int withLogo = linkPreviewRichness(p);
  p.imageUrl = "https://cdn.example/cover.jpg";
  // The logo had earned no image points, so a real cover adds the full 4.
  EXPECT_EQ(linkPreviewRichness(p), withLogo + 4);
  EXPECT_FALSE(linkPreviewNeedsClientFetch(p));
}

TEST(LinkPreviewRules, FallbackPreviews) {
  const auto settings = linkPreviewSettings();
  auto home = fallbackLinkPreview({kZorvik, LinkPreviewKind::zorvik});
  // This status tells the bare host from a shared image, which has none.
  EXPECT_EQ(home.status, "home");
  EXPECT_EQ(home.imageUrl, kZorvik + "/og.png");
  EXPECT_EQ(home.title, settings->zorvikHost);
  auto image = fallbackLinkPreview({kZorvik + "/!Ab3dE9x", LinkPreviewKind::zorvik});
  EXPECT_EQ(image.title, "Shared image \u00B7 " + settings->zorvikHost);
  EXPECT_EQ(image.status, std::nullopt);
  auto insta = fallbackLinkPreview({"https://www.instagram.com/p/abc/", LinkPreviewKind::instagram});
  EXPECT_EQ(insta.title, "Instagram Post");
  EXPECT_EQ(insta.siteName, "instagram.com");
  auto link = fallbackLinkPreview({"https://example.com/", LinkPreviewKind::link});
  // The title is a plain string, so "no title" is an empty one here and not nullopt.
  EXPECT_EQ(link.title, "");
  EXPECT_EQ(link.kind, "link");
}

TEST(LinkPreviewRules, RicherPreviewWinsAndBorrowsDimensions) {
  LinkPreview a;
  a.url = "https://example.com/x";
  a.title = "Headline";
  LinkPreview b = a;
  b.width = 640;
  b.height = 480;
  b.title = "Other headline";
  // a: title 2; b: title 2 + dims 1.
  EXPECT_EQ(pickRicherLinkPreview(a, b)->title, "Other headline");
  // Height without width earns no point, so both score 2 and the tie goes to the first argument.
  b.width.reset();
  b.height = 480;
  auto tie = pickRicherLinkPreview(a, b);
  EXPECT_EQ(tie->title, "Headline");
  LinkPreview c = a;
  c.width = 10;
  c.height = 20;
  c.description = "d";
  LinkPreview d = a;
  d.description = "d";
  d.imageUrl = "https://img.example/x.jpg";
  // The image's 4 points outweigh the 1 for dimensions, so d wins. It has no size of its own and
  // takes 10 by 20 from the loser, so that detail isn't lost.
  auto borrowed = pickRicherLinkPreview(c, d);
  EXPECT_EQ(borrowed->imageUrl, "https://img.example/x.jpg");
  EXPECT_EQ(borrowed->width, 10);
  EXPECT_EQ(borrowed->height, 20);
  EXPECT_EQ(pickRicherLinkPreview(std::nullopt, a)->title, "Headline");
}

TEST(LinkPreviewRules, WhenTheDeviceFetches) {
  // An empty title stands for none; status and description default to absent, so a row names them
  // just where they decide the outcome.
  auto make = [](std::string kind, std::string url, std::string title, std::optional<std::string> image,
                 std::optional<std::string> status = std::nullopt, std::optional<std::string> description = std::nullopt) {
    LinkPreview p;
    p.kind = std::move(kind);
    p.url = std::move(url);
    p.title = std::move(title);
    p.imageUrl = std::move(image);
    p.status = std::move(status);
    p.description = std::move(description);
    return p;
  };
  const std::string img = "https://img.example/a.jpg";
  // For Zorvik, either a status or an image settles the matter, so an expired link is not fetched
  // again. Instagram needs a real title even when it has an image. The skroutz.gr rows differ in
  // the description alone, which is what that shop's previews need. Other links are fetched when
  // both title and image are absent.
  struct Case {
    LinkPreview p;
    bool fetch;
  } cases[] = {
      {make("zorvik", kZorvik + "/!Ab3dE9x", "", std::nullopt, "Expired"), false},
      {make("zorvik", kZorvik + "/!Ab3dE9x", "", std::nullopt), true},
      {make("zorvik", kZorvik + "/!Ab3dE9x", "", img), false},
      {make("instagram", "https://instagram.com/p/x", "Instagram", img), true},
      {make("instagram", "https://instagram.com/p/x", "A post", img), false},
      {make("link", "https://skroutz.gr/s/1/Blue-Mug.html", "Blue Mug", img), true},
      {make("link", "https://skroutz.gr/s/1/Blue-Mug.html", "Blue Mug", img, std::nullopt, "desc"), false},
      {make("link", "https://example.com/x", "", std::nullopt), true},
      {make("link", "https://example.com/x", "Title", std::nullopt), false},
      {make("link", "https://example.com/x", "", img), false},
      {make("other", "https://example.com/x", "", img), false},
      {make("other", "https://example.com/x", "", std::nullopt), true},
  };
  for (const auto& c : cases) EXPECT_EQ(linkPreviewNeedsClientFetch(c.p), c.fetch) << c.p.kind << " " << c.p.title;
}

TEST(LinkPreviewRules, PreviewFromResponseReadsObjectsOnly) {
  EXPECT_EQ(previewFromResponse(nlohmann::json::array()), std::nullopt);
  // nlohmann reads this list of key and value pairs as an object, unlike the array above. It names
  // no kind, so "link" is filled in.
  auto p = previewFromResponse({{"url", "https://example.com"}, {"title", "T"}});
  ASSERT_TRUE(p);
  EXPECT_EQ(p->kind, "link");
  // An unfamiliar kind is treated as a plain link rather than refused.
  EXPECT_EQ(linkPreviewKindFromString("whatever"), LinkPreviewKind::link);
}

}  // namespace
}  // namespace vantrel
