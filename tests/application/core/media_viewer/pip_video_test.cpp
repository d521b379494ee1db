// The picture-in-picture rules: the window's geometry (fit, scale, clamping without snapping,
// corner resizing within 1..2.5 times the thumb), the thumb size of a clip, the gallery's clip
// list, and the session notifier as the only owner of the video.
#include "application/core/media_viewer/pip_video.h"

#include <gtest/gtest.h>

#include "application/core/shell/keep_screen_on.h"
#include "platform/state/state.h"

using namespace vantrel;

namespace {

// Opposite insets add up to 24, so an area of 1000 x 800 leaves 976 x 776 for the window.
constexpr PipInsets kInsets{12, 12, 12, 12};

void expectSize(PipSize got, PipSize want, const std::string& what) {
  EXPECT_NEAR(got.width, want.width, 1e-9) << what;
  EXPECT_NEAR(got.height, want.height, 1e-9) << what;
}

// One factor shrinks both sides. 600 x 300 in 1000 x 200 has 976 x 176 of room; the height needs
// the smaller factor, 176 / 300, which gives 352 x 176. An area of height 24 leaves exactly 0,
// which counts as no room, just like the negative width left by 20.
TEST(PipGeometry, FitOnlyShrinksAndLeavesASizeAloneWhenTheInsetsLeaveNoRoom) {
  struct Case {
    PipSize size, bounds;
    PipSize want;
    const char* what;
  };
  for (const Case& c : {Case{{300, 168.75}, {1000, 800}, {300, 168.75}, "fits"},
                        Case{{20, 10}, {1000, 800}, {20, 10}, "much smaller: not enlarged"},
                        Case{{300, 300}, {200, 400}, {176, 176}, "too wide: aspect kept"},
                        Case{{600, 300}, {1000, 200}, {352, 176}, "too high"},
                        Case{{300, 300}, {20, 400}, {300, 300}, "no width left"},
                        Case{{300, 300}, {400, 24}, {300, 300}, "no height left"}})
    expectSize(pipFitInBounds(c.size, c.bounds, kInsets), c.want, c.what);
}

// The factor is limited, not the resulting size: 4 counts as 2.5, so 200 x 100 becomes 500 x 250,
// and 0.5 counts as 1.
TEST(PipGeometry, ScaleStaysWithinOneAndTwoAndAHalf) {
  for (const auto& [factor, want] : std::vector<std::pair<double, double>>{{0.5, 1}, {1, 1}, {1.5, 1.5}, {2.5, 2.5}, {4, 2.5}})
    expectSize(pipScaledSize({200, 100}, factor), {200 * want, 100 * want}, "factor " + std::to_string(factor));
}

// The largest offset is the area less the far inset and the window: 1000 - 12 - 300 = 688 across
// and 800 - 12 - 200 = 588 down. For a window 2000 wide that limit is -1012, below the near inset
// of 12, and the near inset wins. A plain std::clamp does not allow such reversed limits.
TEST(PipGeometry, AWindowIsKeptInsideTheInsetsWhereverItIsPutWithoutSnapping) {
  struct Case {
    PipOffset offset;
    PipSize size;
    PipOffset want;
    const char* what;
  };
  const PipSize bounds{1000, 800};
  for (const Case& c : {Case{{500, 300}, {300, 200}, {500, 300}, "inside: left where it is (no snap to an edge)"},
                        Case{{-50, 900}, {300, 200}, {12, 588}, "past the left and the bottom"},
                        Case{{990, -5}, {300, 200}, {688, 12}, "past the right and the top"},
                        Case{{400, 300}, {2000, 100}, {12, 300}, "wider than the area: the left inset"},
                        Case{{400, 300}, {2000, 1000}, {12, 12}, "larger than the area: the top-left inset corner"}}) {
    const PipOffset got = pipClampOffset(bounds, c.offset, kInsets, c.size);
    EXPECT_DOUBLE_EQ(got.x, c.want.x) << c.what;
    EXPECT_DOUBLE_EQ(got.y, c.want.y) << c.what;
  }
}

// The larger drag distance leads and the other side follows from the thumb's aspect. At a tie of
// 20 and 20 the width leads, giving 320 x 160 and not the 340 x 170 the height would give. The top
// left corner stays put unless the new size no longer fits: 750 x 375 at 600, 500 moves back to
// 988 - 750 = 238 and 788 - 375 = 413. A thumb of 900 x 900 is fitted to 776 x 776 first, and that
// becomes the lower limit.
TEST(PipGeometry, TheGripResizesWithTheThumbsAspectBetweenItsSizeAndTwoAndAHalfTimesIt) {
  struct Case {
    PipRect rect;
    PipSize thumb;
    double dx, dy;
    PipRect want;
    const char* what;
  };
  const PipSize bounds{1000, 800};
  const PipSize thumb{300, 150};
  for (const Case& c : {
           Case{{100, 100, 300, 150}, {0, 150}, 50, 50, {100, 100, 300, 150}, "no thumb: unchanged"},
           Case{{100, 100, 300, 150}, thumb, 60, 0, {100, 100, 360, 180}, "sideways"},
           Case{{100, 100, 300, 150}, thumb, 0, 30, {100, 100, 360, 180}, "downwards: the height leads"},
           Case{{100, 100, 300, 150}, thumb, 20, 20, {100, 100, 320, 160}, "a tie: the width leads"},
           Case{{100, 100, 360, 180}, thumb, -200, 0, {100, 100, 300, 150}, "not below the thumb"},
           Case{{100, 100, 300, 150}, thumb, 1000, 0, {100, 100, 750, 375}, "not beyond 2.5 times"},
           Case{{600, 500, 300, 150}, thumb, 1000, 0, {238, 413, 750, 375}, "grown past the corner: clamped back"},
           Case{{100, 100, 300, 150}, {900, 900}, 10, 0, {100, 12, 776, 776}, "a thumb larger than the area: fitted and pinned to the top inset"},
       }) {
    const PipRect got = pipResizeRect(bounds, c.rect, kInsets, c.thumb, c.dx, c.dy);
    EXPECT_NEAR(got.x, c.want.x, 1e-9) << c.what;
    EXPECT_NEAR(got.y, c.want.y, 1e-9) << c.what;
    EXPECT_NEAR(got.width, c.want.width, 1e-9) << c.what;
    EXPECT_NEAR(got.height, c.want.height, 1e-9) << c.what;
  }
}

// Positions are in milliseconds. The step is 5000, so 12000 becomes 7000, while 3000 stops at 0
// rather than going negative.
TEST(PipGeometry, BackFiveSecondsStopsAtTheStart) {
  EXPECT_EQ(pipSeekBack(3000), 0);
  EXPECT_EQ(pipSeekBack(5000), 0);
  EXPECT_EQ(pipSeekBack(12000), 7000);
  EXPECT_DOUBLE_EQ(pipEaseOutCubic(0), 0);
  EXPECT_DOUBLE_EQ(pipEaseOutCubic(1), 1);
  EXPECT_GT(pipEaseOutCubic(0.5), 0.5);  // fast first, slow at the end
}

TEST(PipGeometry, AClipsThumbIsItsChatThumbnailFromThePlayersPictureSize) {
  // Its own width and height stay unset, so the sizes below can only come from the player's
  // numbers.
  MediaInfo media;
  expectSize(pipThumbSizeFor(media, 1920, 1080, false, 1080), {300, 168.75}, "landscape from the player's size");
  expectSize(pipThumbSizeFor(media, 720, 720, false, 1080), {300, 300}, "square");
  MediaInfo stated;
  stated.width = 1920;
  stated.height = 1080;
  expectSize(pipThumbSizeFor(stated, 0, 0, false, 1080), {300, 168.75}, "no picture yet: the media's own size");
  // Compact: the cap of 128 (a screen of 600 and more) or 120, widened 1.4 times for landscape.
  expectSize(pipThumbSizeFor(media, 1920, 1080, true, 1080), {179.2, 100.8}, "compact on a large screen");
  // The cap of 120 is widened to 120 * 1.4 = 168, and 16:9 makes that 94.5 high. The square clip
  // below is not widened.
  expectSize(pipThumbSizeFor(media, 1920, 1080, true, 500), {168, 94.5}, "compact on a small screen");
  expectSize(pipThumbSizeFor(media, 1080, 1080, true, 500), {120, 120}, "compact square");
}

GalleryMediaItem item(const std::string& type, const std::string& id) {
  GalleryMediaItem i;
  i.type = type;
  i.id = id;
  i.media.url = "/api/media/file/" + id;
  return i;
}

TEST(PipClips, TheGallerysVideosAreTheClipsAndAVideoCountsOnlyVideosBeforeIt) {
  const std::vector<GalleryMediaItem> items{item("image", "a"), item("video", "b"), item("image", "c"), item("video", "d"),
                                            item("video", "e")};
  const auto clips = galleryPipClips(items);
  ASSERT_EQ(clips.size(), 3u);
  EXPECT_EQ(clips[0].media.url, "/api/media/file/b");
  EXPECT_EQ(clips[2].media.url, "/api/media/file/e");
  // Pairs of gallery index and clip index. The video at 3 has one video before it, so it is clip
  // 1. The image at 2 gives 0 although a video precedes it, and so does 9, which is past the end.
  const std::vector<std::pair<std::size_t, int>> cases{{0, 0}, {1, 0}, {2, 0}, {3, 1}, {4, 2}, {9, 0}};
  for (const auto& [index, want] : cases) EXPECT_EQ(galleryPipClipIndex(items, index), want) << "item " << index;
  PipSession s;
  s.clips = clips;
  // Index 3 is past the last clip and must report no neighbour on either side, even though clip 2
  // exists.
  for (const auto& [index, next, previous] :
       std::vector<std::tuple<int, bool, bool>>{{0, true, false}, {1, true, true}, {2, false, true}, {3, false, false}}) {
    s.index = index;
    EXPECT_EQ(s.hasNext(), next) << index;
    EXPECT_EQ(s.hasPrevious(), previous) << index;
  }
  s.clips.resize(1);
  s.index = 0;
  EXPECT_FALSE(s.hasNext() || s.hasPrevious()) << "a single clip has no neighbour";
}

// A controller that only records that it was destroyed.
class CountedController : public VideoController {
 public:
  // The counter is held by reference and has to outlive the controller, including one that is
  // destroyed along with the container.
  explicit CountedController(int& destroyed) : destroyed_(destroyed) {}
  ~CountedController() override { ++destroyed_; }
  bool initialized() const override { return true; }
  bool playing() const override { return true; }
  bool failed() const override { return false; }
  bool ended() const override { return false; }
  std::int64_t positionMs() const override { return 0; }
  std::int64_t durationMs() const override { return 20000; }
  int videoWidth() const override { return 640; }
  int videoHeight() const override { return 360; }
  void play() override {}
  void pause() override {}
  void seek(std::int64_t) override {}
  void setVolume(double) override {}
  double volume() const override { return 1; }
  std::string uri() const override { return {}; }
  bool pullFrame() override { return false; }
  const VideoFrame& frame() const override { return frame_; }
  int framesDecoded() const override { return 0; }
  platform::Task<void> initialize() override { co_return; }

