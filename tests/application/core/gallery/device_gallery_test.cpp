// The device photo library: the desktop's Pictures and Videos folders newest first, the access
// state, the change test a view uses, a file that went away, the change notice, the duration
// label; and which photo-library failures count as noise.
#include <gtest/gtest.h>
#include <sys/time.h>

#include <fstream>

#include "application/core/gallery/device_gallery.h"
#include "application/core/gallery/device_gallery_picks.h"
#include "application/core/errors/photo_manager_errors.h"
#include "platform/async/task.h"
#include "support/test_env.h"

namespace vantrel {
namespace {

namespace fs = std::filesystem;

// The time is set after the write, because writing stamps the file with the current time. The
// unnamed stream is closed at the end of its statement, so no late flush can undo the set time. A
// larger ageSeconds means an older file.
void touch(const fs::path& p, int ageSeconds) {
  std::ofstream(p) << "x";
  fs::last_write_time(p, fs::file_time_type::clock::now() - std::chrono::seconds(ageSeconds));
}

// Replaces the gallery's folders, which are static state, for the life of the object. The
// destructor ends the override even when an ASSERT leaves the test early. Passing an empty list is
// not the same as std::nullopt: it means a library with no folders.
struct RootsScope {
  explicit RootsScope(std::vector<std::string> roots) { DeviceGallery::setRootsForTesting(std::move(roots)); }
  ~RootsScope() { DeviceGallery::setRootsForTesting(std::nullopt); }
};

// Minutes are not turned into hours, so 3600 gives "60:00". Seconds are padded to two digits and
// minutes are not: 5 gives "0:05" and 75 gives "1:15".
TEST(DeviceGalleryRules, DurationLabels) {
  const std::vector<std::pair<long long, std::string>> cases = {
      {0, "0:00"}, {5, "0:05"}, {59, "0:59"}, {60, "1:00"}, {75, "1:15"}, {600, "10:00"}, {3600, "60:00"}};
  for (const auto& [s, want] : cases) EXPECT_EQ(DeviceGallery::formatDuration(s), want) << s;
}

// The count, the order and the modification time each count as a difference on their own. The
// count matters even when the visible items are equal, as in the last row, where one item is shown
// and the library grows from 1 to 2.
TEST(DeviceGalleryRules, ARecentResultChangesWhatAViewShowsOnlyWhenItDiffers) {
  const DeviceGalleryAsset a{"/p/a.jpg", DeviceAssetType::image, "/p/a.jpg", "a.jpg", 10};
  const DeviceGalleryAsset b{"/p/b.mp4", DeviceAssetType::video, "/p/b.mp4", "b.mp4", 20};
  auto newer = a;
  // Everything but the time stays equal, so a comparison by id or path would miss this change.
  newer.modifiedMs = 11;
  struct Case {
    const char* name;
    std::vector<DeviceGalleryAsset> shown;
    int shownCount;
    DeviceGalleryRecent next;
    bool changed;
  };
  const std::vector<Case> cases = {
      {"empty against empty", {}, 0, {}, false},
      {"a count of 3 against empty", {}, 3, {}, true},
      {"one item against empty", {a}, 0, {}, true},
      {"the same list", {b, a}, 2, {{b, a}, 2}, false},
      {"another order", {a, b}, 2, {{b, a}, 2}, true},
      {"a file written again", {a}, 1, {{newer}, 1}, true},
      {"a larger library behind the same recent items", {a}, 1, {{a}, 2}, true},
  };
  for (const auto& c : cases) EXPECT_EQ(DeviceGallery::recentAssetsChanged(c.shown, c.shownCount, c.next), c.changed) << c.name;
}

// The ages are 5, 100 and 300 seconds across two folders, so the expected order shows that the
// folders are merged before sorting. At 10 seconds, notes.txt would come second if it were not
// filtered out, and clip.MP4 shows that the extension's case does not matter.
TEST(DeviceGalleryTest, TheLibraryIsThePicturesAndVideosFoldersNewestFirst) {
  testsupport::TempDir pictures, videos;
  touch(pictures.path() / "old.jpg", 300);
  touch(pictures.path() / "notes.txt", 10);
  touch(videos.path() / "clip.MP4", 100);
  touch(pictures.path() / "new.png", 5);
  {
    RootsScope roots({pictures.path().string(), videos.path().string()});
    const auto r = platform::blockOn(DeviceGallery::loadRecent(true));
    // The checks below index the list, so a wrong size has to end the test here.
    ASSERT_EQ(r.assets.size(), 3u);
    EXPECT_EQ(r.libraryCount, 3);
    EXPECT_EQ(r.assets[0].name, "new.png");
    EXPECT_EQ(r.assets[1].name, "clip.MP4");
    EXPECT_TRUE(DeviceGallery::isVideo(r.assets[1]));
    EXPECT_EQ(r.assets[2].type, DeviceAssetType::image);
    EXPECT_EQ(DeviceGallery::permissionState(), DeviceGalleryPermission::authorized);
    // Loading again with nothing changed on disk must compare equal, or a view would be told to
    // redraw for no reason.
    EXPECT_FALSE(DeviceGallery::recentAssetsChanged(r.assets, r.libraryCount, platform::blockOn(DeviceGallery::loadRecent())));

    // A file that is there, then one that went away: none after the second try, with the reason.
    EXPECT_EQ(platform::blockOn(DeviceGallery::filePath(r.assets[0])), std::optional<std::string>(r.assets[0].path));
    // The failure reason is shared and describes the latest filePath call, so it is read right
    // after each one.
    EXPECT_EQ(DeviceGallery::lastFilePathFailure(), DeviceGalleryFileFailure::none);
    // The loaded result still lists this file, which is the state of a view whose photo was
    // deleted after it was shown.
    fs::remove(r.assets[2].path);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(platform::blockOn(DeviceGallery::filePath(r.assets[2])), std::nullopt);
    // The lower bound on the elapsed time shows that the second try waits kFilePathRetryMs first.
    // There is no upper bound, so a slow machine does not fail the test.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(DeviceGallery::kFilePathRetryMs));
    EXPECT_EQ(DeviceGallery::lastFilePathFailure(), DeviceGalleryFileFailure::assetUnavailable);
  }
  // Without folders the load gives an empty result and a denied state instead of an error.
  RootsScope none({});
  const auto r = platform::blockOn(DeviceGallery::loadRecent(false));
  EXPECT_TRUE(r.assets.empty());
  EXPECT_EQ(r.libraryCount, 0);
  EXPECT_EQ(DeviceGallery::permissionState(), DeviceGalleryPermission::denied);
}

TEST(DeviceGalleryRules, TheChangeNoticeReachesEveryListenerOverACopyOfTheList) {
  DeviceGallery::notifyGalleryChanged();  // nobody listens: nothing happens
  int first = 0, second = 0;
  // The addresses of these two variables serve as listener keys; their values play no part.
  int keyA = 0, keyB = 0;
  DeviceGallery::addChangeListener(&keyA, [&] {
    ++first;
    // The first notice still reaches keyB, as it was in the copied list, so second becomes 1. The
    // next notice copies a list without it, so first goes to 2 and second stays at 1.
    DeviceGallery::removeChangeListener(&keyB);  // does not disturb this notice
  });
  DeviceGallery::addChangeListener(&keyB, [&] { ++second; });
  DeviceGallery::notifyGalleryChanged();
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 1);
  DeviceGallery::notifyGalleryChanged();
  EXPECT_EQ(first, 2);
  EXPECT_EQ(second, 1);
  // The listener holds references to locals of this test and must be gone before they are.
  DeviceGallery::removeChangeListener(&keyA);
}

// The order comes from the picked ids, not from the shown list: picking c and then a gives c, a
// although a is shown first.
TEST(DeviceGalleryPicks, PicksComeBackInTapOrderAndTheMemoryForgetsWhatIsNoLongerShown) {
  auto asset = [](const char* id) { return DeviceGalleryAsset{id, DeviceAssetType::image, id, id, 0}; };
  const std::vector<DeviceGalleryAsset> shown = {asset("a"), asset("b"), asset("c")};
  auto ids = [](const std::vector<DeviceGalleryAsset>& as) {
    std::vector<std::string> out;
    for (const auto& a : as) out.push_back(a.id);
    return out;
  };
  EXPECT_EQ(ids(deviceAssetsInPickOrder({"c", "a"}, shown)), (std::vector<std::string>{"c", "a"}));
  EXPECT_EQ(ids(deviceAssetsInPickOrder({"gone", "b"}, shown)), (std::vector<std::string>{"b"})) << "ids no longer shown are skipped";
  EXPECT_TRUE(deviceAssetsInPickOrder({}, shown).empty());
  RecentGalleryFlyoutMemory m;
  m.sent = {"a", "old"};
  m.pending = {"c", "older"};
  // Each set keeps just the ids that are still shown: sent loses "old" and pending loses "older".
  m.prune(shown);
  EXPECT_EQ(m.sent, (std::set<std::string>{"a"}));
  EXPECT_EQ(m.pending, (std::set<std::string>{"c"}));
}

TEST(PhotoManagerErrors, WhichFailuresAreNoise) {
  // Rows that start with true stand for a platform failure with a code and an optional message.
  // Rows that set .text alone leave the other fields at their defaults and stand for a plain
  // error.
  struct Case {
    const char* name;
    PhotoManagerFailure error;
    std::optional<std::string> context;
    bool benign;
  };
  // Codes 201 and 202 are enough by themselves, while code 500 depends on its message: "failed to
  // find asset" is noise and "disk" is not. GlideException needs the load failure beside it. The
  // context can decide alone: the text "io" says nothing, but the getFullFile context makes it
  // noise.
  const std::vector<Case> cases = {
      {"missing asset in any case", {.text = "Failed To Find The Asset 42"}, {}, true},
      {"missing asset in the platform message", {true, "500", "failed to find asset", "oops"}, {}, true},
      {"code 202", {true, "202", std::nullopt, "x"}, {}, true},
      {"code 201", {true, "201", std::nullopt, "x"}, {}, true},
      {"thumbnail request code", {true, "Thumbnail request error", std::nullopt, ""}, {}, true},
      {"code 202 in a plain error's text", {.text = "PlatformException(202, gone)"}, {}, true},
      {"a frame the retriever could not read", {.text = "MediaMetadataRetriever failed to retrieve a frame"}, {}, true},
      {"Glide without the load failure", {.text = "GlideException: bad"}, {}, false},
      {"Glide with the load failure", {.text = "GlideException: Failed to load resource"}, {}, true},
      {"the context text counts", {.text = "io"}, "getFullFile method has an error", true},
      {"code 500 with another message", {true, "500", "disk", "io"}, {}, false},
      {"anything else", {.text = "No space left on device"}, {}, false},
  };
  for (const auto& c : cases) EXPECT_EQ(isBenignPhotoManagerFailure(c.error, c.context), c.benign) << c.name;
}

}  // namespace
}  // namespace vantrel
