// The album screen against the development server's album service under Xvfb: members arrive
// into the grid, the viewer opens on the tapped member, the album saves, a gone album shows why.
#include "application/screens/media/gallery_album_screen.h"

#include <gtest/gtest.h>
#include <gtkmm.h>

#include "application/e2e/crypto/e2e_crypto.h"
#include "support/devserver_fixture.h"
#include "support/gui_helpers.h"

using namespace vantrel;
using testsupport::pumpUntilDone;

namespace {

namespace fs = std::filesystem;

// Returns a 300 by 300 JPEG of one colour as base64. The colour is read as red, green, blue, alpha
// from the high byte down, so 0x3070b0ff has red 0x30, green 0x70 and blue 0xb0; the pixbuf has no
// alpha channel, so the last byte has no effect.
std::string jpegB64(guint32 rgba) {
  GdkPixbuf* p = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, 300, 300);
  gdk_pixbuf_fill(p, rgba);
  gchar* buf = nullptr;
  gsize len = 0;
  gdk_pixbuf_save_to_buffer(p, &buf, &len, "jpeg", nullptr, nullptr);
  std::string out = e2ecrypto::base64Encode(reinterpret_cast<const uint8_t*>(buf), len);
  // The encoder allocated this buffer with GLib, so g_free releases it, after the base64 copy is
  // made.
  g_free(buf);
  g_object_unref(p);
  return out;
}

// Runs the screen against a server started for the test, with home, album cache and picked folder
// in temporary places. The hooks record toasts and viewer calls in the fixture instead of showing
// them.
class GalleryAlbumScreenTest : public testsupport::GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    server_.start();
    // The address is known only once the server has started, and it is set before any screen is
    // made.
    g_setenv("VANTREL_ALBUM_SERVICE_URL", server_.url().c_str(), TRUE);
    GalleryAlbumClient::setCacheRootForTesting(dir_.path() / "albums");
    fs::create_directories(home_.home() / "Pictures");
    fs::create_directories(dir_.path() / "picked");
  }
  void TearDown() override {
    window_->remove();
    // The screen goes before the cache root and the service address are put back, so it never runs
    // with the real ones.
    screen_.reset();
    GalleryAlbumClient::setCacheRootForTesting({});
    g_unsetenv("VANTREL_ALBUM_SERVICE_URL");
    GuiTest::TearDown();
  }
  // Creates an album on the server under a fresh 32-byte key and returns the reference that opens
  // it; the id and token are the server's, and the key must be the one sent.
  GalleryAlbumRef album(nlohmann::json members) {
    const std::string key = e2ecrypto::base64UrlEncode(e2ecrypto::randomBytes(32));
    const auto res = server_.call("POST", "/api/dev/albums", {{"keyB64", key}, {"title", "Lake"}, {"members", members}});
    GalleryAlbumRef ref;
    ref.albumId = res["albumId"];
    ref.token = res["token"];
    ref.keyB64 = key;
    ref.title = "Lake";
    return ref;
  }
  // Does not wait for the album, so each test pumps until the state it needs.
  GalleryAlbumScreen& open(GalleryAlbumRef ref) {
    GalleryAlbumScreen::Hooks hooks;
    hooks.save.toast = [this](const std::string& kind, const std::string& text) { toasts_.push_back(kind + ": " + text); };
    // A coroutine lambda reads its captures from the lambda object, which therefore has to outlive
    // the task.
    hooks.save.pickFolder = [this]() -> platform::Task<std::optional<std::string>> { co_return (dir_.path() / "picked").string(); };
    hooks.openViewer = [this](std::vector<GalleryMediaItem> items, std::size_t start, const std::string&) {
      viewerItems_ = std::move(items);
      viewerStart_ = start;
    };
    screen_ = std::make_unique<GalleryAlbumScreen>(ref, "c1", std::move(hooks));
    window_->add(*screen_);
    window_->show_all();
    return *screen_;
  }

  testsupport::DevServer server_;
  testsupport::ScopedHome home_;
  testsupport::TempDir dir_;
  std::unique_ptr<GalleryAlbumScreen> screen_;
  std::vector<std::string> toasts_;
  std::vector<GalleryMediaItem> viewerItems_;
  // No position in a three-member album, so a viewer that never opened cannot pass for one opened
  // on a tile.
  std::size_t viewerStart_ = 99;
};

TEST_F(GalleryAlbumScreenTest, MembersArriveAndTheAlbumSaves) {
  auto& s = open(album({{{"kind", "image"}, {"name", "shore.jpg"}, {"mime", "image/jpeg"}, {"dataB64", jpegB64(0x3070b0ff)}},
                        {{"kind", "image"}, {"name", "hill.jpg"}, {"mime", "image/jpeg"}, {"dataB64", jpegB64(0x40a060ff)}},
                        {{"kind", "video"}, {"name", "waves.mp4"}, {"mime", "video/mp4"}, {"dataB64", jpegB64(0)}}}));
  ASSERT_TRUE(pumpUntilDone([&] { return s.localPaths().size() == 3; }));
  EXPECT_FALSE(s.progressShown());
  EXPECT_TRUE(s.downloadActionShown());
  testsupport::screenshot(*window_, "gallery_album_screen", "media");

  s.tapTile(2);
  ASSERT_EQ(viewerItems_.size(), 3u);
  EXPECT_EQ(viewerStart_, 2u);
  EXPECT_EQ(viewerItems_[2].type, "video");
  // The id uses the member's own index, not its place in the list; localPaths is keyed by the same
  // index.
  EXPECT_EQ(viewerItems_[2].id, s.album().albumId + "-" + std::to_string(s.members()[2].index));
  EXPECT_EQ(viewerItems_[2].localPath, s.localPaths().at(s.members()[2].index));
  EXPECT_TRUE(viewerItems_[2].media.url.empty());
  EXPECT_FALSE(viewerItems_[0].createdAt);

  // Blocks until the whole save has ended, so the flag, the toast and the files can be checked
  // straight after.
  platform::blockOn(s.saveAll());
  EXPECT_FALSE(s.savingAll());
  EXPECT_EQ(toasts_.back(), "success: Saved 3 files");
  // The picture lands in the home's Pictures folder, while the video goes to the folder the
  // pickFolder hook returned.
  EXPECT_TRUE(fs::exists(home_.home() / "Pictures" / "shore.jpg"));
  EXPECT_TRUE(fs::exists(dir_.path() / "picked" / "waves.mp4"));
}

// The id was never created on the server, while the key has the proper length, so it is the lookup
// that fails.
TEST_F(GalleryAlbumScreenTest, AGoneAlbumShowsWhyAndOffersNoDownload) {
  GalleryAlbumRef gone;
  gone.albumId = "missing1";
  gone.token = "t";
  gone.keyB64 = e2ecrypto::base64UrlEncode(e2ecrypto::randomBytes(32));
  auto& s = open(gone);
  ASSERT_TRUE(pumpUntilDone([&] { return !s.loading(); }));
  // Must stop the test when there is no error, since the next line dereferences it.
  ASSERT_TRUE(s.error());
  EXPECT_NE(s.error()->find("Album is gone or the link expired"), std::string::npos);
  EXPECT_FALSE(s.downloadActionShown());
  testsupport::screenshot(*window_, "gallery_album_screen_gone", "media");
}

}  // namespace
