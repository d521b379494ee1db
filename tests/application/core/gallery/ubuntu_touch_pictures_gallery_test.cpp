// The phone gallery's rules and scans over real folders: roots from the environment, the walk's
// filters and order, thumbnails through gdk-pixbuf with their caches, and the 3 s poll on the
// fake clock.
#include "application/core/gallery/ubuntu_touch_pictures_gallery.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "platform/async/clock.h"
#include "support/test_env.h"

namespace vantrel {
namespace {

namespace fs = std::filesystem;

// The environment goes in as a value, so these cases neither read nor change the variables of the
// test process.
struct RootsCase {
  const char* what;
  Environment env;
  std::vector<std::string> roots;
};

// The two folders under HOME come first and stay even when an XDG variable names another folder;
// the XDG folders follow. Values are trimmed, unquoted, expanded and normalised before duplicates
// are dropped. So the quoted $HOME/Pictures becomes /h/Pictures, which is already listed, while
// ${HOME}/Photos/ becomes a third root, /h/Photos.
TEST(UtGalleryRules, RootsComeFromHomeAndTheXdgFoldersEachOnce) {
  // A blank HOME counts as no home, so $HOME has nothing to expand to and stays in the text.
  // Quotes come off as a pair, which is why the value with a single quote keeps it.
  const std::vector<RootsCase> cases = {
      {"home only", {{"HOME", "/h"}}, {"/h/Pictures", "/h/Videos"}},
      {"home trimmed", {{"HOME", "  /h \t"}}, {"/h/Pictures", "/h/Videos"}},
      {"quoted $HOME form is the same folder",
       {{"HOME", "/h"}, {"XDG_PICTURES_DIR", "\"$HOME/Pictures\""}},
       {"/h/Pictures", "/h/Videos"}},
      {"${HOME} form with a trailing slash",
       {{"HOME", "/h"}, {"XDG_PICTURES_DIR", " ${HOME}/Photos/ "}},
       {"/h/Pictures", "/h/Videos", "/h/Photos"}},
      {"normalised", {{"HOME", "/h"}, {"XDG_VIDEOS_DIR", "/media//sd/./Videos/../Clips"}},
       {"/h/Pictures", "/h/Videos", "/media/sd/Clips"}},
      {"no home: only the variables, $HOME kept",
       {{"HOME", " "}, {"XDG_PICTURES_DIR", "/p"}, {"XDG_VIDEOS_DIR", "$HOME/v"}},
       {"/p", "$HOME/v"}},
      {"empty quotes and unset are skipped", {{"HOME", ""}, {"XDG_PICTURES_DIR", "\"\""}}, {}},
      {"one quote is kept", {{"HOME", ""}, {"XDG_PICTURES_DIR", "\"/x"}}, {"\"/x"}},
  };
  for (const auto& c : cases) EXPECT_EQ(UbuntuTouchPicturesGallery::galleryRoots(c.env), c.roots) << c.what;
}

// The text is the total, a colon, then up to four entries of the form a@9, each closed by a bar.
// With five items the total says 5 but e is not named, so the time of the fifth item does not
// affect the text.
TEST(UtGalleryRules, FingerprintCountsAllAndNamesTheFourNewest) {
  const auto item = [](std::string p, std::int64_t ms) { return UtGalleryItem{p, p, ms, false}; };
  const std::vector<std::pair<std::vector<UtGalleryItem>, std::string>> cases = {
      {{}, "0:"},
      {{item("P", 5), item("Q", 3)}, "2:P@5|Q@3|"},
      {{item("a", 9), item("b", 8), item("c", 7), item("d", 6), item("e", 5)}, "5:a@9|b@8|c@7|d@6|"},
  };
  for (const auto& [items, want] : cases) EXPECT_EQ(UbuntuTouchPicturesGallery::assetsFingerprint(items), want);
}

// Files with exact modification times under a temporary folder.
class UtGalleryFiles : public ::testing::Test {
 protected:
  // The gallery keeps its state in statics that outlive a test, so it is reset after each one to
  // keep caches, failures and listeners from leaking into the next.
  void TearDown() override { UbuntuTouchPicturesGallery::resetForTesting(); }

