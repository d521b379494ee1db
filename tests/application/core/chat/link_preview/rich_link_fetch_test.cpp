// The YouTube and IMDb passes against the development server's fixtures, with the oEmbed service
// replaced by a recorder (and, for the real client, stubbed on loopback).
#include "application/core/chat/link_preview/rich_link_fetch.h"

#include <gtest/gtest.h>

#include "application/core/chat/link_preview/link_preview_settings.h"
#include "application/core/chat/link_preview/rich_links.h"
#include "application/core/transport/api_client.h"
#include "platform/async/async.h"
#include "support/devserver_fixture.h"
#include "tests/platform/http/stub_site.h"

namespace vantrel {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;

// Both ids have eleven characters, the length the id extraction asks for, so the tests differ only
// in what the server knows about them.
const std::string kKnown = "dQw4w9WgXcQ";    // the server has it with counts
const std::string kUnknown = "AbCdEfGhIjK";  // the server answers 404

// Each test gets its own development server, an API client signed in to it, and a resolver whose
// oEmbed step is the lambda in SetUp. The lambda records the ids it is asked for, which shows
// whether a preview needed the second source.
class RichLinkFetchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    server.start();
    // The address is known only once the server has started, so start() comes first. The variable
    // belongs to the whole process, hence the unset in TearDown.
    g_setenv("VANTREL_SERVER_URL", (server.url() + "/").c_str(), TRUE);
    api = ApiClient::create();
    const auto auth = server.login();
    api->configure(auth["accessToken"].get<std::string>(), auth["refreshToken"].get<std::string>());
    // The id is taken by value, so the coroutine frame owns it. The captured this stays in the
    // lambda object, which has to live until the task ends.
    youtube = std::make_unique<YoutubePreviewResolver>(api, [this](std::string id) -> platform::Task<std::optional<YoutubePreview>> {
      oembedAsked.push_back(id);
      // Read at each call, so a test can switch the recorder to "no answer" between two passes.
      if (!oembedAnswers) co_return std::nullopt;
      YoutubePreview p;
      p.videoId = id;
      p.title = "From oEmbed";
      p.thumbnail = "https://img.example/" + id + ".jpg";
      co_return p;
    });
  }
  void TearDown() override { g_unsetenv("VANTREL_SERVER_URL"); }

  // A path missing from the server's counters reads as 0, so the same helper can show that no
  // request was made.
  int hits(const std::string& path) { return server.call("GET", "/api/dev/link-previews/hits").value(path, 0); }
  // Runs one pass to its end. The pass consults current to learn whether its results are still
  // wanted; the default lets it finish.
  FetchedYoutubePreviews ytPass(const Message& m, std::function<bool()> current = [] { return true; }) {
    return platform::blockOn(youtube->runPass(m, std::nullopt, std::move(current)), 60s);
  }

  // Declared first and so destroyed last, after the client and the resolver that talk to it.
  testsupport::DevServer server;
  std::shared_ptr<ApiClient> api;
  std::unique_ptr<YoutubePreviewResolver> youtube;
  std::vector<std::string> oembedAsked;
  bool oembedAnswers = true;
};

TEST_F(RichLinkFetchTest, ServerPreviewWithCountsNeedsNoOembed) {
  Message m;
  m.text = "https://youtu.be/" + kKnown;
  const auto got = ytPass(m);
  ASSERT_TRUE(got);
  ASSERT_EQ(got->size(), 1u);
  EXPECT_EQ((*got)[0].title, "A song about never giving up");
  EXPECT_EQ((*got)[0].viewCount, "1500000000");
  EXPECT_TRUE(oembedAsked.empty());
  EXPECT_EQ(hits("/api/youtube"), 1);
}

TEST_F(RichLinkFetchTest, OembedFillsInWhenTheServerHasNothing) {
  Message m;
  // The unknown id stands first, so the checks below also show that results keep the order of the
  // text, whichever source answered.
  m.text = "https://www.youtube.com/watch?v=" + kUnknown + " and https://youtu.be/" + kKnown;
  const auto got = ytPass(m);
  ASSERT_TRUE(got);
  ASSERT_EQ(got->size(), 2u);
  EXPECT_EQ((*got)[0].title, "From oEmbed");
  EXPECT_FALSE((*got)[0].viewCount);
  EXPECT_EQ((*got)[1].likeCount, "17000000");
  // Only the id the server could not answer reached oEmbed; the known one had its counts already.
  EXPECT_EQ(oembedAsked, std::vector<std::string>{kUnknown});
  // Without an oEmbed answer either: the standard card.
  oembedAnswers = false;
  Message only;
  only.text = "https://youtu.be/" + kUnknown;
  const auto fallback = ytPass(only);
  ASSERT_TRUE(fallback);
  EXPECT_EQ((*fallback)[0].title, "YouTube video");
  EXPECT_EQ((*fallback)[0].thumbnail, youtubeThumbnailUrl(kUnknown));
}

