// The encrypted media views on real widgets against the development server: a picture decrypted
// through the media cache, shown again at once from the display cache, a new nonce loading
// again, a video poster from its cleartext JPEG or from a frame of the decrypted video, and the
// bubbles' pictures of encrypted media.
#include "application/widgets/media/e2e_decrypted_media.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>
#include <gtkmm.h>

#include "application/core/transport/api_client.h"
#include "application/core/transport/media_cache_api.h"
#include "application/core/upload/upload_video_thumbnail.h"
#include "application/e2e/crypto/e2e_crypto.h"
#include "application/e2e/media/e2e_media_display_cache.h"
#include "application/e2e/media/e2e_media_transfer.h"
#include "application/e2e/media/e2e_private_files.h"
#include "application/services/media/cache/media_cache.h"
#include "application/widgets/bubbles/bubble_image_store.h"
#include "platform/async/async.h"
#include "support/devserver_fixture.h"
#include "support/gui_helpers.h"

using namespace vantrel;
using testsupport::pumpUntilDone;

namespace {

namespace fs = std::filesystem;

// Encodes a solid picture as PNG bytes. The colour is 0xRRGGBBAA, but the pixbuf has no alpha
// channel, so its last byte has no effect.
std::string pngBytes(int w, int h, guint32 rgba) {
  GdkPixbuf* pb = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, w, h);
  gdk_pixbuf_fill(pb, rgba);
  gchar* buf = nullptr;
  gsize len = 0;
  // GdkPixbuf allocates the buffer and leaves it to the caller, so the bytes are copied into the
  // string before g_free releases it.
  gdk_pixbuf_save_to_buffer(pb, &buf, &len, "png", nullptr, nullptr);
  std::string out(buf, len);
  g_free(buf);
  g_object_unref(pb);
  return out;
}

// Runs each test against its own server, signed-in client and temporary directory. The server URL,
// cache roots, API client and frame grabber are set outside the fixture, so TearDown has to undo
// them or they would reach the next test.
class E2eDecryptedMediaTest : public testsupport::GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    server_.start();
    g_setenv("VANTREL_SERVER_URL", (server_.url() + "/").c_str(), TRUE);
    api_ = server_.signedInClient();
    setMediaCacheApiClient(api_);
    MediaCache::setRootsForTesting(dir_.path() / "support", dir_.path() / "cache");
    E2ePrivateFiles::setRootForTesting(dir_.path() / "private");
    // The load counts checked in the tests assume that no picture is left in the display cache
    // from before.
    E2eMediaDisplayCache::clearForTesting();
    box_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    window_->add(*box_);
    window_->set_default_size(640, 320);
    window_->show_all();
  }
  void TearDown() override {
    // The widgets go first and the main loop then runs until idle, so work they started ends while
    // the client and roots are still set. The flush likewise comes before the roots are reset,
    // while the cache still points into the temporary directory.
    window_.reset();
    testsupport::pumpUntilIdle();
    setVideoFrameGrabber({});
    setMediaCacheApiClient({});
    platform::blockOn(MediaCache::manager()->flush());
    MediaCache::setRootsForTesting({}, {});
    E2ePrivateFiles::setRootForTesting({});
    E2eMediaDisplayCache::clearForTesting();
    g_unsetenv("VANTREL_SERVER_URL");
    GuiTest::TearDown();
  }
  // Uploads `content` encrypted, as a picture of the given type.
  MediaInfo encrypted(const std::string& content, const std::string& mime, const std::string& name = "pic.png") {
    const fs::path p = dir_.path() / name;
    testsupport::writeFile(p, content);
    // Blocks until the upload is done and builds the item from the JSON it returns. The type is
    // then overwritten with the caller's, so any bytes can pose as a picture or a video.
    MediaInfo m = MediaInfo::fromJson(platform::blockOn(E2eMediaTransfer::uploadEncrypted(api_, p, true, false)));
    m.mimeType = mime;
    return m;
  }
  // Stores the content unencrypted: the bytes travel as base64 inside a JSON body, and the
  // returned string is the file's URL.
  std::string plainUpload(const std::string& content) {
    const std::string id =
        server_.call("POST", "/api/dev/media-file-bytes", {{"base64", e2ecrypto::base64Encode(e2ecrypto::Bytes(content.begin(), content.end()))},
                                                           {"contentType", "image/jpeg"}})["url"];
    return id;
  }
  template <class V>
  V* add(V* view) {
    box_->pack_start(*view, Gtk::PACK_SHRINK);
    // The window was already shown in SetUp, so a view added later has to be shown itself. Earlier
    // views stay beside it in the row.
    view->show_all();
    return view;
  }

  testsupport::DevServer server_;
  std::shared_ptr<ApiClient> api_;
  testsupport::TempDir dir_;
  // A managed widget that lives in the window, so it must not be used once TearDown has reset
  // window_.
  Gtk::Box* box_ = nullptr;
};