  // Joining an absolute rel to the folder gives rel itself, so callers can also write outside
  // dir_, as the tests with their own HOME do. The time is set last because the write would
  // overwrite it.
  fs::path file(const fs::path& rel, std::int64_t sec, long nsec = 0, const std::string& body = "x") {
    const fs::path p = dir_.path() / rel;
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << body;
    setTime(p, sec, nsec);
    return p;
  }
  // Sets access and modification time alike, with nanoseconds. The function returns void because
  // ASSERT needs that; a failure leaves this function, not the test that called it.
  static void setTime(const fs::path& p, std::int64_t sec, long nsec) {
    const struct timespec t[2] = {{static_cast<time_t>(sec), nsec}, {static_cast<time_t>(sec), nsec}};
    ASSERT_EQ(utimensat(AT_FDCWD, p.c_str(), t, 0), 0) << p;
  }
  // A real PNG of w x h pixels.
  fs::path picture(const fs::path& rel, int w, int h, std::int64_t sec = 1000) {
    const fs::path p = dir_.path() / rel;
    fs::create_directories(p.parent_path());
    GdkPixbuf* pb = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, w, h);
    // A new pixbuf is not cleared, so the fill gives each pixel a defined value. The alpha part of
    // the colour is ignored, as the picture has no alpha channel.
    gdk_pixbuf_fill(pb, 0x3366ccff);
    // EXPECT is used because ASSERT cannot return from a function with a result, and the pixbuf
    // must still be released on failure.
    EXPECT_TRUE(gdk_pixbuf_save(pb, p.c_str(), "png", nullptr, nullptr));
    g_object_unref(pb);
    setTime(p, sec, 0);
    return p;
  }
  std::string at(const fs::path& rel) const { return (dir_.path() / rel).string(); }

  testsupport::TempDir dir_;
};

// The files that must be left out carry later times than most of those that stay, so one let in by
// mistake would appear at or near the top of the list.
TEST_F(UtGalleryFiles, AScanListsPicturesAndVideosNewestFirstOnceEach) {
  // The nanoseconds are cut to whole milliseconds: 123456789 ns adds 123 to 1700000000000. The
  // capital extension must be accepted too.
  file("Pictures/IMG_0001.JPG", 1700000000, 123456789);
  file("Pictures/sub/clip.MKV", 1700000005);
  file("Pictures/sub/b.webp", 1700000003);
  file("Pictures/notes.txt", 1700000009);
  file("Pictures/.thumbnails/hidden.jpg", 1700000010);
  file("Pictures/.hiddenfile.png", 1700000010);
  // 999999 ns is just short of a millisecond, so it adds nothing and the expected time ends in
  // 000.
  file("Videos/v.mp4", 1700000001, 999999);
  // Following this link would list the same photo a second time under another path.
  fs::create_symlink(at("Pictures/IMG_0001.JPG"), at("Pictures/link.jpg"));
  fs::create_directories(at("Elsewhere"));
  file("Elsewhere/far.png", 1700000008);
  // A linked folder is not entered, so far.png stays out although it is a real picture with a
  // recent time.
  fs::create_directory_symlink(at("Elsewhere"), at("Pictures/linked"));
  // A root inside another root, and one that does not exist.
  const std::vector<std::string> roots = {at("Pictures"), at("Videos"), at("Pictures/sub"), at("Missing")};

  // The folder sub is reached through Pictures and again as a root of its own, yet its files
  // appear once. The missing root adds nothing and is no error. The limit of 2500 is far above the
  // number of files, so it cuts nothing here.
  const auto items = UbuntuTouchPicturesGallery::scanRoots(roots, 2500);
  // The last field marks a video, which the scan tells by the extension: the files hold one letter
  // and no real media.
  const std::vector<UtGalleryItem> want = {
      {at("Pictures/sub/clip.MKV"), "clip.MKV", 1700000005000, true},
      {at("Pictures/sub/b.webp"), "b.webp", 1700000003000, false},
      {at("Videos/v.mp4"), "v.mp4", 1700000001000, true},
      {at("Pictures/IMG_0001.JPG"), "IMG_0001.JPG", 1700000000123, false},
  };
  EXPECT_EQ(items, want);
  // The limit only shortens the result.
  EXPECT_EQ(UbuntuTouchPicturesGallery::scanRoots(roots, 2), std::vector<UtGalleryItem>(want.begin(), want.begin() + 2));
  EXPECT_TRUE(UbuntuTouchPicturesGallery::scanRoots({}, 10).empty());
}

TEST_F(UtGalleryFiles, TimesBeforeTheEpochRoundTowardsMinusInfinity) {
  // The time is -1 s plus 999.5 ms, which is -0.5 ms. Rounding down gives -1, where cutting
  // towards zero would give 0.
  file("P/a.png", -1, 999500000);  // -0.5 ms
  file("P/b.png", -2, 0);
  const auto items = UbuntuTouchPicturesGallery::scanRoots({at("P")}, 10);
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].modifiedMs, -1);
  EXPECT_EQ(items[1].modifiedMs, -2000);
}

