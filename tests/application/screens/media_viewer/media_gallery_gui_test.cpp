// The gallery's gestures and chrome under Xvfb, driven with pointer and key events as the display
// sends them: a double tap zooms to 2.5 about the tap and a second one goes back, the zoomed
// picture never shows a gap, a drag of 79 px moves nothing and a longer one closes; the chrome
// hides after 2.5 s and a tap brings it back; the neighbours are fetched after the shown item;
// pictures decode at about 1.5 x the page; a video that cannot play offers Retry and the default
// player; a local or end-to-end video waits under a frame of itself and a phone reports its
// steps; the reactions cluster; a thirty-page PDF counts, zooms and reaches its last page.
// References in tests/application/screens/media_viewer/reference/.
#include "tests/application/screens/media_viewer/media_viewer_fixture.h"

#include "support/log_capture.h"

#include "application/core/chat/prefs/chat_prefs.h"
#include "application/core/diagnostics/diagnostic_prefs.h"
#include "platform/prefs/preferences.h"
#include "application/core/common/app_provider_container.h"
#include "application/screens/media_viewer/gallery_reaction_overlay.h"
#include "application/e2e/media/e2e_media_crypto.h"
#include "application/services/upload/video/gst_media_tools.h"
#include "platform/async/clock.h"
#include "platform/async/completer.h"
#include "support/test_env.h"
#include "support/pointer_events.h"

#include <cmath>
#include "support/widget_snapshot.h"

using namespace vantrel;
using namespace testsupport::mediaviewer;
using testsupport::pumpUntilDone;

