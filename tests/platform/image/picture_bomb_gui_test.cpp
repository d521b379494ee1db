// A 20,000 x 20,000 PNG (a few hundred kB on disk) on each road a picture takes to the screen:
// the peak memory of this process stays within a few tens of MB of the same road showing an
// ordinary picture, and the bomb shows no picture.
#include <atomic>
#include <functional>
#include <latch>

#include "application/core/home/contact_prefs.h"
#include "application/models/chat/sticker_ref.h"
#include "application/models/social/app_user.h"
#include "application/widgets/appearance/chat_wallpaper_background.h"
#include "application/widgets/bubbles/bubble_image_store.h"
#include "application/screens/capture/preview/media_capture_preview_screen.h"
#include "application/widgets/media/media_trim_strip.h"
#include "application/widgets/home/avatar_view.h"
#include "application/widgets/journal/journal_attachment_thumb.h"
#include "application/widgets/kit/png_surface.h"
#include "application/widgets/stickers/sticker_image_view.h"
#include "platform/async/worker_pool.h"
#include "support/gui_helpers.h"
#include "support/scoped_test_prefs.h"
#include "support/test_env.h"
#include "tests/platform/image/png_bomb.h"

namespace vantrel {
namespace {

// Waits until every job queued on the worker pool so far has finished: one job per worker that
// all must run at once can only start once the pool is otherwise empty.
void drainWorkers() {
  const auto n = static_cast<std::ptrdiff_t>(platform::workerCount());
  auto all = std::make_shared<std::latch>(n);
  auto done = std::make_shared<std::atomic<int>>(0);
  for (std::ptrdiff_t i = 0; i < n; ++i)
    platform::runInWorker([all, done] {
      all->arrive_and_wait();
      ++*done;
    }).detach();
  ASSERT_TRUE(testsupport::pumpUntilDone([&] { return done->load() == n; }, 60000));
}

struct Road {
  const char* name;
  // Shows `path` the way the road does and gives whether a picture is shown.
  std::function<bool(const std::string& path)> show;
};

using PictureBombGuiTest = testsupport::GuiTest;

TEST_F(PictureBombGuiTest, EveryRoadRefusesTheBombWithinAFewTensOfMegabytes) {
  testsupport::TempDir dir;
  testsupport::ScopedTestPrefs prefs(dir.path());
  const std::string bomb = testsupport::writePng(dir.path() / "bomb.png", testsupport::greyPng(20000)).string();
  int round = 0;
  const Road roads[] = {
      {"avatar (a contact picture of this device)",
       [&](const std::string& path) {
         AppUser user;
         user.id = "u-picture-" + std::to_string(++round);
         user.displayName = "Picture";
         prefs.prefs().setString(ContactPrefs::avatarKey(user.id), path);
         AvatarView view(24);
         view.showUser(user);
         // The decode was queued with the picture: once the workers are through, what it
         // answered is posted to the main loop, and has been shown once that is idle.
         drainWorkers();
         return testsupport::pumpUntilIdle() && view.showsPicture();
       }},
      {"chat picture bubble",
       [&](const std::string& path) {
         BubbleImageStore store([] { return std::shared_ptr<ApiClient>(); }, 8);
         const BubbleImageRequest request{path, 600, 0};
         store.lookup(request);
         EXPECT_TRUE(testsupport::pumpUntilDone([&] { return store.failed(request) || store.lookup(request); }, 60000));
         return store.lookup(request) != nullptr;
       }},
      {"sticker",
       [&](const std::string& path) {
         auto store = std::make_shared<BubbleImageStore>([] { return std::shared_ptr<ApiClient>(); }, 8);
         StickerRef sticker;
         sticker.file = "s.png";
         sticker.url = path;
         StickerImageView view(store, sticker, 120);
         view.loaded();
         EXPECT_TRUE(testsupport::pumpUntilDone([&] { return view.failed() || view.loaded(); }, 60000));
         return view.loaded();
       }},
      {"composer preview",
       [&](const std::string& path) {
         platform::state::ProviderContainer container;
         MediaCapturePreviewScreen screen(container, nullptr, {.path = path, .fileName = "picture.png"});
         EXPECT_TRUE(testsupport::pumpUntilDone([&] { return screen.imageProbed(); }, 60000));
         return screen.imageShown();
       }},
      {"file card and decrypted media",
       [&](const std::string& path) {
         cairo_surface_t* s = decodeImageSurface("", path, 240, 0);
         if (s) cairo_surface_destroy(s);
         return s != nullptr;
       }},
      {"chat wallpaper",
       [&](const std::string& path) {
         ChatWallpaperBackground background;
         background.setPhoto(path, 1920);
         return background.hasPhoto();
       }},
      {"journal attachment",
       [&](const std::string& path) {
         JournalAttachment attachment;
         attachment.localPath = path;
         attachment.fileName = "picture.png";
         attachment.mimeType = "image/png";
         JournalAttachmentThumb thumb(attachment, [] {});
         // The file is opened and decoded on a worker.
         EXPECT_TRUE(testsupport::pumpUntilDone([&] { return thumb.shows() != JournalAttachmentThumb::Shows::loading; }));
         return thumb.shows() == JournalAttachmentThumb::Shows::picture;
       }},
      {"video trim strip frame",
       [&](const std::string& path) {
         MediaTrimStrip strip({});
         strip.setThumbnails({testsupport::readFile(path)});
         return strip.decodedThumbnails() == 1;
       }},
  };
  const std::string small = testsupport::writePng(dir.path() / "small.png", testsupport::greyPng(800)).string();
  for (const auto& road : roads) {
    SCOPED_TRACE(road.name);
    ASSERT_TRUE(testsupport::resetPeakMemory());
    const long base = testsupport::peakMemoryKb();
    EXPECT_TRUE(road.show(small)) << "an ordinary picture is shown";
    const long ordinary = testsupport::peakMemoryKb() - base;
    ASSERT_TRUE(testsupport::resetPeakMemory());
    const long start = testsupport::peakMemoryKb();
    EXPECT_FALSE(road.show(bomb));
    const long withBomb = testsupport::peakMemoryKb() - start;
    EXPECT_LT(withBomb, ordinary + 40 * 1024) << "kB at peak: " << withBomb << " with the bomb, " << ordinary
                                               << " with an ordinary picture";
  }
}

}  // namespace
}  // namespace vantrel