TEST_F(UtGalleryFiles, ARootThatCannotBeTestedFailsTheScan) {
  // A name of 300 letters is longer than common file systems allow, so the existence test itself
  // fails. That differs from a missing folder, which the scan skips.
  const std::string tooLong = at(std::string(300, 'a'));
  // The exception is caught by hand because its text is checked as well as its type.
  try {
    UbuntuTouchPicturesGallery::scanRoots({tooLong}, 10);
    FAIL() << "no failure";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Exists failed");
  }
  // Through the worker the failure reaches the caller, and the last fingerprint stays.
  EXPECT_THROW(platform::blockOn(UbuntuTouchPicturesGallery::loadFromRoots({tooLong}, 10)), std::runtime_error);
  // No load has succeeded in this test, so there is no fingerprint at all, not one of an empty
  // list.
  EXPECT_FALSE(UbuntuTouchPicturesGallery::lastFingerprint());
}

TEST_F(UtGalleryFiles, OutsideALomiriShellNothingLoadsAndNothingWatches) {
  // The phone session's variables are cleared first, so a test run on a phone behaves like one on
  // a desktop.
  testsupport::ScopedEnvironment desktop(testsupport::ubuntuTouchSessionVariables(), {{"XDG_CURRENT_DESKTOP", "GNOME"}});
  testsupport::ScopedHome home;
  // There is a picture to find, so the empty result below comes from the session check and not
  // from an empty folder.
  file(home.home() / "Pictures/a.jpg", 10);
  EXPECT_TRUE(platform::blockOn(UbuntuTouchPicturesGallery::loadAll()).empty());
  // The call returns without registering the listener, so there is nothing to stop later.
  UbuntuTouchPicturesGallery::startWatching(this, [] {});
  EXPECT_EQ(UbuntuTouchPicturesGallery::listenerCount(), 0u);
  EXPECT_FALSE(UbuntuTouchPicturesGallery::polling());
}

struct ThumbCase {
  int w, h, tw, th;
};