TEST_F(E2eDecryptedMediaTest, APictureDecryptsOnceAndComesBackAtOnceFromTheDisplayCache) {
  const MediaInfo media = encrypted(pngBytes(300, 200, 0x2E7D32FF), "image/png");
  E2eMediaViewSettings s{.media = media, .kind = OfflineMediaKind::image, .borderRadius = 10, .width = 150.0, .height = 100.0};
  auto* first = add(Gtk::make_managed<E2eDecryptedChatImage>(s));
  // Checked before the main loop runs again, so the view must report loading as soon as it has
  // been added.
  EXPECT_TRUE(first->loading());
  ASSERT_TRUE(pumpUntilDone([&] { return first->showsPicture(); }, 30000));
  EXPECT_EQ(first->loads(), 1);
  ASSERT_TRUE(E2eMediaDisplayCache::peek(media));
  // Built again (scrolled back): the first frame shows the picture, no load runs.
  auto* again = add(Gtk::make_managed<E2eDecryptedChatImage>(s));
  ASSERT_TRUE(pumpUntilDone([&] { return again->showsPicture(); }));
  EXPECT_EQ(again->loads(), 0);
  ASSERT_TRUE(testsupport::pumpUntilPainted(*again));
  testsupport::screenshot(*window_, "e2e_decrypted_image", "media");
  // The middle of the 150 by 100 view. The fill 0x2E7D32 has red 46 and green 125, which the
  // limits of 90 and 100 tell apart from a white or grey placeholder.
  const auto p = testsupport::drawnPixel(*again, 75, 50);
  EXPECT_GE(p[0], 0);
  EXPECT_LT(p[0], 90);
  EXPECT_GT(p[1], 100) << "the decrypted green picture is drawn";

  // The same URL with another nonce is another item: it loads again, keeping the earlier picture
  // on screen meanwhile.
  E2eMediaViewSettings other = s;
  // Twelve bytes of value 3 replace the real nonce while URL and key stay, so only the nonce can
  // make this a different item.
  other.media.fileNonce = e2ecrypto::base64Encode(e2ecrypto::Bytes(12, 3));
  first->setSettings(other);
  // No main loop turn lies between setSettings and these checks: the second load is counted at
  // once and the old picture is still there.
  EXPECT_EQ(first->loads(), 2);
  EXPECT_TRUE(first->showsPicture());
  // Either outcome ends the wait, a cached picture or a failure, since the test only needs the
  // second load to be over.
  ASSERT_TRUE(pumpUntilDone([&] { return E2eMediaDisplayCache::peek(other.media).has_value() || first->failed(); }, 30000));
  // New settings for the same item load nothing.
  E2eMediaViewSettings bigger = s;
  // Only the width differs from the settings the view already has. Its count stays at 0 because
  // its first picture came from the display cache.
  bigger.width = 200.0;
  again->setSettings(bigger);
  EXPECT_EQ(again->loads(), 0);
}

TEST_F(E2eDecryptedMediaTest, AViewRemovedWhileLoadingNeverAppliesItsResult) {
  const MediaInfo media = encrypted(pngBytes(64, 64, 0x1565C0FF), "image/png");
  auto* view = add(Gtk::make_managed<E2eDecryptedChatImage>(E2eMediaViewSettings{.media = media}));
  // Waits until the load has been counted, so that the view is taken away after its work has
  // started and not before.
  ASSERT_TRUE(pumpUntilDone([&] { return view->loads() == 1; }));
  box_->remove(*view);
  delete view;
  // Lets the remaining work finish with the widget gone; a result applied to the deleted view
  // would be a use after free here.
  ASSERT_TRUE(testsupport::pumpUntilIdle(30000));
}

