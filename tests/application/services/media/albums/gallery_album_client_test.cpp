// The album client against the development server's album service: members decrypted into the
// member cache, covers for the chat payload, the failure texts, and the time limits.
#include "application/services/media/albums/gallery_album_client.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>

#include "application/e2e/crypto/e2e_crypto.h"
#include "platform/async/async.h"
#include "platform/http/request.h"
#include "support/devserver_fixture.h"
#include "tests/support/test_env.h"

namespace vantrel {
namespace {

namespace fs = std::filesystem;

// These tests create albums on a development server, handing it the key and the members' plain
// bytes, and then read them back through the client. The album id and token from the server's
// answer, together with the key, form the reference that loading, downloading and building the
// chat payload all start from. One server serves the whole suite, while each test gets its own key
// and cache folder. The server's request log shows whether a step went over the network, so a test
// resets it before it counts.
std::string jpegBytes(int w, int h) {
  GdkPixbuf* p = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, w, h);
  gdk_pixbuf_fill(p, 0x3366ccff);
  gchar* buf = nullptr;
  gsize len = 0;
  gdk_pixbuf_save_to_buffer(p, &buf, &len, "jpeg", nullptr, nullptr);
  std::string out(buf, len);
  g_free(buf);
  g_object_unref(p);
  return out;
}

std::string b64(const std::string& s) { return e2ecrypto::base64Encode(e2ecrypto::Bytes(s.begin(), s.end())); }

class GalleryAlbumClientTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    server_ = new testsupport::DevServer();
    // Started before its URL is read, and the variable is set before the first test, since the
    // client finds the service through it.
    server_->start();
    g_setenv("VANTREL_ALBUM_SERVICE_URL", server_->url().c_str(), TRUE);
  }
  static void TearDownTestSuite() {
    g_unsetenv("VANTREL_ALBUM_SERVICE_URL");
    delete server_;
  }
  void SetUp() override {
    // The cache root and the time limits belong to the class and not to an object, so they outlast
    // a test; TearDown sets both back with empty values.
    GalleryAlbumClient::setCacheRootForTesting(dir_.path() / "gallery_albums");
    // A fresh 32-byte key for each test, used both to create the album and to read it.
    key_ = e2ecrypto::base64UrlEncode(e2ecrypto::randomBytes(32));
  }
  void TearDown() override {
    GalleryAlbumClient::setCacheRootForTesting({});
    GalleryAlbumClient::setTimeoutsForTesting({}, {});
  }
  GalleryAlbumRef create(nlohmann::json members, nlohmann::json extra = nlohmann::json::object()) {
    nlohmann::json body = {{"keyB64", key_}, {"members", members}};
    // Merges the extra fields over the top level of the body, so a test can add a title or a delay
    // and could even replace the key or the members.
    body.update(extra);
    const auto res = server_->call("POST", "/api/dev/albums", body);
    GalleryAlbumRef ref;
    ref.albumId = res["albumId"];
    ref.token = res["token"];
    ref.keyB64 = key_;
    return ref;
  }
  // Counts logged requests whose path starts with the prefix. The fixture's own calls go to
  // /api/dev/, so they never add to a count for /api/albums/.
  std::size_t requestsTo(const std::string& prefix) {
    std::size_t n = 0;
    const auto log = server_->call("GET", "/api/dev/requests");
    for (const auto& r : log["requests"])
      if (r["path"].get<std::string>().rfind(prefix, 0) == 0) ++n;
    return n;
  }

  static testsupport::DevServer* server_;
  testsupport::TempDir dir_;
  std::string key_;
};

testsupport::DevServer* GalleryAlbumClientTest::server_ = nullptr;

TEST_F(GalleryAlbumClientTest, MembersAreDecryptedIntoTheCacheOnceAndCoversMade) {
  // A 3:2 picture larger than a cover, so the 240x160 checked below shows that it was halved with
  // its proportions kept.
  const std::string photo = jpegBytes(480, 320);
  auto ref = create({{{"kind", "image"}, {"name", "a.jpg"}, {"mime", "image/jpeg"}, {"dataB64", b64(photo)}},
                     {{"kind", "video"}, {"name", "b.mp4"}, {"mime", "video/mp4"}, {"dataB64", b64("not really a film")}}},
                    {{"title", "Summer"}, {"nonceBytes", 16}});
  const auto album = platform::blockOn(GalleryAlbumClient::load(ref));
  EXPECT_EQ(album.title, "Summer");
  ASSERT_EQ(album.members.size(), 2u);
  // The size is that of the plain content: "not really a film" has 17 bytes.
  EXPECT_EQ(album.members[1], (GalleryAlbumMember{1, "video", "b.mp4", "video/mp4", 17}));

  const fs::path video = platform::blockOn(GalleryAlbumClient::downloadMember(ref, album.members[1]));
  // The cache names a file by the member's index and its extension, not by its full name, so equal
  // names within an album cannot collide.
  EXPECT_EQ(video, dir_.path() / "gallery_albums" / ref.albumId / "1.mp4");
  EXPECT_EQ(testsupport::readFile(video), "not really a film");
  // Drops the requests of the first download, so that the zero below speaks for the second one
  // alone.
  server_->call("POST", "/api/dev/reset-log");
  EXPECT_EQ(platform::blockOn(GalleryAlbumClient::downloadMember(ref, album.members[1])), video);
  EXPECT_EQ(requestsTo("/api/albums/"), 0u);  // served from the member cache

  // The link's own title and count are wrong on purpose; the payload has to show "Summer" and 2,
  // as loaded from the service.
  GalleryAlbumLink link{ref.albumId, ref.token, key_, "ignored", 7};
  const auto payload = platform::blockOn(GalleryAlbumClient::messagePayload(link));
  EXPECT_EQ(payload["type"], "galleryAlbum");
  const auto& g = payload["galleryAlbum"];
  EXPECT_EQ(g["title"], "Summer");
  EXPECT_EQ(g["count"], 2);
  // One cover for two members: the video contributes none.
  ASSERT_EQ(g["coverJpegs"].size(), 1u);
  const auto cover = e2ecrypto::base64Decode(g["coverJpegs"][0].get<std::string>());
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
  ASSERT_TRUE(gdk_pixbuf_loader_write(loader, cover.data(), cover.size(), nullptr));
  // Closing tells the loader that the data is complete, and it fails on a truncated picture. The
  // pixbuf belongs to the loader, so it is measured before the loader is released.
  ASSERT_TRUE(gdk_pixbuf_loader_close(loader, nullptr));
  EXPECT_EQ(gdk_pixbuf_get_width(gdk_pixbuf_loader_get_pixbuf(loader)), 240);
  EXPECT_EQ(gdk_pixbuf_get_height(gdk_pixbuf_loader_get_pixbuf(loader)), 160);
  g_object_unref(loader);
}