 private:
  int& destroyed_;
  VideoFrame frame_;
};

TEST(PipVideoNotifierTest, TheSessionAloneOwnsItsVideoAndDestroysItOnReplaceCloseAndDisposal) {
  int destroyed = 0;
  // Holds the destroy count seen at each published state, which makes the order of publishing and
  // destroying visible.
  std::vector<int> destroyedWhenPublished;
  {
    // The container lives in an inner scope so that its disposal can be checked after the closing
    // brace.
    platform::state::ProviderContainer c;
    auto& pip = platform::state::notifierOf(c, pipVideoProvider);
    auto watch = c.listen(pipVideoProvider, [&](const auto*, const std::optional<PipSession>&) {
      destroyedWhenPublished.push_back(destroyed);
    });
    // No session: a replacement is destroyed at once and nothing is published.
    pip.replace(std::make_unique<CountedController>(destroyed), 1, true, {300, 168.75});
    EXPECT_EQ(destroyed, 1);
    EXPECT_FALSE(c.read(pipVideoProvider).has_value());

    std::vector<PipVideoClip> clips(3);
    auto first = std::make_unique<CountedController>(destroyed);
    // The pointer is taken before the move, which leaves the unique_ptr null. It serves to compare
    // identity only and dangles once the session replaces this video.
    VideoController* firstRaw = first.get();
    pip.open(clips, std::move(first), {10, 20, 320, 180}, 1, false, {300, 168.75});
    ASSERT_TRUE(c.read(pipVideoProvider).has_value());
    EXPECT_EQ(c.read(pipVideoProvider)->controller, firstRaw);
    EXPECT_EQ(c.read(pipVideoProvider)->index, 1);

    pip.replace(std::make_unique<CountedController>(destroyed), 2, true, {300, 300});
    EXPECT_EQ(destroyed, 2) << "the previous clip's video goes";
    EXPECT_EQ(c.read(pipVideoProvider)->index, 2);
    // A replace takes no rectangle; it changes video and index within the running session, so
    // rectangle and clips carry over.
    EXPECT_EQ(c.read(pipVideoProvider)->sourceRect, (PipRect{10, 20, 320, 180})) << "kept by a replace";
    EXPECT_EQ(c.read(pipVideoProvider)->clips.size(), 3u);

    pip.open(clips, std::make_unique<CountedController>(destroyed), {0, 0, 10, 10}, 0, true, {300, 168.75});
    EXPECT_EQ(destroyed, 3) << "a new session ends the old one's video";

    pip.setKeepScreenOn(true);
    // The count is absolute, so these checks hold only if nothing else has a hold while the test
    // runs.
    EXPECT_EQ(keepScreenOnHolds(), 1);
    pip.close();
    EXPECT_EQ(destroyed, 4);
    EXPECT_FALSE(c.read(pipVideoProvider).has_value());
    EXPECT_EQ(keepScreenOnHolds(), 0) << "closing releases the window's hold";
    pip.close();  // no session: publishes none again, nothing more to destroy
    EXPECT_EQ(destroyed, 4);

    // This session is still open when the scope ends, which leaves its video to the container's
    // disposal.
    pip.open(clips, std::make_unique<CountedController>(destroyed), {0, 0, 10, 10}, 0, true, {300, 168.75});
  }
  EXPECT_EQ(destroyed, 5) << "the container's disposal destroys the held video";
  // Each new state was out before the old video was destroyed.
  EXPECT_EQ(destroyedWhenPublished, (std::vector<int>{1, 1, 2, 3, 4, 4}));
}

}  // namespace
