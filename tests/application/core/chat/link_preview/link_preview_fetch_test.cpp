/*
 * Runs the on-device fetcher against a stub HTTP site on loopback and checks what it makes of good
 * pages, error statuses, challenge pages and oEmbed answers. A test registers answers by path,
 * blocks on the fetch for up to 30 seconds, then reads both the preview and the stub's request
 * log, so it also proves which requests were not made. Link preview settings are shared by the
 * process, so the fixture saves them first and puts them back afterwards. The last test leaves the
 * fixture aside and goes through the shared entry point.
 */
#include "application/core/chat/link_preview/link_preview_fetch.h"

#include <gtest/gtest.h>

#include "application/core/chat/link_preview/link_preview_settings.h"
#include "platform/async/async.h"
#include "tests/platform/http/stub_site.h"

namespace vantrel {
namespace {

using namespace std::chrono_literals;

// Outside sites are stubbed on loopback, so these fetchers run with the address check off.
class OnDeviceFetchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The copy has to be taken before the change below. Otherwise TearDown would restore the
    // stub's oEmbed address and leave later tests calling a site that is gone.
    saved_ = *linkPreviewSettings();
    LinkPreviewSettings s = saved_;
    s.tiktokOembedUrl = site_.url("/oembed");
    setLinkPreviewSettings(s);
    platform::http::PublicFetchOptions o;
    o.allowNonPublicAddresses = true;
    fetcher_ = std::make_unique<OnDeviceLinkPreviewFetcher>(o);
  }
  void TearDown() override { setLinkPreviewSettings(saved_); }

  // Matches the path exactly. The stub logs the query apart from it, so "/oembed" is counted
  // whatever its parameters.
  std::size_t hits(const std::string& path) const {
    std::size_t n = 0;
    for (const auto& s : site_.seen()) n += s.path == path ? 1 : 0;
    return n;
  }

  LinkPreviewSettings saved_;
  // Declared before the fetcher and so destroyed after it: the site outlives whatever still talks
  // to it.
  testsupport::StubSite site_;
  std::unique_ptr<OnDeviceLinkPreviewFetcher> fetcher_;
};

// The image has no host, which shows whether it gets resolved against the page's address.
const std::string kOg = R"(<meta property="og:title" content="Real headline">
<meta property="og:image" content="/cover.jpg"><meta property="og:description" content="About it">)";
const std::string kChallenge = "<html><title>Just a moment...</title></html>";

TEST_F(OnDeviceFetchTest, GenericPageGivesItsTagsUnderTheCrawlerIdentity) {
  site_.on("/article/good-news", {200, kOg, {}});
  auto p = platform::blockOn(fetcher_->fetchGeneric(site_.url("/article/good-news")), 30s);
  ASSERT_TRUE(p);
  EXPECT_EQ(p->title, "Real headline");
  EXPECT_EQ(p->imageUrl, site_.url("/cover.jpg"));
  EXPECT_EQ(p->description, "About it");
  EXPECT_EQ(p->siteName, "127.0.0.1");
  // A usable first answer ends the fetch; the second identity is tried when the first one gets no
  // page.
  ASSERT_EQ(site_.seen().size(), 1u);
  EXPECT_EQ(site_.seen()[0].headers.at("User-Agent"), "WhatsApp/2");
  EXPECT_EQ(site_.seen()[0].headers.at("Accept-Language"), "en-US,en;q=0.9");
}

TEST_F(OnDeviceFetchTest, ErrorStatusesAndChallengesCountAsNoPage) {
  // The error answers carry full tags on purpose: a title of "Real headline" would show that an
  // error body had been read.
  site_.on("/gone/missing-page", {404, kOg, {}});
  site_.on("/down/server-busy", {503, kOg, {}});
  site_.on("/wall/blocked-page", {200, kChallenge, {}});
  site_.on("/wall/x", {200, kChallenge, {}});
  struct Case {
    std::string path;
    std::optional<std::string> title;
  } cases[] = {
      {"/gone/missing-page", "missing page"},
      {"/down/server-busy", "server busy"},
      {"/wall/blocked-page", "blocked page"},
      {"/wall/x", std::nullopt},  // no title can be made from the address either
  };
  for (const auto& c : cases) {
    auto p = platform::blockOn(fetcher_->fetchGeneric(site_.url(c.path)), 30s);
    // No preview becomes nullopt here, so one comparison covers both a title made from the address
    // and no preview at all.
    EXPECT_EQ(p ? std::optional<std::string>(p->title) : std::nullopt, c.title) << c.path;
    EXPECT_EQ(hits(c.path), 2u) << "both identities are tried: " << c.path;
    if (p) {
      EXPECT_EQ(p->imageUrl, std::nullopt);
    }
  }
}