TEST_F(GalleryAlbumClientTest, FailuresNameTheirCauseAndLeaveNoCacheFile) {
  auto ref = create({{{"kind", "image"}, {"name", "broken.jpg"}, {"brokenBlob", true}}});
  const auto album = platform::blockOn(GalleryAlbumClient::load(ref));
  EXPECT_EQ(album.title, "Album");  // the ref's title without one in the answer
  EXPECT_THROW(platform::blockOn(GalleryAlbumClient::downloadMember(ref, album.members[0])), std::out_of_range);
  // The album has one member, at index 0, so index 5 reaches the service and comes back as 404.
  GalleryAlbumMember missing{5, "image", "gone.jpg"};
  try {
    platform::blockOn(GalleryAlbumClient::downloadMember(ref, missing));
    // Reached only when the call did not throw, which would otherwise let the test pass unnoticed.
    ADD_FAILURE();
  } catch (const platform::http::RequestFailure& f) {
    EXPECT_EQ(f.message, "Could not download gone.jpg");
    EXPECT_EQ(f.status(), 404);
  }
  EXPECT_FALSE(GalleryAlbumClient::cachedMemberIfPresent(ref, missing));
  // The broken member was fetched but could not be decrypted, and a file left behind would be
  // served as a valid member the next time.
  EXPECT_FALSE(GalleryAlbumClient::cachedMemberIfPresent(ref, album.members[0]));

  GalleryAlbumRef wrongToken = ref;
  wrongToken.token = "nope";
  try {
    platform::blockOn(GalleryAlbumClient::load(wrongToken));
    ADD_FAILURE();
  } catch (const platform::http::RequestFailure& f) {
    EXPECT_EQ(f.message, "Album is gone or the link expired");
  }
  server_->call("POST", "/api/dev/reset-log");
  // The id becomes a folder name in the cache and a part of the request path. It is therefore
  // refused before either is used: "../etc" would lead out of the album folder, and an empty id
  // would name the cache root itself.
  for (const char* id : {"../etc", "a.b", ""}) {
    GalleryAlbumRef bad = ref;
    bad.albumId = id;
    EXPECT_THROW(platform::blockOn(GalleryAlbumClient::load(bad)), std::invalid_argument) << id;
    EXPECT_THROW(GalleryAlbumClient::cachedMemberFile(bad, missing), std::invalid_argument) << id;
  }
  EXPECT_EQ(requestsTo("/api/albums/"), 0u);
  EXPECT_FALSE(fs::exists(dir_.path() / "gallery_albums" / "etc"));

  auto empty = create(nlohmann::json::array());
  try {
    platform::blockOn(GalleryAlbumClient::messagePayload({empty.albumId, empty.token, key_, std::nullopt, std::nullopt}));
    ADD_FAILURE();
  } catch (const std::exception& e) {
    EXPECT_STREQ(e.what(), "This album has no photos");
  }
  // The log still holds the requests made since the reset above, but the id in the prefix limits
  // the count to this album.
  EXPECT_EQ(requestsTo("/api/albums/" + empty.albumId), 2u);  // loaded twice
}

TEST_F(GalleryAlbumClientTest, ASilentServiceRunsIntoTheTimeLimit) {
  auto ref = create({{{"kind", "image"}, {"dataB64", b64("x")}}}, {{"delayMs", 20000}});
  // Far below the service's delay of 20 s, so each call below ends by its limit after about 0.3 s
  // and not by an answer.
  GalleryAlbumClient::setTimeoutsForTesting(std::chrono::milliseconds(300), std::chrono::milliseconds(300));
  try {
    platform::blockOn(GalleryAlbumClient::load(ref));
    ADD_FAILURE();
  } catch (const platform::http::RequestFailure& f) {
    EXPECT_EQ(f.kind, platform::http::FailureKind::receiveTimeout);
  }
  try {
    // The index is enough here, because the limit strikes before any content arrives.
    platform::blockOn(GalleryAlbumClient::downloadMember(ref, GalleryAlbumMember{0}));
    ADD_FAILURE();
  } catch (const platform::http::RequestFailure& f) {
    EXPECT_EQ(f.kind, platform::http::FailureKind::receiveTimeout);
  }
}

}  // namespace
}  // namespace vantrel