// The longer side becomes 200 whether the picture has to grow or shrink, and the other side
// follows in proportion: 100x50 doubles to 200x100, and 1000x300 shrinks to 200x60, as 300 * 200 /
// 1000 is 60.
TEST_F(UtGalleryFiles, ThumbnailsAre200OnTheLongerSideAsJpeg) {
  for (const ThumbCase& c : std::vector<ThumbCase>{{100, 50, 200, 100}, {50, 100, 100, 200}, {400, 400, 200, 200},
                                                   {1000, 300, 200, 60}}) {
    // Thumbnails are cached by path, so each size gets a file name of its own.
    const auto path = picture("T/" + std::to_string(c.w) + "x" + std::to_string(c.h) + ".png", c.w, c.h);
    const auto bytes = platform::blockOn(UbuntuTouchPicturesGallery::thumbnailBytes({path, "x", 1, false}));
    ASSERT_TRUE(bytes) << c.w << "x" << c.h;
    ASSERT_GT(bytes->size(), 3u);
    EXPECT_EQ((*bytes)[0], 0xFF);  // a JPEG
    EXPECT_EQ((*bytes)[1], 0xD8);
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
    ASSERT_TRUE(gdk_pixbuf_loader_write(loader, bytes->data(), bytes->size(), nullptr));
    // Closing makes the loader parse what it still holds and report a truncated picture, so the
    // size is read after it.
    ASSERT_TRUE(gdk_pixbuf_loader_close(loader, nullptr));
    // The loader owns this pixbuf, so it is not released separately and must not be used after the
    // loader is.
    GdkPixbuf* decoded = gdk_pixbuf_loader_get_pixbuf(loader);
    EXPECT_EQ(gdk_pixbuf_get_width(decoded), c.tw);
    EXPECT_EQ(gdk_pixbuf_get_height(decoded), c.th);
    g_object_unref(loader);
    EXPECT_TRUE(UbuntuTouchPicturesGallery::hasCachedThumbnail(path));
  }
}

TEST_F(UtGalleryFiles, VideosHaveNoThumbnailAndBrokenFilesAreNotTriedAgain) {
  const auto video = file("T/clip.mp4", 5, 0, "not really");
  EXPECT_FALSE(platform::blockOn(UbuntuTouchPicturesGallery::thumbnailBytes({video.string(), "clip.mp4", 5, true})));
  // A video is turned away without being marked as failed, unlike the broken pictures below.
  EXPECT_FALSE(UbuntuTouchPicturesGallery::thumbnailFailed(video.string()));
  for (const auto& [name, body] : std::vector<std::pair<std::string, std::string>>{{"empty.png", ""}, {"junk.jpg", "junk"}}) {
    const auto p = file("T/" + name, 5, 0, body);
    EXPECT_FALSE(platform::blockOn(UbuntuTouchPicturesGallery::thumbnailBytes({p.string(), name, 5, false}))) << name;
    EXPECT_TRUE(UbuntuTouchPicturesGallery::thumbnailFailed(p.string())) << name;
  }
  const std::string missing = at("T/missing.png");
  // This call is what records the failure for the path.
  EXPECT_FALSE(platform::blockOn(UbuntuTouchPicturesGallery::thumbnailBytes({missing, "missing.png", 5, false})));
  // Once failed, a picture that appears later under that path still gets no thumbnail.
  picture("T/missing.png", 10, 10);
  EXPECT_FALSE(platform::blockOn(UbuntuTouchPicturesGallery::thumbnailBytes({missing, "missing.png", 5, false})));
}

// The loop makes 201 thumbnails, numbered 0 to 200, for a cache of 200, so the last one pushes out
// number 0 and nothing else.
TEST_F(UtGalleryFiles, TheThumbnailCacheDropsItsOldestAfter200) {
  std::vector<std::string> paths;
  for (int i = 0; i <= 200; ++i) {
    paths.push_back(picture("C/" + std::to_string(i) + ".png", 4, 3).string());
    ASSERT_TRUE(platform::blockOn(UbuntuTouchPicturesGallery::thumbnailBytes({paths.back(), "p", 1, false})));
  }
  EXPECT_FALSE(UbuntuTouchPicturesGallery::hasCachedThumbnail(paths.front()));
  EXPECT_TRUE(UbuntuTouchPicturesGallery::hasCachedThumbnail(paths[1]));
  EXPECT_TRUE(UbuntuTouchPicturesGallery::hasCachedThumbnail(paths.back()));
  // Asked again it is decoded anew, which drops the next oldest.
  ASSERT_TRUE(platform::blockOn(UbuntuTouchPicturesGallery::thumbnailBytes({paths.front(), "p", 1, false})));
  EXPECT_TRUE(UbuntuTouchPicturesGallery::hasCachedThumbnail(paths.front()));
  // Number 1 was the oldest left. Asking hasCachedThumbnail about it above did not make it count
  // as newer.
  EXPECT_FALSE(UbuntuTouchPicturesGallery::hasCachedThumbnail(paths[1]));
}

