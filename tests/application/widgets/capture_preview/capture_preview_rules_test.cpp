// The capture preview's rules and the trim strip's geometry, as tables of the edge cases.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include "application/core/upload/hq_image_cap.h"
#include "application/widgets/capture_preview/capture_preview_rules.h"
#include "application/widgets/media/media_trim_strip.h"
#include "platform/async/async.h"
#include "tests/support/test_env.h"

namespace vantrel {
namespace {

// Checks pure functions by exact result: when a trim range opens and whether it cuts the video,
// which frame times and handle positions the strip uses, how a press is classified, what a send
// carries, and how far zoom and pan may go. Times are in milliseconds and strip positions are
// fractions or pixels, so many cases sit one unit either side of a limit. Larger groups of cases
// are rows of a local struct run through a loop, with the input or row name streamed into the
// failure text. Just the HQ cap test touches the disk, in a temporary directory.
TEST(CapturePreviewRules, ACameraRecordingStartsAfterItsLeadInOnlyWhenLongEnough) {
  struct Case {
    long long duration;
    bool camera;
    long long start;
  } cases[] = {{1121, true, 120}, {1120, true, 0}, {20000, true, 120}, {20000, false, 0}, {0, true, 0}, {-5, true, 0}};
  // The lead-in is skipped only if more than 1000 ms remain after it: 1121 - 120 = 1001 starts at
  // 120, while 1120 - 120 = 1000 starts at 0. Zero and negative durations also give 0.
  for (const auto& c : cases) EXPECT_EQ(defaultTrimStartMs(c.duration, c.camera), c.start) << c.duration << c.camera;
}

TEST(CapturePreviewRules, TheStripsTenFramesSpanTheRangeAndAnEmptyRangeTakesTheDuration) {
  // The last frame sits at end - 1, because the end itself is outside the range. That leaves nine
  // equal steps: 9999 / 9 = 1111.
  EXPECT_EQ(trimStripFrameTimesMs(0, 10000, 10000),
            (std::array<long long, 10>{0, 1111, 2222, 3333, 4444, 5555, 6666, 7777, 8888, 9999}));
  // The times are offset by the start: (1119 - 120) / 9 = 111 per step, counted from 120.
  EXPECT_EQ(trimStripFrameTimesMs(120, 1120, 1120),
            (std::array<long long, 10>{120, 231, 342, 453, 564, 675, 786, 897, 1008, 1119}));
  // start >= end: up to the duration.
  EXPECT_EQ(trimStripFrameTimesMs(5000, 5000, 5010).back(), 5009);
  // A range of 1 ms or less: every frame at the start.
  const auto one = trimStripFrameTimesMs(40, 41, 41);
  // With 40..41 the last frame, end - 1, is also 40, so the step is zero.
  for (long long t : one) EXPECT_EQ(t, 40);
}

TEST(CapturePreviewRules, PlayAndTapsStayInsideTheRange) {
  struct Case {
    long long position, start, end, clamped, play;
  } cases[] = {
      {3000, 1000, 9000, 3000, 3000},  // inside
      {500, 1000, 9000, 1000, 1000},   // before the range
      {9500, 1000, 9000, 9000, 1000},  // after it: play restarts at the start
      {8921, 1000, 9000, 8921, 1000},  // within 80 ms of the end
      {8919, 1000, 9000, 8919, 8919},  // just outside that window
      {0, 0, 0, 0, 0},                 // unknown duration
  };
  // Clamping and playing differ near the end: 8921 is a valid position, yet play goes back to
  // 1000, because 8921 is past 9000 - 80 = 8920 and would stop almost at once.
  for (const auto& c : cases) {
    EXPECT_EQ(clampIntoTrimRange(c.position, c.start, c.end), c.clamped) << c.position;
    EXPECT_EQ(playStartPositionMs(c.position, c.start, c.end), c.play) << c.position;
  }
  // The 80 ms window includes its edge, so 8920 already counts as the end.
  EXPECT_TRUE(playbackReachedRangeEnd(8920, 9000));
  EXPECT_FALSE(playbackReachedRangeEnd(8919, 9000));
}

TEST(CapturePreviewRules, CaptionsEnterAndHq) {
  // A caption with nothing left after trimming is absent, not an empty string.
  EXPECT_EQ(previewCaption("   "), std::nullopt);
  EXPECT_EQ(previewCaption(""), std::nullopt);
  EXPECT_EQ(previewCaption("  a view \n"), std::optional<std::string>("a view"));
  // The first flag wins whatever the second says; the second only chooses between a new line and a
  // send.
  EXPECT_EQ(previewEnterAction(true, false), PreviewEnterAction::swallow);
  EXPECT_EQ(previewEnterAction(true, true), PreviewEnterAction::swallow);
  EXPECT_EQ(previewEnterAction(false, true), PreviewEnterAction::newLine);
  EXPECT_EQ(previewEnterAction(false, false), PreviewEnterAction::send);
  // The decision holds whether to send HQ, then whether to show the notice. The 60,000,000 byte
  // row is over the cap but did not ask for HQ, so it gets neither.
  struct Case {
    bool wanted;
    std::int64_t bytes;
    HqDecision decision;
  } cases[] = {
      {false, 60'000'000, {false, false}},
      {true, kHqImageCapBytes, {true, false}},      // exactly 50 MiB still goes HQ
      {true, kHqImageCapBytes + 1, {false, true}},  // above: standard quality, with the notice
      {true, 1000, {true, false}},
  };
  testsupport::TempDir dir;
  for (const auto& c : cases) {
    // The cap as the upload measures the file (a sparse file of that length).
    const auto path = dir.path() / "photo.jpg";
    { std::ofstream touch(path); }
    // resize_file needs an existing file, hence the stream opened and closed just before. Growing
    // it this way avoids writing 50 MiB of data.
    std::filesystem::resize_file(path, static_cast<std::uintmax_t>(c.bytes));
    const bool over = platform::blockOn(imageFileExceedsHqCap(path.string()));
    EXPECT_EQ(resolveUploadImageHq(c.wanted, over), c.decision) << c.bytes;
  }
  EXPECT_FALSE(platform::blockOn(imageFileExceedsHqCap((dir.path() / "missing.jpg").string())))
      << "an unreadable length: HQ stays asked, the upload decides";
}

TEST(CapturePreviewRules, TheResultCarriesTheRangesLengthAndOnlyTheKindsOwnChoices) {
  // The video is given imageHq as well, to prove that a photo's choice is dropped from a video's
  // result.
  PreviewResultInputs video{.path = "/p/trimmed.mp4", .isVideo = true, .fileName = "clip.mp4", .trimStartMs = 5000,
                            .trimEndMs = 12000, .captionText = " hi ", .quality = UploadVideoQuality::twoK,
                            .imageHq = true, .bubbleEffect = "slam"};
  const TalvoCameraResult v = buildTalvoCameraResult(video);
  EXPECT_EQ(v.durationMs, 7000);
  EXPECT_EQ(v.uploadQuality, UploadVideoQuality::twoK);
  EXPECT_EQ(v.uploadImageHq, std::nullopt);
  EXPECT_EQ(v.caption, std::optional<std::string>("hi"));
  EXPECT_EQ(v.bubbleEffect, std::optional<std::string>("slam"));
  // No trim range is set here, and a photo's result must leave the duration absent rather than
  // report 0.
  PreviewResultInputs photo{.path = "/p/a.jpg", .fileName = "a.jpg", .captionText = "  ", .imageHq = true};
  const TalvoCameraResult p = buildTalvoCameraResult(photo);
  EXPECT_EQ(p.durationMs, std::nullopt);
  EXPECT_EQ(p.uploadQuality, std::nullopt);
  EXPECT_EQ(p.uploadImageHq, std::optional<bool>(true));
  EXPECT_EQ(p.caption, std::nullopt);
  // Unknown duration: a send reports 0.
  EXPECT_EQ(buildTalvoCameraResult({.isVideo = true}).durationMs, 0);
}

TEST(CapturePreviewRules, ARangeCutsTheVideoOnlyWhereTheUserMovedIt) {
  struct Case {
    // opening is the start the range had when the preview opened. A start counts as moved only
    // when it is neither 0 nor opening, so 120 cuts a picked file (opening 0) but not a recording
    // (opening 120). An end before the duration cuts in either case.
    long long start, end, duration, opening;
    bool cuts;
  } cases[] = {
      {5000, 12000, 20000, 0, true},
      {120, 20000, 20000, 0, true},      // a picked file's start moved to 120 ms
      {0, 20000, 20000, 0, false},
      {0, 0, 0, 0, false},               // unknown duration
      {120, 20000, 20000, 120, false},   // a recording left at its lead-in goes as recorded
      {0, 20000, 20000, 120, false},     // its start moved back to the beginning
      {400, 20000, 20000, 120, true},
      {120, 15000, 20000, 120, true},    // its end moved
  };
  for (const auto& c : cases)
    EXPECT_EQ(trimCutsVideo(c.start, c.end, c.duration, c.opening), c.cuts) << c.start << ".." << c.end << " of "
                                                                             << c.duration << " from " << c.opening;
}

TEST(MediaTrimStripRules, FractionsAndHandleClamps) {
  // A zero duration must not be divided by; the fallbacks 0 and 1 make the range cover the whole
  // strip.
  EXPECT_DOUBLE_EQ(trimStartFraction(500, 0), 0);
  EXPECT_DOUBLE_EQ(trimEndFraction(500, 0), 1);
  EXPECT_DOUBLE_EQ(trimPlayheadFraction(500, 0), 0);
  EXPECT_DOUBLE_EQ(trimEndFraction(5000, 20000), 0.25);
  struct Case {
    const char* what;
    // The pointer's place as a fraction of the strip, which may fall outside 0..1 when a drag
    // leaves it.
    double f;
    long long start, end, duration, minSpan;
    long long moved;
  };
  // In the second row 0.99 of 20000 is 19800, held to 12000 - 1000 = 11000. For the 800 ms media
  // that limit would be 800 - 1000 = -200, so 0 has to win over the minimum span.
  const Case starts[] = {
      {"free move", 0.25, 0, 20000, 20000, 1000, 5000},
      {"stops a span before the end", 0.99, 0, 12000, 20000, 1000, 11000},
      {"zero duration reports 0", 0.5, 0, 0, 0, 1000, 0},
      {"media shorter than the span pins it at 0", 0.7, 0, 800, 800, 1000, 0},
      {"clamped to the strip", -0.3, 2000, 9000, 10000, 1000, 0},
  };
  for (const auto& c : starts) EXPECT_EQ(trimStartAfterDrag(c.f, c.start, c.end, c.duration, c.minSpan), c.moved) << c.what;
  // The mirror case: 0.01 of 20000 is 200, raised to 5000 + 1000 = 6000. For the 800 ms media the
  // duration wins over the span, giving 800 rather than 1000.
  const Case ends[] = {
      {"free move", 0.6, 0, 20000, 20000, 1000, 12000},
      {"stops a span after the start", 0.01, 5000, 12000, 20000, 1000, 6000},
      {"zero duration reports 0", 0.5, 0, 0, 0, 1000, 0},
      {"media shorter than the span pins it at the length", 0.6, 0, 800, 800, 1000, 800},
      {"clamped to the strip", 1.4, 2000, 9000, 10000, 1000, 10000},
  };
  for (const auto& c : ends) EXPECT_EQ(trimEndAfterDrag(c.f, c.start, c.end, c.duration, c.minSpan), c.moved) << c.what;
  // A tap at 0.1 means 2000 ms, before the range, so the seek lands on its start.
  EXPECT_EQ(trimSeekAfterTap(0.1, 5000, 12000, 20000), 5000);
  EXPECT_EQ(trimSeekAfterTap(0.5, 5000, 12000, 20000), 10000);
  EXPECT_EQ(trimSeekAfterTap(0.9, 5000, 12000, 20000), 12000);
}

TEST(MediaTrimStripRules, WaveformBarsSitCentredInTheirSlots) {
  EXPECT_TRUE(trimWaveformBars({}, 100, 56, false).empty());
  EXPECT_TRUE(trimWaveformBars({0.5}, 0, 56, false).empty());
  // Four bars over 100 px: slots of 25, bars 62 % of that, centred in the slot and the height.
  const auto flat = trimWaveformBars({0.01, 0.5, 1.0, 2.0}, 100, 56, false);
  // Fatal on failure, since the lines below index into the bars.
  ASSERT_EQ(flat.size(), 4u);
  EXPECT_DOUBLE_EQ(flat[0].width, 15.5);
  // The second slot begins at 25 and its spare 9.5 px is split evenly, so x is 29.75.
  EXPECT_DOUBLE_EQ(flat[1].x, 25 + (25 - 15.5) / 2);
  EXPECT_DOUBLE_EQ(flat[0].height, 0.06 * 56);  // the level's floor
  EXPECT_DOUBLE_EQ(flat[1].height, 28);
  EXPECT_DOUBLE_EQ(flat[1].y, 14);
  EXPECT_DOUBLE_EQ(flat[3].height, 56);  // clamped to the strip
  EXPECT_DOUBLE_EQ(flat[0].radius, 2);
  // Capsules: at least 4 high, ends of half the width; a crowded strip keeps bars 2 px wide.
  const auto pills = trimWaveformBars({0.01}, 100, 20, true);
  // The 0.06 floor would give just 1.2 px of a 20 px strip, so the capsule's own minimum decides.
  EXPECT_DOUBLE_EQ(pills[0].height, 4);
  EXPECT_DOUBLE_EQ(pills[0].radius, pills[0].width / 2);
  // 200 bars leave slots of 0.5 px, so at 2 px wide the bars overlap their neighbours instead of
  // vanishing.
  EXPECT_DOUBLE_EQ(trimWaveformBars(std::vector<double>(200, 0.5), 100, 56, false)[0].width, 2);
}

TEST(MediaTrimStripRules, APressTakesTheNearestHandleThePlayheadTheRangeOrNothing) {
  // 400 px, range 100..300 px, playhead at 200 px.
  struct Case {
    double x;
    TrimStripHit hit;
  } cases[] = {{100, TrimStripHit::startHandle}, {121, TrimStripHit::startHandle}, {79, TrimStripHit::startHandle},
               {299, TrimStripHit::endHandle},   {200, TrimStripHit::playhead},     {150, TrimStripHit::range},
               {40, TrimStripHit::none},         {380, TrimStripHit::none}};
  // At 20 px per 1000 ms, 5000 and 15000 fall on 100 and 300 px. A handle is caught from 21 px
  // away on either side, but 40 and 380, at 60 and 80 px, miss.
  for (const auto& c : cases) EXPECT_EQ(trimStripHitAt(c.x, 400, 5000, 15000, 10000, 20000), c.hit) << c.x;
  // Without a duration there is no playhead: the whole strip is the range.
  EXPECT_EQ(trimStripHitAt(200, 400, 0, 0, 0, 0), TrimStripHit::range);
  // Handles close together: the nearer one.
  EXPECT_EQ(trimStripHitAt(104, 400, 5000, 5500, 5000, 20000), TrimStripHit::startHandle);
  // The handles lie at 100 and 110 px, so 108 is 8 px from the start and 2 px from the end. The
  // playhead shares 100 px with the start handle, and the handle is preferred there.
  EXPECT_EQ(trimStripHitAt(108, 400, 5000, 5500, 5000, 20000), TrimStripHit::endHandle);
}

}  // namespace
}  // namespace vantrel