TEST_F(RichLinkFetchTest, ServerTitleWithoutCountsStillAsksOembedButKeepsTheServers) {
  // Gives the server a title and a thumbnail for this id but no counts, which is the case between
  // a full answer and a 404.
  server.call("POST", "/api/dev/link-previews",
              {{"youtube", json::array({{{"videoId", kUnknown}, {"title", "Server title"}, {"thumbnail", "https://img.example/s.jpg"}}})}});
  Message m;
  m.text = "https://youtu.be/" + kUnknown;
  const auto got = ytPass(m);
  ASSERT_TRUE(got);
  EXPECT_EQ(oembedAsked.size(), 1u);
  EXPECT_EQ((*got)[0].title, "Server title");  // equal richness: the held one stays
}

TEST_F(RichLinkFetchTest, StoredPreviewsWithCountsMakeNoRequest) {
  Message m;
  m.text = "https://youtu.be/" + kUnknown;
  // The view count makes the stored preview sufficient. The pass then returns nullopt, meaning
  // nothing new, before asking either source.
  m.youtubePreviews = {YoutubePreview{.videoId = kUnknown, .title = "t", .viewCount = "5"}};
  EXPECT_EQ(ytPass(m), std::nullopt);
  EXPECT_EQ(hits("/api/youtube"), 0);
  EXPECT_TRUE(oembedAsked.empty());
}

TEST_F(RichLinkFetchTest, ASupersededPassDropsItsResults) {
  Message m;
  m.text = "https://youtu.be/" + kKnown + " https://youtu.be/" + kUnknown;
  int asked = 0;
  // The generation moves on after the first answer: the second id is never asked for.
  const auto got = ytPass(m, [&] { return ++asked <= 1; });
  EXPECT_EQ(got, std::nullopt);
  EXPECT_EQ(hits("/api/youtube"), 1);

  ImdbPreviewFetcher imdb(api);
  Message film;
  film.text = "https://www.imdb.com/title/tt0111161/ https://www.imdb.com/title/tt0068646/";
  // Here the pass is outdated from the start, so not even the first title is requested.
  EXPECT_EQ(platform::blockOn(imdb.runPass(film, [] { return false; }), 60s), std::nullopt);
  EXPECT_EQ(hits("/api/imdb"), 0);
}

TEST_F(RichLinkFetchTest, ImdbTitlesOneAfterAnotherSkippingFailures) {
  ImdbPreviewFetcher imdb(api);
  Message film;
  film.text = "see https://www.imdb.com/title/TT9999999/ and https://imdb.com/title/tt0111161";
  EXPECT_TRUE(ImdbPreviewFetcher::passNeeded(film));
  const auto got = platform::blockOn(imdb.runPass(film, [] { return true; }), 60s);
  ASSERT_TRUE(got);
  ASSERT_EQ(got->size(), 1u);  // the unknown title is skipped
  EXPECT_EQ((*got)[0].title, "The Shawshank Redemption");
  EXPECT_EQ((*got)[0].imdbRating, "9.3");
  // The failed title counts as a request too: two hits, one preview.
  EXPECT_EQ(hits("/api/imdb"), 2);
  // Stored previews: nothing to fetch.
  film.imdbPreviews = *got;
  EXPECT_FALSE(ImdbPreviewFetcher::passNeeded(film));
}

TEST(YoutubeOembed, AsksTheWatchUrlWithoutCredentials) {
  testsupport::StubSite site;
  site.on("/oembed", {200, R"({"title":"Stubbed video","thumbnail_url":"https://img.example/o.jpg"})", {}});
  // A copy, not a reference, because the shared settings are replaced below.
  const LinkPreviewSettings saved = *linkPreviewSettings();
  // Puts back the settings and the default client from a destructor, so this also happens when a
  // failed ASSERT leaves the test early.
  struct Restore {
    LinkPreviewSettings settings;
    ~Restore() {
      setLinkPreviewSettings(settings);
      replaceYoutubeOembedClientForTests({});
    }
  } restore{saved};
  LinkPreviewSettings s = saved;
  s.youtubeOembedOrigin = site.url("");
  setLinkPreviewSettings(s);
  platform::http::PublicFetchOptions o;
  // The stub listens on loopback, which is not a public address, so the client needs this
  // permission to reach it.
  o.allowNonPublicAddresses = true;
  replaceYoutubeOembedClientForTests(o);
  const auto got = platform::blockOn(fetchYoutubeOembed(kKnown), 30s);
  ASSERT_TRUE(got);
  EXPECT_EQ(got->title, "Stubbed video");
  ASSERT_EQ(site.seen().size(), 1u);
  EXPECT_EQ(site.seen()[0].path, "/oembed");
  EXPECT_EQ(site.seen()[0].headers.count("Authorization"), 0u);
  EXPECT_NE(site.seen()[0].query.find("format=json"), std::string::npos);
  EXPECT_NE(site.seen()[0].query.find(kKnown), std::string::npos);
  // The default client refuses the loopback stub.
  replaceYoutubeOembedClientForTests({});
  const auto refused = platform::blockOn(fetchYoutubeOembed(kKnown), 30s);
  EXPECT_FALSE(refused);
  // Still the one request from before: the refused fetch never reached the stub.
  EXPECT_EQ(site.seen().size(), 1u);
}

}  // namespace
}  // namespace vantrel