// A Lomiri phone session with HOME in a temporary tree, and the fake clock for the poll.
class UtGalleryWatch : public UtGalleryFiles {
 protected:
  // The session, the home folder and the clock are members, so they are still in place when
  // TearDown resets the gallery.
  testsupport::ScopedEnvironment phone_{testsupport::ubuntuTouchSessionVariables(),
                                        {{"XDG_CURRENT_DESKTOP", "Lomiri"}, {"FORM_FACTOR", "handset"}}};
  testsupport::ScopedHome home_;
  platform::ScopedFakeClock clock_;

  // The home path is absolute, so file() writes there and not under dir_.
  void photo(const std::string& name, std::int64_t sec) { file(home_.home() / "Pictures" / name, sec); }
  // Advances one poll interval and waits until that tick's scan came back.
  void tick() {
    clock_.advance(UbuntuTouchPicturesGallery::kPollInterval);
    // The scan takes real time, so the limit is measured on the steady clock; the fake one moves
    // just when told to. A scan that hangs fails the test after 10 s instead of blocking it.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // The iteration does not block, so the loop keeps checking both the scan and the time limit
    // while it lets the main context deliver the result.
    while (UbuntuTouchPicturesGallery::pollScanRunning() && std::chrono::steady_clock::now() < end)
      g_main_context_iteration(nullptr, FALSE);
    ASSERT_FALSE(UbuntuTouchPicturesGallery::pollScanRunning());
  }
};

TEST_F(UtGalleryWatch, ANewPhotoReachesTheListenersAtTheNextTickUnlessALoadSawItFirst) {
  photo("a.jpg", 10);
  // This load sets the fingerprint that the first tick compares with; that is why a.jpg is not
  // reported as new.
  EXPECT_EQ(platform::blockOn(UbuntuTouchPicturesGallery::loadAll()).size(), 1u);
  int calls = 0, second = 0;
  UbuntuTouchPicturesGallery::startWatching(&calls, [&] { ++calls; });
  // Had this callback been added or put in place of the first, the next change would raise calls
  // by 100; it rises by 1.
  UbuntuTouchPicturesGallery::startWatching(&calls, [&] { calls += 100; });  // same key: no second entry
  UbuntuTouchPicturesGallery::startWatching(&second, [&] { ++second; });
  EXPECT_EQ(UbuntuTouchPicturesGallery::listenerCount(), 2u);
  EXPECT_TRUE(UbuntuTouchPicturesGallery::polling());

  tick();  // nothing new
  EXPECT_EQ(calls, 0);
  photo("b.jpg", 20);
  tick();
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(second, 1);

  // A view's load saw the next photo before the poll did: no notice.
  photo("c.jpg", 30);
  // The load stores a fingerprint that already includes c.jpg, so the next tick finds no
  // difference and calls stays at 1.
  EXPECT_EQ(platform::blockOn(UbuntuTouchPicturesGallery::loadRecent(9)).front().name, "c.jpg");
  tick();
  EXPECT_EQ(calls, 1);

  // A listener may leave while it is called; the poll stops with the last one.
  UbuntuTouchPicturesGallery::stopWatching(&second);
  UbuntuTouchPicturesGallery::startWatching(&second, [&] { UbuntuTouchPicturesGallery::stopWatching(&second); });
  // Calls the listeners directly, without a tick or a scan. The second one removes itself during
  // its call, which leaves one entry.
  UbuntuTouchPicturesGallery::notifyChanged();
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(UbuntuTouchPicturesGallery::listenerCount(), 1u);
  UbuntuTouchPicturesGallery::stopWatching(&calls);
  EXPECT_FALSE(UbuntuTouchPicturesGallery::polling());
}

}  // namespace
}  // namespace vantrel