namespace vantrel {
namespace {

TEST(CapturePreviewRules, ZoomStaysOneToFourAboutItsFocusAndPansNeverPastThePicture) {
  constexpr double w = 400, h = 300;
  struct Case {
    const char* what;
    PreviewZoom from;
    // factor multiplies the current scale instead of replacing it; fx and fy are the view point
    // that should stay still.
    double factor, fx, fy;
    PreviewZoom want;
  };
  // The translation follows f - (f - t) * new / old, then is clamped. For the far corner row, 0 -
  // 400 * 0.75 = -300 is pulled back to -200, the limit at 1.5x. When the scale is capped, the
  // ratio reached counts: 200 - 200 * 4 = -600, not the requested 10. NaN needs its own check
  // because it fails ordered comparisons and would pass through a plain clamp.
  const Case cases[] = {
      {"doubling about the centre", {}, 2, 200, 150, {2, -200, -150}},
      {"doubling about the top left corner keeps it there", {}, 2, 0, 0, {2, 0, 0}},
      {"beyond 4x stops at 4x", {}, 10, 200, 150, {4, -600, -450}},
      {"below 1x stops at 1x, unpanned", {2, -200, -150}, 0.2, 50, 50, {1, 0, 0}},
      {"halving from 4x about the centre", {4, -600, -450}, 0.5, 200, 150, {2, -200, -150}},
      {"a zoom out about the far corner is pulled back to cover the view", {2, -400, -300}, 0.75, 0, 0, {1.5, -200, -150}},
      {"no factor changes nothing", {2, -10, -20}, 0, 5, 5, {2, -10, -20}},
      {"a factor that is not a number changes nothing", {2, -10, -20}, std::nan(""), 5, 5, {2, -10, -20}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const PreviewZoom got = zoomPreviewAbout(c.from, c.factor, c.fx, c.fy, w, h);
    EXPECT_DOUBLE_EQ(got.scale, c.want.scale);
    EXPECT_DOUBLE_EQ(got.tx, c.want.tx);
    EXPECT_DOUBLE_EQ(got.ty, c.want.ty);
  }
  // Pans keep the view covered: at 2x the translation stays within [-w, 0] x [-h, 0].
  EXPECT_EQ(panPreview({2, -100, -100}, 30, -20, w, h), (PreviewZoom{2, -70, -120}));
  EXPECT_EQ(panPreview({2, -100, -100}, 500, 500, w, h), (PreviewZoom{2, 0, 0}));
  // The lower limit is (1 - scale) times the view size: at 2x, -400 and -300. At 1x it is 0, which
  // leaves no room to pan.
  EXPECT_EQ(panPreview({2, -100, -100}, -900, -900, w, h), (PreviewZoom{2, -400, -300}));
  EXPECT_EQ(panPreview({}, 50, 50, w, h), PreviewZoom{}) << "unzoomed, nothing to pan";
}

}  // namespace
}  // namespace vantrel