TEST_F(E2eDecryptedMediaTest, AVideoPosterComesFromItsJpegOrFromAFrameOfTheDecryptedVideo) {
  std::vector<std::pair<std::string, int>> grabs;
  const std::string frame = pngBytes(64, 36, 0xC62828FF);  // any picture the decoder reads
  // Stands in for the video decoder and records what it was given. The file is read during the
  // call, so its content is captured whatever later happens to it. The path is a by-value
  // parameter and therefore lives in the coroutine's own frame.
  setVideoFrameGrabber([&](std::string path, int, int width, int) -> platform::Task<std::optional<std::string>> {
    grabs.emplace_back(testsupport::readFile(path), width);
    co_return frame;
  });
  // The content need not be a real video, because the grabber above never decodes it.
  MediaInfo video = encrypted("pretend this is an mp4", "video/mp4", "clip.mp4");

  // A cleartext JPEG poster: shown without decrypting the video.
  MediaInfo withPoster = video;
  withPoster.thumbUrl = plainUpload(pngBytes(80, 45, 0x6A1B9AFF));
  auto* posterView = add(makeE2eDecryptedMediaThumb({.media = withPoster, .kind = OfflineMediaKind::video, .width = 120.0, .height = 68.0}));
  // The widget's name carries the key of the chosen view, here built from the poster's URL and not
  // from the video's.
  EXPECT_EQ(posterView->get_name(), "e2e-vt-" + *withPoster.thumbUrl);
  auto* poster = dynamic_cast<E2eDecryptedChatImage*>(posterView);
  ASSERT_NE(poster, nullptr);
  ASSERT_TRUE(pumpUntilDone([&] { return poster->showsPicture(); }, 30000));
  // The grabber would have added an entry had the view fallen back to a video frame.
  EXPECT_TRUE(grabs.empty());

  // An encrypted poster: the video is decrypted and a frame taken at the view's width.
  MediaInfo encPoster = video;
  // The .enc ending marks the poster as encrypted. URL, key and nonce are still those of the
  // uploaded video, which is what gets decrypted.
  encPoster.thumbUrl = "/api/media/files/none.enc";
  auto* frameView = add(makeE2eDecryptedMediaThumb({.media = encPoster, .kind = OfflineMediaKind::video, .width = 100.0, .height = 56.0}));
  auto* thumb = dynamic_cast<E2eDecryptedVideoThumb*>(frameView);
  ASSERT_NE(thumb, nullptr);
  ASSERT_TRUE(pumpUntilDone([&] { return thumb->showsPicture(); }, 30000));
  ASSERT_EQ(grabs.size(), 1u);
  EXPECT_EQ(grabs[0].first, "pretend this is an mp4") << "the frame comes from the decrypted file";
  // The width follows the screen's scale but never drops below 128: 100 px gives 128 at scale 1
  // and 200 at scale 2.
  EXPECT_EQ(grabs[0].second, std::max(128, 100 * window_->get_scale_factor()));
  // A video's frame is cached under the extra "vthumb" name, so the lookup has to pass it too.
  ASSERT_TRUE(E2eMediaDisplayCache::peek(encPoster, std::string("vthumb")));

  // Without any frame the view ends in its placeholder.
  setVideoFrameGrabber({});
  // Both resets are needed: with the frame from above still cached, the view could show it without
  // asking for a grabber.
  E2eMediaDisplayCache::clearForTesting();
  auto* none = add(Gtk::make_managed<E2eDecryptedVideoThumb>(E2eMediaViewSettings{.media = encPoster, .width = 100.0, .height = 56.0}));
  ASSERT_TRUE(pumpUntilDone([&] { return none->failed(); }, 30000));
  ASSERT_TRUE(testsupport::pumpUntilPainted(*none));
  testsupport::screenshot(*window_, "e2e_video_posters", "media");
}

TEST_F(E2eDecryptedMediaTest, BubblePicturesOfEncryptedMediaAreDecrypted) {
  const MediaInfo media = encrypted(pngBytes(300, 200, 0xF9A825FF), "image/png");
  BubbleImageStore store([this] { return api_; });
  BubbleImageRequest req;
  // The source names the picture by its display cache key, while e2eMedia carries the whole item
  // as JSON.
  req.source = "e2e|" + E2eMediaDisplayCache::keyFor(media);
  req.decodeWidth = 150;
  req.e2eMedia = media.toJson().dump();
  // The first lookup only starts the work and its result is ignored. Once nothing is pending, the
  // same request must return the surface.
  store.lookup(req);
  ASSERT_TRUE(pumpUntilDone([&] { return store.pending() == 0; }, 30000));
  cairo_surface_t* s = store.lookup(req);
  ASSERT_NE(s, nullptr);
  // Decoding to width 150 halves the 300 by 200 picture, so the height follows as 100.
  EXPECT_EQ(cairo_image_surface_get_width(s), 150);
  EXPECT_EQ(cairo_image_surface_get_height(s), 100);
}

}  // namespace