TEST_F(OnDeviceFetchTest, TagsPastTheCapAreNotSeen) {
  // The spaces push the tags beyond what is read of the body. Reaching the cap is no failure: the
  // title then comes from the path, "huge-page" giving "huge page".
  site_.on("/long/huge-page", {200, std::string(950'000, ' ') + kOg, {}});
  auto p = platform::blockOn(fetcher_->fetchGeneric(site_.url("/long/huge-page")), 30s);
  ASSERT_TRUE(p);
  EXPECT_EQ(p->title, "huge page");
  EXPECT_EQ(p->imageUrl, std::nullopt);
}

TEST_F(OnDeviceFetchTest, TiktokOembedWithAThumbnailNeedsNoPage) {
  site_.on("/oembed", {200, R"({"title":"Moves","thumbnail_url":"https://p.example/t.jpg","author_name":"dj"})", {}});
  const std::string url = site_.url("/@dj/video/1");
  auto p = platform::blockOn(fetcher_->fetchTiktok(url), 30s);
  EXPECT_EQ(p.title, "Moves");
  EXPECT_EQ(p.imageUrl, "https://p.example/t.jpg");
  EXPECT_EQ(p.author, "dj");
  EXPECT_EQ(hits("/@dj/video/1"), 0u);
  ASSERT_EQ(hits("/oembed"), 1u);
  EXPECT_NE(site_.seen()[0].query.find("url=http%3A%2F%2F127.0.0.1"), std::string::npos) << site_.seen()[0].query;
}

TEST_F(OnDeviceFetchTest, TiktokAndInstagramFallBackBehindChallenges) {
  site_.on("/oembed", {500, "", {}});
  // With oEmbed failing and the page walled, no source is left, and this path has no @name to
  // build a title from.
  site_.on("/video/1", {200, kChallenge, {}});
  site_.on("/p/abc/", {200, kChallenge, {}});
  auto t = platform::blockOn(fetcher_->fetchTiktok(site_.url("/video/1")), 30s);
  EXPECT_EQ(t.title, "TikTok video");
  EXPECT_EQ(t.siteName, "TikTok");
  auto i = platform::blockOn(fetcher_->fetchInstagram(site_.url("/p/abc/")), 30s);
  EXPECT_EQ(i.title, "Instagram Post");
  EXPECT_EQ(i.siteName, "Instagram");
  EXPECT_EQ(hits("/p/abc/"), 2u);
}

TEST_F(OnDeviceFetchTest, InstagramPageWithoutImageAndGenericTitleIsSkipped) {
  // Status 200 is not enough: a title that only names the site, with no image, counts as no page,
  // so the second identity is tried and the title finally comes from "/reel/".
  site_.on("/reel/r1/", {200, R"(<meta property="og:title" content="Instagram">)", {}});
  auto i = platform::blockOn(fetcher_->fetchInstagram(site_.url("/reel/r1/")), 30s);
  EXPECT_EQ(i.title, "Instagram Reel");
  EXPECT_EQ(hits("/reel/r1/"), 2u);
  EXPECT_NE(site_.seen()[0].headers.at("User-Agent").find("facebookexternalhit/1.1 (+"), std::string::npos);
}

TEST_F(OnDeviceFetchTest, ZorvikAndUnknownAreNeverFetched) {
  // Both addresses lead to the stub, so a request for either kind would appear in its log.
  auto z = platform::blockOn(fetcher_->fetch({site_.url("/!abcdefg"), LinkPreviewKind::zorvik}), 30s);
  auto u = platform::blockOn(fetcher_->fetch({site_.url("/x"), LinkPreviewKind::unknown}), 30s);
  EXPECT_FALSE(z);
  EXPECT_FALSE(u);
  EXPECT_TRUE(site_.seen().empty());
}

TEST(OnDeviceFetchDefaults, TheProcessFetcherRefusesLoopback) {
  testsupport::StubSite site;
  site.on("/article/private-thing", {200, kOg, {}});
  auto p = platform::blockOn(fetchLinkPreviewOnDevice({site.url("/article/private-thing"), LinkPreviewKind::link}), 30s);
  ASSERT_TRUE(p);
  EXPECT_EQ(p->title, "private thing");  // made from the address; the page was never asked for
  EXPECT_TRUE(site.seen().empty());
}

}  // namespace
}  // namespace vantrel
