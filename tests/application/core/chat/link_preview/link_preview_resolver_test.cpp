/*
 * Drives whole resolver passes against a dev server and a fake device fetcher, checking whether
 * stored previews, the server or the device supplies a card. The fixture logs in and gives the
 * resolver a coroutine that records the address and returns a canned preview. Tests then compare
 * the result with the server's hit counter and the recorded addresses, which shows what was not
 * asked for as well. The last test calls the merging function directly and needs no server.
 */
#include "application/core/chat/link_preview/link_preview_resolver.h"

#include <gtest/gtest.h>

#include "application/core/transport/api_client.h"
#include "platform/async/async.h"
#include "support/devserver_fixture.h"

namespace vantrel {
namespace {

using namespace std::chrono_literals;

const std::string kArticle = "https://news.example.org/world/quiet-harbour-reopens";
const std::string kSecond = "https://other.example.com/story/second-story";

// A real title plus an image is what makes a stored preview complete, so that a pass asks nobody
// about it.
LinkPreview completeStored(const std::string& url) {
  LinkPreview p;
  p.url = url;
  p.title = "Stored headline";
  p.imageUrl = "https://img.example.com/stored.jpg";
  return p;
}

class LinkPreviewResolverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    server.start();
    // ApiClient::create() takes no address, so this variable points the client at the dev server.
    // It is set after start(), which has to come before the server's address is used.
    g_setenv("VANTREL_SERVER_URL", (server.url() + "/").c_str(), TRUE);
    api = ApiClient::create();
    const auto auth = server.login();
    api->configure(auth["accessToken"].get<std::string>(), auth["refreshToken"].get<std::string>());
    // The target is taken by value, so the coroutine frame holds its own copy.
    resolver = std::make_unique<LinkPreviewResolver>(api, [this](LinkPreviewTarget t) -> platform::Task<std::optional<LinkPreview>> {
      deviceFetches.push_back(t.url);
      LinkPreview p;
      p.url = t.url;
      p.title = "From the page";
      p.description = "Read on the device";
      co_return p;
    });
  }
  void TearDown() override { g_unsetenv("VANTREL_SERVER_URL"); }

  int serverHits() {
    const auto h = server.call("GET", "/api/dev/link-previews/hits");
    // A path with no entry reads as 0, so a server that was not asked needs no special case.
    return h.value("/api/link-preview", 0);
  }
  // The pass calls current to learn whether its result is still wanted; the default says yes every
  // time.
  FetchedLinkPreviews pass(const Message& m, std::function<bool()> current = [] { return true; }) {
    return platform::blockOn(resolver->runPass(m, std::nullopt, {}, std::move(current)), 60s);
  }

  testsupport::DevServer server;
  std::shared_ptr<ApiClient> api;
  std::unique_ptr<LinkPreviewResolver> resolver;
  std::vector<std::string> deviceFetches;
};

TEST_F(LinkPreviewResolverTest, CompleteStoredPreviewsNeedNoRequest) {
  Message m;
  m.text = kArticle;
  m.linkPreviews = {completeStored(kArticle)};
  // Here nullopt means that there was nothing to do, not that a request failed.
  EXPECT_EQ(pass(m), std::nullopt);
  EXPECT_EQ(serverHits(), 0);
  EXPECT_TRUE(deviceFetches.empty());
}

TEST_F(LinkPreviewResolverTest, OneCompleteStoredPreviewDoesNotStopTheOtherLinks) {
  Message m;
  m.text = kSecond + " " + kArticle;
  m.linkPreviews = {completeStored(kSecond)};
  auto fetched = pass(m);
  ASSERT_TRUE(fetched);
  // The result holds the stored preview too, in the order of the links in the text, not just the
  // newly fetched one.
  ASSERT_EQ(fetched->size(), 2u);
  EXPECT_EQ((*fetched)[0].title, "Stored headline");
  EXPECT_EQ((*fetched)[1].title, "Quiet harbour reopens");  // the server's fixture
  EXPECT_EQ(serverHits(), 1);
  EXPECT_TRUE(deviceFetches.empty());  // the server's preview has an image and a real title
  const auto shown = effectiveLinkPreviews(m, fetched, {});
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[1].siteName, "Example News");
}

TEST_F(LinkPreviewResolverTest, TheDeviceFetchesWhatTheServerLacks) {
  // No server preview, and the address gives no title either.
  const std::string bare = "https://other.example.com/x";
  Message m;
  m.text = bare;
  auto fetched = pass(m);
  ASSERT_TRUE(fetched);
  ASSERT_EQ(fetched->size(), 1u);
  EXPECT_EQ((*fetched)[0].description, "Read on the device");
  EXPECT_EQ(deviceFetches, std::vector<std::string>{bare});
  EXPECT_EQ(serverHits(), 1);
}

TEST_F(LinkPreviewResolverTest, ASupersededPassDropsItsWork) {
  Message m;
  m.text = kSecond + " " + kArticle;
  int asked = 0;
  // The first check gives 1 < 2 and lets the server request go out. The second gives 2 < 2, so the
  // pass stops before the device is asked and returns nothing.
  auto fetched = pass(m, [&] { return ++asked < 2; });
  EXPECT_EQ(fetched, std::nullopt);
  EXPECT_TRUE(deviceFetches.empty());  // the answer came after the pass had moved on
  EXPECT_EQ(serverHits(), 1);
}

TEST(LinkPreviewCardTargets, SwitchesOffLeaveOnlyZorvik) {
  Message m;
  m.text = "https://zorvik.brennic.one/!Ab3dE9x https://example.com/page";
  const LinkPreviewSwitches off{false, true, true};
  const auto shown = effectiveLinkPreviews(m, std::nullopt, off);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].kind, "zorvik");
  LinkPreview server;
  server.url = "https://example.com/page";
  server.title = "Same richness";
  server.imageUrl = "https://img.example.com/a.jpg";
  m.linkPreviews = {server};
  // The copy has the same fields filled and a title just as real, so both score the same and the
  // stored one is kept.
  LinkPreview fetched = server;
  fetched.title = "Also real";
  const auto kept = effectiveLinkPreviews(m, std::vector<LinkPreview>{fetched}, {});
  ASSERT_EQ(kept.size(), 2u);
  EXPECT_EQ(kept[0].title, "Same richness");  // stored previews come first
}

}  // namespace
}  // namespace vantrel