namespace {

namespace fs = std::filesystem;

constexpr const char* kReferences = "tests/application/screens/media_viewer/reference";

class MediaGalleryTest : public MediaViewerTest {
 protected:
  GdkWindow* inputOf(Gtk::Widget& w) {
    return testsupport::inputWindowOf(window_->get_window()->gobj(), GTK_WIDGET(w.gobj()));
  }
  void click(Gtk::Widget& w, double x, double y) {
    GdkWindow* in = inputOf(w);
    ASSERT_TRUE(in);
    testsupport::sendButton(in, GDK_BUTTON_PRESS, x, y);
    testsupport::sendButton(in, GDK_BUTTON_RELEASE, x, y);
  }
  void doubleClick(Gtk::Widget& w, double x, double y) {
    click(w, x, y);
    click(w, x, y);
  }
};

// The drawn colour is the picture's (not the black or faded background).
bool isPicture(const std::array<int, 3>& c, int r, int g, int b) { return near(c, r, g, b); }

TEST_F(MediaGalleryTest, ADoubleTapZoomsAboutTheTapWithoutAGapAndADragDownCloses) {
  auto* g = openGallery({localImage("a", dir_.path() / "red.png"), localImage("b", dir_.path() / "blue.png")}, 0);
  ASSERT_TRUE(g);
  ASSERT_TRUE(pumpUntilDone([&] { return g->pictureShown(); }));
  ASSERT_TRUE(testsupport::pumpUntilPainted(*g));
  auto& view = g->imageView();
  const auto rect = view.imageRect();
  ASSERT_GT(rect.w, 100);
  // A double tap a quarter in: 2.5 about that point, animated, and the chrome goes with the zoom.
  // Whole pixels: the gestures report the pointer in them.
  const double tx = std::round(rect.x + rect.w / 4), ty = std::round(rect.y + rect.h / 4);
  doubleClick(view, tx, ty);
  ASSERT_TRUE(pumpUntilDone([&] { return !view.zoomAnimating() && view.zoom() > 2.4; }));
  EXPECT_DOUBLE_EQ(view.zoom(), 2.5);
  EXPECT_NEAR(view.zoomState().tx, (tx - rect.x) * (1 - 2.5), 1e-6);
  EXPECT_NEAR(view.zoomState().ty, (ty - rect.y) * (1 - 2.5), 1e-6);
  EXPECT_TRUE(g->zoomed());
  EXPECT_FALSE(g->chromeVisible());
  // Panned as far as it goes each way, the picture still covers the whole rectangle.
  GdkWindow* in = inputOf(view);
  for (const auto& [dx, dy] : {std::pair{2000.0, 2000.0}, std::pair{-4000.0, -4000.0}}) {
    testsupport::sendButton(in, GDK_BUTTON_PRESS, rect.x + rect.w / 2, rect.y + rect.h / 2);
    for (int step = 1; step <= 10; ++step)
      testsupport::sendButtonMotion(in, rect.x + rect.w / 2 + dx * step / 10, rect.y + rect.h / 2 + dy * step / 10);
    testsupport::sendButton(in, GDK_BUTTON_RELEASE, rect.x + rect.w / 2 + dx, rect.y + rect.h / 2 + dy);
    ASSERT_TRUE(testsupport::pumpUntilPainted(view));
    for (const auto& [cx, cy] : {std::pair{rect.x + 2, rect.y + 2}, std::pair{rect.x + rect.w - 3, rect.y + 2},
                                 std::pair{rect.x + 2, rect.y + rect.h - 3}, std::pair{rect.x + rect.w - 3, rect.y + rect.h - 3}})
      EXPECT_TRUE(isPicture(testsupport::drawnPixel(view, static_cast<int>(cx), static_cast<int>(cy)), 0xD0, 0x30, 0x20))
          << cx << "," << cy;
  }
  EXPECT_EQ(g->index(), 0u);  // the drags panned; they did not page
  // The wheel goes no further than 4.
  for (int i = 0; i < 30; ++i) testsupport::sendScroll(GTK_WIDGET(view.gobj()), GDK_SCROLL_UP);
  EXPECT_DOUBLE_EQ(view.zoom(), 4);
  doubleClick(view, tx, ty);
  ASSERT_TRUE(pumpUntilDone([&] { return !view.zoomAnimating() && view.zoom() == 1; }));
  EXPECT_FALSE(g->zoomed());
  EXPECT_TRUE(g->chromeVisible());

  // 79 px moves nothing; from 80 the page moves and fades; a release short of 0.17 of the height
  // puts it back; a longer drag closes the gallery.
  const double height = g->get_allocated_height();
  testsupport::sendButton(in, GDK_BUTTON_PRESS, tx, ty);
  for (int y = 1; y <= 79; ++y) testsupport::sendButtonMotion(in, tx, ty + y);
  EXPECT_DOUBLE_EQ(g->dismissDrag().offset, 0);
  EXPECT_FALSE(g->dismissDrag().dragging);
  testsupport::sendButtonMotion(in, tx, ty + 80 + 40);
  EXPECT_TRUE(g->dismissDrag().dragging);
  EXPECT_DOUBLE_EQ(g->dismissDrag().offset, 40);
  ASSERT_TRUE(testsupport::pumpUntilPainted(*g));
  testsupport::screenshot(*window_, "media_gallery_dragged", "media_viewer");
  testsupport::sendButton(in, GDK_BUTTON_RELEASE, tx, ty + 120);
  EXPECT_DOUBLE_EQ(g->dismissDrag().offset, 0);
  EXPECT_FALSE(closed_);
  testsupport::dragDown(in, tx, ty, 80 + 0.17 * height + 10);
  ASSERT_TRUE(pumpUntilDone([&] { return closed_; }));
  EXPECT_FALSE(result_);
}

TEST_F(MediaGalleryTest, TheChromeHidesAfterTwoAndAHalfSecondsAndATapBringsItBack) {
  GalleryMediaItem item = localImage("m1", dir_.path() / "red.png");
  item.media.quality = "hq";
  item.media.hqUrl = "/api/media/files/hq";
  item.reactions = {{"u1", "\U0001F44D\U0001F3FB"}, {"u2", "\u2764\uFE0F"}, {"u3", "\U0001F44D\U0001F3FB"}, {"u4", "\U0001F47B"}};
  auto* g = openGallery({item, localImage("m2", dir_.path() / "blue.png")}, 0);
  ASSERT_TRUE(g);
  ASSERT_TRUE(pumpUntilDone([&] { return g->pictureShown(); }));
  EXPECT_TRUE(g->imageView().hqBadge());
  auto& reactions = g->reactions();
  EXPECT_TRUE(reactions.get_visible());
  EXPECT_EQ(reactions.summary(),
            (std::vector<GalleryReactionEntry>{{"\u2764\uFE0F", 1}, {"\U0001F44D\U0001F3FB", 2}}));
  // Only the next arrow on the first page, a copy button for a picture without its own file.
  EXPECT_TRUE(g->nextButton().get_visible());
  EXPECT_FALSE(g->previousButton().get_visible());
  EXPECT_FALSE(g->copyButton().get_visible());  // it has a local file
  EXPECT_TRUE(g->saveButton().get_visible());
  ASSERT_TRUE(pumpUntilDone([&] { return g->topBar().get_opacity() == 1; }));
  EXPECT_TRUE(testsupport::looksLikeReference(*window_, kReferences, "media_viewer", "media_gallery_chrome"));

  // A chip lists who reacted with it; again hides the list.
  ASSERT_TRUE(reactions.chip("\U0001F44D\U0001F3FB"));
  reactions.chip("\U0001F44D\U0001F3FB")->clicked();
  EXPECT_EQ(reactions.hintText(), "\u2026, \u2026");

  // The hide comes by itself after 2.5 s and takes the reactions with it.
  clock_.advance(std::chrono::milliseconds(2499));
  EXPECT_TRUE(g->chromeVisible());
  clock_.advance(std::chrono::milliseconds(1));
  EXPECT_FALSE(g->chromeVisible());
  ASSERT_TRUE(pumpUntilDone([&] { return g->topBar().get_opacity() == 0; }));
  EXPECT_FALSE(reactions.get_visible());
  EXPECT_FALSE(g->topBar().get_sensitive());
  // A tap brings it back (after the double-tap time), and it hides again later.
  const auto rect = g->imageView().imageRect();
  click(g->imageView(), rect.x + rect.w / 2, rect.y + rect.h / 2);
  EXPECT_FALSE(g->chromeVisible());
  clock_.advance(std::chrono::milliseconds(500));
  EXPECT_TRUE(g->chromeVisible());
  EXPECT_TRUE(reactions.get_visible());
  EXPECT_EQ(reactions.selected(), std::optional<std::string>("\U0001F44D\U0001F3FB"));
  // Another page clears the selection; that item has no reactions at all.
  g->next();
  EXPECT_FALSE(reactions.get_visible());
  g->previous();
  EXPECT_FALSE(reactions.selected());
  EXPECT_EQ(reactions.hintText(), "");
  g->close();
  ASSERT_TRUE(pumpUntilDone([&] { return closed_; }));
}

// Save copies the shown item's own file into the pictures folder; the shown one, not the first.
TEST_F(MediaGalleryTest, SaveCopiesTheShownPictureIntoThePicturesFolder) {
  testsupport::ScopedHome home;
  const fs::path pictures = home.home() / "Pictures";
  fs::create_directories(pictures);
  auto* g = openGallery({localImage("a", dir_.path() / "red.png"), localImage("b", dir_.path() / "blue.png")}, 1);
  ASSERT_TRUE(g);
  ASSERT_TRUE(pumpUntilDone([&] { return g->pictureShown(); }));
  g->saveButton().clicked();
  // The copy's name is reserved empty first; it is done once the file has its bytes.
  std::error_code ec;
  ASSERT_TRUE(pumpUntilDone([&] {
    for (const auto& e : fs::directory_iterator(pictures, ec)) {
      if (fs::file_size(e.path(), ec) > 0) return true;
    }
    return false;
  }));
  const auto saved = fs::directory_iterator(pictures)->path();
  EXPECT_EQ(fs::file_size(saved), fs::file_size(dir_.path() / "blue.png"));
  EXPECT_NE(fs::file_size(saved), fs::file_size(dir_.path() / "red.png"));
  g->close();
}

// The shown item is fetched at once with priority, its neighbours 350 ms later without; a page
// left before then never fetches its neighbours.
TEST_F(MediaGalleryTest, TheNeighboursAreFetchedAfterTheShownItemUnlessThePageChangedFirst) {
  std::vector<GalleryMediaItem> items;
  for (int i = 0; i < 4; ++i) {
    GalleryMediaItem item;
    item.id = "n" + std::to_string(i);
    item.type = i == 3 ? "file" : "image";
    item.media.url = "/api/media/files/none-" + std::to_string(i);
    items.push_back(item);
  }
  auto* g = openGallery(items, 1);
  ASSERT_TRUE(g);
  using Fetches = std::vector<std::pair<std::size_t, bool>>;
  ASSERT_TRUE(pumpUntilDone([&] { return !g->prefetches().empty(); }));
  EXPECT_EQ(g->prefetches(), (Fetches{{1, true}}));
  clock_.advance(std::chrono::milliseconds(349));
  EXPECT_EQ(g->prefetches().size(), 1u);
  clock_.advance(std::chrono::milliseconds(1));
  EXPECT_EQ(g->prefetches(), (Fetches{{1, true}, {0, false}, {2, false}}));
  g->next();
  clock_.advance(std::chrono::milliseconds(200));
  g->next();  // before the 350 ms: item 2's neighbours are never fetched
  clock_.advance(std::chrono::milliseconds(1000));
  // Item 3 is a file: not fetched; its neighbour 2 is, once its own 350 ms passed.
  EXPECT_EQ(g->prefetches(), (Fetches{{1, true}, {0, false}, {2, false}, {2, true}, {2, false}}));
  g->close();
}

TEST_F(MediaGalleryTest, APictureDecodesAtOneAndAHalfThePageNeverAtItsFullSize) {
  writePng(dir_.path() / "wide.png", 0x3070B0FF, 3000, 2000);
  writePng(dir_.path() / "small.png", 0x3070B0FF, 300, 200);
  auto* g = openGallery({localImage("w", dir_.path() / "wide.png"), localImage("s", dir_.path() / "small.png")}, 0);
  ASSERT_TRUE(g);
  ASSERT_TRUE(pumpUntilDone([&] { return g->pictureShown(); }));
  const int page = window_->get_allocated_width();
  EXPECT_EQ(g->imageView().picture()->get_width(), galleryDecodeWidth(g->get_scale_factor(), page, true));
  EXPECT_LT(g->imageView().picture()->get_width(), 3000);
  g->next();
  ASSERT_TRUE(pumpUntilDone([&] { return g->pictureShown(); }));
  EXPECT_EQ(g->imageView().picture()->get_width(), 300);  // never enlarged
  g->close();
}

TEST_F(MediaGalleryTest, AVideoThatCannotPlayOffersRetryAndTheDefaultPlayer) {
  testsupport::OnScopeExit restore([] {
    setSystemLauncherForTesting({});
    E2ePrivateFiles::setRootForTesting({});
  });
  std::vector<std::string> launched;
  setSystemLauncherForTesting([&](const std::string& uri) {
    launched.push_back(uri);
    return true;
  });
  E2ePrivateFiles::setRootForTesting(dir_.path() / "private");
  const auto junk = dir_.path() / "broken.mp4";
  testsupport::writeFile(junk, std::string(4096, 'x'));
  GalleryMediaItem item;
  item.id = "v1";
  item.type = "video";
  item.media.name = "broken.mp4";
  item.media.mimeType = "video/mp4";
  item.localPath = junk.string();
  auto* g = openGallery({item}, 0);
  ASSERT_TRUE(g);
  ASSERT_TRUE(pumpUntilDone([&] { return g->videoErrorShown(); }));
  EXPECT_FALSE(g->videoPlayer().get_visible());
  ASSERT_TRUE(testsupport::pumpUntilPainted(*g));
  testsupport::screenshot(*window_, "media_gallery_video_error", "media_viewer");
  g->retryButton().clicked();
  EXPECT_FALSE(g->videoErrorShown());
  ASSERT_TRUE(pumpUntilDone([&] { return g->videoErrorShown(); }));
  ASSERT_TRUE(findButton(g, "Open in default player"));
  findButton(g, "Open in default player")->clicked();
  ASSERT_TRUE(pumpUntilDone([&] { return launched.size() == 1; }));
  EXPECT_NE(launched[0].find("broken.mp4"), std::string::npos);
  g->close();
  ASSERT_TRUE(pumpUntilDone([&] { return closed_; }));
}

// A local copy that will not play gives way to the server's file, streamed from a signed URL:
// the pipeline never sees the access token.
TEST_F(MediaGalleryTest, AVideoWhoseLocalFileWillNotPlayStreamsFromASignedUrl) {
  // The real clock: a stream that fails on its data is opened again after a real pause.
  struct RealClock {
    platform::Clock* previous = platform::setClockForTesting(nullptr);
    ~RealClock() { platform::setClockForTesting(previous); }
  } realClock;
  testsupport::DevServer server;
  server.start();
  testsupport::OnScopeExit restore([] {
    setMediaCacheApiClient({});
    platform::blockOn(MediaCache::manager()->flush());
    MediaCache::setRootsForTesting({}, {});
    E2ePrivateFiles::setRootForTesting({});
    E2eMediaDisplayCache::clearForTesting();
    g_unsetenv("VANTREL_SERVER_URL");
  });
  g_setenv("VANTREL_SERVER_URL", (server.url() + "/").c_str(), TRUE);
  auto api = server.signedInClient();
  setMediaCacheApiClient(api);
  MediaCache::setRootsForTesting(dir_.path() / "support", dir_.path() / "cache");
  const auto clip = dir_.path() / "bars.ogv";
  writeClip(clip);
  auto body = platform::http::MultipartBody::fromFile("file", clip.string(), "bars.ogv", "video/ogg");
  const auto res = platform::blockOn(api->http().postMultipart("/api/media/upload", std::move(body)));
  const auto junk = dir_.path() / "copy.ogv";
  testsupport::writeFile(junk, std::string(4096, 'x'));
  GalleryMediaItem item;
  item.id = "sv2";
  item.type = "video";
  item.media = MediaInfo::fromJson(res.data["media"]);
  item.localPath = junk.string();
  auto* g = openGallery({item}, 0);
  ASSERT_TRUE(g);
  ASSERT_TRUE(pumpUntilDone([&] { return g->videoPlayer().framesShown() > 0 || g->videoErrorShown(); }));
  EXPECT_FALSE(g->videoErrorShown());
  const std::string uri = g->videoPlayer().pipelineUri();
  EXPECT_NE(uri.find("sig="), std::string::npos) << uri;
  EXPECT_EQ(uri.find("token"), std::string::npos) << uri;
  g->close();
  ASSERT_TRUE(pumpUntilDone([&] { return closed_; }));
}

// Until it plays, a video waits under its poster (the server's thumbnail), with the loader and
// the download's share as the file trickles in.
TEST_F(MediaGalleryTest, AVideoWaitsUnderItsPosterWithTheShareOfItsDownload) {
  testsupport::DevServer server;
  server.start();
  testsupport::OnScopeExit restore([] {
    setMediaCacheApiClient({});
    platform::blockOn(MediaCache::manager()->flush());
    MediaCache::setRootsForTesting({}, {});
    E2ePrivateFiles::setRootForTesting({});
    E2eMediaDisplayCache::clearForTesting();
    g_unsetenv("VANTREL_SERVER_URL");
  });
  g_setenv("VANTREL_SERVER_URL", (server.url() + "/").c_str(), TRUE);
  auto api = server.signedInClient();
  setMediaCacheApiClient(api);
  MediaCache::setRootsForTesting(dir_.path() / "support", dir_.path() / "cache");
  auto body = platform::http::MultipartBody::fromFile("file", (dir_.path() / "red.png").string(), "poster.png", "image/png");
  const auto thumb = platform::blockOn(api->http().postMultipart("/api/media/upload", std::move(body)));
  const auto file = server.call("POST", "/api/dev/media-file",
                                {{"size", 600000}, {"name", "slow.mp4"}, {"contentType", "video/mp4"}, {"chunkBytes", 16384}, {"chunkMs", 40}});
  GalleryMediaItem item;
  item.id = "slow";
  item.type = "video";
  item.media.url = file["url"].get<std::string>();
  item.media.name = "slow.mp4";
  item.media.mimeType = "video/mp4";
  item.media.width = 320;
  item.media.height = 240;
  item.media.thumbUrl = thumb.data["media"]["url"].get<std::string>();
  auto* g = openGallery({item}, 0);
  ASSERT_TRUE(g);
  auto& loading = g->videoLoading();
  EXPECT_TRUE(loading.get_visible());
  ASSERT_TRUE(pumpUntilDone([&] {
    const std::string t = loading.text();
    return loading.poster() && t.rfind("Downloading ", 0) == 0 && t != "Downloading 0%" && t != "Downloading 100%";
  })) << loading.text();
  ASSERT_TRUE(testsupport::pumpUntilPainted(*g));
  testsupport::screenshot(*window_, "media_gallery_video_loading", "media_viewer");
  // The bytes are no video: once they are in, the error view takes its place.
  ASSERT_TRUE(pumpUntilDone([&] { return g->videoErrorShown(); }, 30000));
  EXPECT_FALSE(loading.get_visible());
  g->close();
  ASSERT_TRUE(pumpUntilDone([&] { return closed_; }));
}

// A video with a file on this device waits under a frame of that file; an end-to-end one under a
// frame of the decrypted video, whose copies leave with the gallery. The clip's centre is the
// green bar of the test pattern.
TEST_F(MediaGalleryTest, ALocalOrEndToEndVideoWaitsUnderAFrameOfItself) {
  installGstMediaTools();
  testsupport::DevServer server;
  server.start();
  testsupport::OnScopeExit restore([] {
    setMediaCacheApiClient({});
    platform::blockOn(MediaCache::manager()->flush());
    MediaCache::setRootsForTesting({}, {});
    E2ePrivateFiles::setRootForTesting({});
    E2eMediaDisplayCache::clearForTesting();
    g_unsetenv("VANTREL_SERVER_URL");
  });
  g_setenv("VANTREL_SERVER_URL", (server.url() + "/").c_str(), TRUE);
  auto api = server.signedInClient();
  setMediaCacheApiClient(api);
  MediaCache::setRootsForTesting(dir_.path() / "support", dir_.path() / "cache");
  const fs::path privateDir = dir_.path() / "private";
  E2ePrivateFiles::setRootForTesting(privateDir);
  E2eMediaDisplayCache::clearForTesting();
  const auto clip = dir_.path() / "bars.ogv";
  writeClip(clip);
  GalleryMediaItem local;
  local.id = "lv";
  local.type = "video";
  local.media.name = "bars.ogv";
  local.media.mimeType = "video/ogg";
  local.localPath = clip.string();
  GalleryMediaItem sealed;
  sealed.id = "ev";
  sealed.type = "video";
  sealed.media = MediaInfo::fromJson(platform::blockOn(E2eMediaTransfer::uploadEncrypted(api, clip, false, false)));
  sealed.media.mimeType = "video/ogg";
  sealed.media.name = "bars.ogv";
  ASSERT_TRUE(E2eMediaCrypto::needsE2eMediaFileDecrypt(sealed.media));
  auto filesIn = [](const fs::path& dir) {
    std::size_t n = 0;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
      if (it->is_regular_file()) ++n;
    return n;
  };
  for (const auto* item : {&local, &sealed}) {
    SCOPED_TRACE(item->id);
    auto* g = openGallery({*item}, 0);
    ASSERT_TRUE(g);
    auto& loading = g->videoLoading();
    ASSERT_TRUE(pumpUntilDone([&] { return bool(loading.poster()); }, 30000));
    const auto& poster = loading.poster();
    EXPECT_LE(poster->get_width(), 720);
    EXPECT_EQ(poster->get_width() * 3, poster->get_height() * 4) << "the clip's 4:3";
    const guint8* px = poster->get_pixels() + (poster->get_height() / 2) * poster->get_rowstride() +
                       (poster->get_width() / 2) * poster->get_n_channels();
    EXPECT_TRUE(px[1] > 120 && px[0] < 80 && px[2] < 80) << int(px[0]) << "," << int(px[1]) << "," << int(px[2]);
    g->close();
    ASSERT_TRUE(pumpUntilDone([&] { return closed_; }));
  }
  const fs::path decrypted = E2ePrivateFiles::dir();  // this process's own, beside its lock
  EXPECT_TRUE(pumpUntilDone([&] { return filesIn(decrypted) == 0; })) << filesIn(decrypted) << " decrypted files left";
}

// On a phone the gallery reports its video's steps to the field telemetry's endpoint.
TEST_F(MediaGalleryTest, APhonesGalleryReportsTheStepsOfItsVideo) {
  testsupport::DevServer server;
  server.start();
  testsupport::OnScopeExit restore([] {
    g_unsetenv("VANTREL_UT_DEBUG_URL");
    platform::prefs::Preferences::instance().remove(vantrel::kUtFieldTelemetryKey);
  });
  g_setenv("VANTREL_UT_DEBUG_URL", server.url().c_str(), TRUE);
  // The phone's user turned the telemetry on in the diagnostic menu.
  platform::prefs::Preferences::instance().setBool(vantrel::kUtFieldTelemetryKey, true);
  server.call("POST", "/api/dev/ut-debug", {{"clear", true}});
  const auto clip = dir_.path() / "bars.ogv";
  writeClip(clip);
  GalleryMediaItem item;
  item.id = "pv";
  item.type = "video";
  item.media.url = "/api/media/files/bars.ogv";
  item.media.name = "bars.ogv";
  item.media.mimeType = "video/ogg";
  item.localPath = clip.string();
  auto phases = [&] {
    std::vector<std::string> out;
    const auto sessions = server.call("GET", "/api/dev/ut-debug")["sessions"];
    for (const auto& s : sessions)
      for (const auto& e : s["events"])
        if (e["kind"] == "video") out.push_back(e["data"]["phase"]);
    std::sort(out.begin(), out.end());
    return out;
  };
  {
    testsupport::ScopedEnvironment phone(testsupport::ubuntuTouchSessionVariables(), {{"FORM_FACTOR", "handset"}});
    auto* g = openGallery({item}, 0);
    ASSERT_TRUE(g);
    ASSERT_TRUE(pumpUntilDone([&] { return phases().size() == 3; }, 30000)) << phases().size();
    EXPECT_EQ(phases(), (std::vector<std::string>{"initialize", "initialize_ok", "playing"}));
    g->close();
    ASSERT_TRUE(pumpUntilDone([&] { return closed_; }));
  }
  const auto sessions = server.call("GET", "/api/dev/ut-debug")["sessions"];
  for (const auto& s : sessions)
    for (const auto& e : s["events"]) {
      EXPECT_EQ(e["data"]["urlTail"], "/api/media/files/bars.ogv");
      EXPECT_EQ(e["data"]["encrypted"], false);
    }
}

// A video whose load runs for 900 s (its file never comes) ends in the error view; the file that
// comes after all is dropped, never played over the error.
TEST_F(MediaGalleryTest, AVideoLoadThatRunsForFifteenMinutesFailsAndItsLateFileIsDropped) {
  const auto clip = dir_.path() / "bars.ogv";
  writeClip(clip);
  auto late = std::make_shared<platform::Completer<std::optional<std::string>>>();
  GalleryMediaItem item;
  item.id = "late";
  item.type = "video";
  item.media.name = "late.ogv";
  item.media.mimeType = "video/ogg";
  bool asked = false;
  item.resolveLocalPath = [late, &asked] {
    asked = true;
    return late->task();
  };
  auto* g = openGallery({item}, 0);
  ASSERT_TRUE(g);
  ASSERT_TRUE(pumpUntilDone([&] { return asked && g->videoLoading().get_visible(); }));
  clock_.advance(std::chrono::seconds(899));
  ASSERT_TRUE(testsupport::pumpUntilIdle());
  EXPECT_FALSE(g->videoErrorShown());
  clock_.advance(std::chrono::seconds(1));
  ASSERT_TRUE(pumpUntilDone([&] { return g->videoErrorShown(); }));
  late->complete(clip.string());
  ASSERT_TRUE(testsupport::pumpUntilIdle());
  EXPECT_TRUE(g->videoErrorShown());
  EXPECT_FALSE(g->videoPlayer().get_visible());
  g->close();
  ASSERT_TRUE(pumpUntilDone([&] { return closed_; }));
}

TEST_F(MediaGalleryTest, AVideoStartsMutedByThePreferenceAndItsButtonLeavesThePreference) {
  const auto clip = dir_.path() / "bars.ogv";
  writeClip(clip);
  GalleryMediaItem item;
  item.id = "v1";
  item.type = "video";
  item.media.name = "bars.ogv";
  item.media.mimeType = "video/ogg";
  item.localPath = clip.string();
  auto& muted = platform::state::notifierOf(appProviderContainer(), videoStartMutedProvider);
  for (const bool pref : {true, false}) {
    muted.hydrate(pref);
    auto* g = openGallery({item}, 0);
    ASSERT_TRUE(g);
    ASSERT_TRUE(pumpUntilDone([&] { return g->videoPlayer().playing(); }));
    EXPECT_EQ(g->videoPlayer().muted(), pref);
    g->videoPlayer().muteButton().clicked();
    EXPECT_EQ(g->videoPlayer().muted(), !pref);
    EXPECT_EQ(appProviderContainer().read(videoStartMutedProvider), pref);
    g->close();
    ASSERT_TRUE(pumpUntilDone([&] { return closed_; }));
  }
}

// A playing video draws its frames without a word from the toolkit: the page's sliding box
// used to draw itself unlaid-out and warned of a negative size at every frame.
TEST_F(MediaGalleryTest, APlayingVideoDrawsWithoutToolkitWarnings) {
  const auto clip = dir_.path() / "bars.ogv";
  writeClip(clip);
  GalleryMediaItem item;
  item.id = "v1";
  item.type = "video";
  item.media.name = "bars.ogv";
  item.media.mimeType = "video/ogg";
  item.localPath = clip.string();
  auto* g = openGallery({item}, 0);
  ASSERT_TRUE(g);
  ASSERT_TRUE(pumpUntilDone([&] { return g->videoPlayer().playing() && g->videoPlayer().framesShown() > 0; }));
  LogCapture log;
  const int before = g->videoPlayer().framesShown();
  ASSERT_TRUE(pumpUntilDone([&] { return g->videoPlayer().framesShown() >= before + 10; }));
  EXPECT_TRUE(log.toolkit.empty()) << log.toolkit.size() << " of them, the first: " << log.toolkit.front();
  g->close();
  ASSERT_TRUE(pumpUntilDone([&] { return closed_; }));
}

// Thirty numbered pages: the counter starts at 1 / 30 and follows the scroll to 30 / 30, the
// zoom stops at 3, and only pages near the view are rendered and kept.
// A document of `count` A4 pages, each with a coloured band and its number.
void writeNumberedPdf(const fs::path& pdf, int count) {
  cairo_surface_t* s = cairo_pdf_surface_create(pdf.c_str(), 595, 842);
  cairo_t* cr = cairo_create(s);
  for (int page = 1; page <= count; ++page) {
    cairo_set_source_rgb(cr, (page % 3) * 0.4, 0.3, 0.8 - (page % 5) * 0.15);
    cairo_rectangle(cr, 60, 60, 475, 300);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_select_font_face(cr, "Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
    cairo_set_font_size(cr, 96);
    cairo_move_to(cr, 220, 600);
    cairo_show_text(cr, std::to_string(page).c_str());
    cairo_show_page(cr);
  }
  cairo_destroy(cr);
  cairo_surface_destroy(s);
}

TEST_F(MediaGalleryTest, AThirtyPagePdfCountsItsPagesZoomsUpToThreeAndReachesItsLastPage) {
  const auto pdf = dir_.path() / "thirty.pdf";
  writeNumberedPdf(pdf, 30);
  MediaInfo media;
  media.name = "thirty.pdf";
  media.mimeType = "application/pdf";
  openMediaFile(window_.get(), media, "", pdf.string()).detach();
  ASSERT_TRUE(pumpUntilDone([] { return topPage<PdfViewerScreen>() && !topPage<PdfViewerScreen>()->loading(); }));
  auto* viewer = topPage<PdfViewerScreen>();
  EXPECT_EQ(viewer->pageCount(), 30);
  EXPECT_EQ(viewer->subtitle(), "1 / 30");
  EXPECT_EQ(viewer->saveButton().get_tooltip_text(), "Save");
  EXPECT_EQ(viewer->openElsewhereBarButton().get_tooltip_text(), "Open with another app");
  auto& pages = viewer->pages();
  // Fitted to the width, the first page fills the view; its picture settles before the look.
  ASSERT_TRUE(pumpUntilDone([&] { return pages.rendered() >= 1 && pages.settled(); }));
  ASSERT_TRUE(testsupport::pumpUntilIdle());
  ASSERT_TRUE(pumpUntilDone([&] { return pages.settled(); }));
  EXPECT_EQ(pages.currentPage(), 1);
  EXPECT_TRUE(testsupport::looksLikeReference(*window_, kReferences, "media_viewer", "pdf_viewer_pages"));
  pages.setZoom(5);
  EXPECT_DOUBLE_EQ(pages.zoom(), 3);
  pages.setZoom(0.2);
  EXPECT_DOUBLE_EQ(pages.zoom(), 1);
  // Scrolled a screenful at a time to the end, as a reader would.
  auto v = pages.get_vadjustment();
  int last = 1;
  while (v->get_value() + v->get_page_size() < v->get_upper() - 1) {
    v->set_value(v->get_value() + v->get_page_size());
    ASSERT_TRUE(testsupport::pumpUntilPainted(pages));
    const int now = pages.currentPage();
    EXPECT_GE(now, last);
    last = now;
  }
  EXPECT_EQ(pages.currentPage(), 30);
  EXPECT_EQ(viewer->subtitle(), "30 / 30");
  ASSERT_TRUE(pumpUntilDone([&] { return pages.held() >= 1 && testsupport::pumpUntilIdle(); }));
  EXPECT_LE(pages.held(), PdfPagesView::kKeptPages);
  pages.showPage(12);
  EXPECT_EQ(viewer->subtitle(), "12 / 30");
  viewer->closeButton().clicked();
  ASSERT_TRUE(pumpUntilDone([] { return topPage<PdfViewerScreen>() == nullptr; }));
}

// Paging settles on whole pages: a scroll that stops part-way rests on the nearer page, a wheel
// notch turns one page, and inside a zoomed page the view stays where it is put.
TEST_F(MediaGalleryTest, APdfComesToRestOnWholePagesAndAWheelNotchTurnsOne) {
  const auto pdf = dir_.path() / "five.pdf";
  writeNumberedPdf(pdf, 5);
  MediaInfo media;
  media.name = "five.pdf";
  media.mimeType = "application/pdf";
  openMediaFile(window_.get(), media, "", pdf.string()).detach();
  ASSERT_TRUE(pumpUntilDone([] { return topPage<PdfViewerScreen>() && !topPage<PdfViewerScreen>()->loading(); }));
  auto* viewer = topPage<PdfViewerScreen>();
  auto& pages = viewer->pages();
  ASSERT_TRUE(pumpUntilDone([&] { return pages.rendered() >= 1 && pages.settled(); }));
  auto v = pages.get_vadjustment();
  // A scroll counts as stopped once the view has been still for a moment (the test's clock).
  auto restsAt = [&](double offset) {
    clock_.advance(std::chrono::milliseconds(200));
    return pumpUntilDone([&] { return pages.resting() && std::abs(v->get_value() - offset) < 0.5; });
  };
  ASSERT_TRUE(restsAt(0));
  const double slot = pages.strip().slot;
  EXPECT_DOUBLE_EQ(slot, pages.get_allocated_height()) << "one page per view";
  EXPECT_DOUBLE_EQ(v->get_upper(), 5 * slot);
  struct Case {
    double stoppedAt;  // in slots
    double restsAt;
    const char* subtitle;
  } cases[] = {{0.3, 0, "1 / 5"}, {0.6, 1, "2 / 5"}, {2.45, 2, "3 / 5"}, {3.8, 4, "5 / 5"}};
  for (const auto& c : cases) {
    v->set_value(c.stoppedAt * slot);
    EXPECT_TRUE(restsAt(c.restsAt * slot)) << c.stoppedAt << " rests at " << v->get_value() / slot;
    EXPECT_EQ(viewer->subtitle(), c.subtitle) << c.stoppedAt;
  }
  pages.showPage(2);
  ASSERT_TRUE(restsAt(slot));
  testsupport::sendScroll(GTK_WIDGET(pages.gobj()), GDK_SCROLL_DOWN);
  EXPECT_TRUE(restsAt(2 * slot));
  testsupport::sendScroll(GTK_WIDGET(pages.gobj()), GDK_SCROLL_UP);
  testsupport::sendScroll(GTK_WIDGET(pages.gobj()), GDK_SCROLL_UP);
  EXPECT_TRUE(restsAt(0)) << "two notches, two pages";
  EXPECT_EQ(viewer->subtitle(), "1 / 5");

  // Zoomed to 2, a page is two views long: a stop inside it stays, one between pages settles.
  pages.setZoom(2);
  ASSERT_TRUE(pumpUntilDone([&] { return pages.strip().slot == 2 * slot && v->get_upper() == 10 * slot; }));
  v->set_value(0.5 * slot);
  EXPECT_TRUE(restsAt(0.5 * slot)) << "inside the page it stays";
  v->set_value(1.2 * slot);
  EXPECT_TRUE(restsAt(slot)) << "the first page's end at the view's end";
  v->set_value(1.8 * slot);
  EXPECT_TRUE(restsAt(2 * slot)) << "the second page's start";
  EXPECT_EQ(viewer->subtitle(), "2 / 5");
  viewer->closeButton().clicked();
  ASSERT_TRUE(pumpUntilDone([] { return topPage<PdfViewerScreen>() == nullptr; }));
}

// The pages move with the finger and slide on a step: a drag short of half the width glides
// back, past it the next page slides in beside the leaving one; arrows slide too; the first and
// last pages give only a third of a drag; a zoomed picture pans instead; no slide without
// animations.
TEST_F(MediaGalleryTest, ThePagesFollowADragAndSlideToTheNeighbourOnAStep) {
  auto* g = openGallery({localImage("a", dir_.path() / "red.png"), localImage("b", dir_.path() / "blue.png"),
                         localImage("c", dir_.path() / "red.png")},
                        0);
  ASSERT_TRUE(g);
  ASSERT_TRUE(pumpUntilDone([&] { return g->pictureShown(); }));
  ASSERT_TRUE(testsupport::pumpUntilPainted(*g));
  auto& slide = g->pageSlide();
  auto& view = g->imageView();
  EXPECT_TRUE(view.drewFitted()) << "the picture came scaled for its page: nothing scales it on the main loop";
  const double width = g->get_allocated_width();
  const double x0 = std::round(width * 0.8), y0 = std::round(g->get_allocated_height() / 2.0);
  // A press, a horizontal drag to `dx` in 20 steps; the release only when asked.
  auto drag = [&](double dx, bool release) {
    GdkWindow* in = inputOf(view);
    testsupport::sendButton(in, GDK_BUTTON_PRESS, x0, y0);
    for (int step = 1; step <= 20; ++step) testsupport::sendButtonMotion(in, x0 + dx * step / 20, y0);
    if (release) testsupport::sendButton(in, GDK_BUTTON_RELEASE, x0 + dx, y0);
  };
  auto atRest = [&] { return pumpUntilDone([&] { return !slide.sliding() && slide.offset() == 0; }); };

  drag(-200, false);
  EXPECT_DOUBLE_EQ(slide.offset(), -200) << "the page follows the finger";
  EXPECT_EQ(g->index(), 0u);
  testsupport::sendButton(inputOf(view), GDK_BUTTON_RELEASE, x0 - 200, y0);
  EXPECT_TRUE(slide.sliding());
  ASSERT_TRUE(atRest());
  EXPECT_EQ(g->index(), 0u) << "short of half: back in place";

  drag(-0.6 * width, true);
  EXPECT_EQ(g->index(), 1u);
  EXPECT_TRUE(slide.sliding());
  EXPECT_TRUE(slide.hasLeavingPicture());
  EXPECT_NEAR(slide.offset(), width - 0.6 * width, 1) << "the next page starts beside the dragged one";
  ASSERT_TRUE(testsupport::pumpUntilPainted(*g));
  testsupport::screenshot(*window_, "media_gallery_sliding", "media_viewer");
  ASSERT_TRUE(atRest());
  EXPECT_FALSE(slide.hasLeavingPicture());
  ASSERT_TRUE(pumpUntilDone([&] { return g->pictureShown(); }));

  // An arrow's step slides the whole width, closer on every frame.
  g->next();
  EXPECT_EQ(g->index(), 2u);
  double last = slide.offset();
  EXPECT_DOUBLE_EQ(last, width);
  while (slide.sliding()) {
    ASSERT_TRUE(testsupport::pumpUntilPainted(*g));
    EXPECT_LE(slide.offset(), last);
    last = slide.offset();
  }
  EXPECT_EQ(slide.offset(), 0);

  // The last page gives a third of the drag and stays.
  drag(-300, false);
  EXPECT_DOUBLE_EQ(slide.offset(), -100);
  testsupport::sendButton(inputOf(view), GDK_BUTTON_RELEASE, x0 - 300, y0);
  ASSERT_TRUE(atRest());
  EXPECT_EQ(g->index(), 2u);

  // Zoomed, a drag pans the picture.
  ASSERT_TRUE(pumpUntilDone([&] { return g->pictureShown(); }));
  const auto rect = view.imageRect();
  doubleClick(view, std::round(rect.x + rect.w / 2), std::round(rect.y + rect.h / 2));
  ASSERT_TRUE(pumpUntilDone([&] { return !view.zoomAnimating() && g->zoomed(); }));
  drag(-0.6 * width, false);
  EXPECT_EQ(slide.offset(), 0) << "it panned";
  testsupport::sendButton(inputOf(view), GDK_BUTTON_RELEASE, x0 - 0.6 * width, y0);
  EXPECT_EQ(g->index(), 2u);
  doubleClick(view, std::round(rect.x + rect.w / 2), std::round(rect.y + rect.h / 2));
  ASSERT_TRUE(pumpUntilDone([&] { return !view.zoomAnimating() && !g->zoomed(); }));

  // Without animations a step is a cut.
  auto settings = Gtk::Settings::get_default();
  const bool animations = settings->property_gtk_enable_animations().get_value();
  settings->property_gtk_enable_animations() = false;
  g->previous();
  EXPECT_EQ(g->index(), 1u);
  EXPECT_FALSE(slide.sliding());
  EXPECT_EQ(slide.offset(), 0);
  settings->property_gtk_enable_animations() = animations;
  g->close();
  ASSERT_TRUE(pumpUntilDone([&] { return closed_; }));
}

}  // namespace
