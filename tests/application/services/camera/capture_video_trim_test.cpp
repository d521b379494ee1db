// The cut of a chosen range against clips this test encodes itself: only the range is in the new
// file, from its first frame to its last, and the cut file starts at zero.
#include <gtest/gtest.h>

#include "application/core/upload/upload_private_files.h"
#include "application/core/upload/upload_video_prepare.h"
#include "application/services/camera/capture_files.h"
#include "application/services/camera/capture_video_trim.h"
#include "application/services/camera/gst_decoder_threads.h"
#include "application/services/upload/video/gst_media_tools.h"
#include "platform/async/async.h"
#include "tests/application/services/camera/test_clip.h"
#include "tests/support/test_env.h"

namespace vantrel {
namespace {

namespace fs = std::filesystem;

// A file without a known duration gives -1, which is outside the tolerance of each length expected
// here, so the comparison fails with a readable number.
long long durationMsOf(const fs::path& path) {
  const auto info = gstProbeMedia(path.string());
  return uploadVideoMetaFromProbe(info).durationMs.value_or(-1);
}

TEST(CaptureVideoTrim, OnlyTheChosenRangeIsInTheCutFile) {
  testsupport::TempDir dir;
  const fs::path clip = dir.path() / "bands.mp4";
  ASSERT_TRUE(testsupport::encodeColourBands(clip));
  ASSERT_NEAR(durationMsOf(clip), 20000, 200);
  // By default the bands are red to 5000 ms, green to 12000 and blue to 20000. The first three
  // ranges each match one band exactly, so a frame from a neighbour shows as a wrong colour; the
  // last starts 500 ms before green and ends 500 ms after it.
  struct Case {
    long long start, end;
    char first, last;
  } cases[] = {{5000, 12000, 'g', 'g'}, {0, 5000, 'r', 'r'}, {12000, 20000, 'b', 'b'}, {4500, 12500, 'r', 'b'}};
  for (const auto& c : cases) {
    const std::string cut = platform::blockOn(trimCapturedVideo(clip.string(), c.start, c.end, UploadVideoQuality::sd));
    EXPECT_TRUE(isCameraWorkingFile(cut)) << cut;
    EXPECT_EQ(fs::path(cut).filename().string().rfind("trimmed_", 0), 0u) << cut;
    // Other users of the machine must not be able to read the cut video.
    EXPECT_EQ(fs::status(cut).permissions() & fs::perms::others_read, fs::perms::none);
    const long long length = c.end - c.start;
    EXPECT_NEAR(durationMsOf(cut), length, 250) << c.start << ".." << c.end;
    EXPECT_EQ(testsupport::dominantColour(gstGrabFrameJpeg(cut, 50, 160, 80)), c.first) << c.start;
    // The last sample is taken 250 ms before the end, to stay inside the file. For 4500..12500 the
    // length is 8000, so the frame at 7750 is the clip's 12250, which is blue.
    EXPECT_EQ(testsupport::dominantColour(gstGrabFrameJpeg(cut, static_cast<int>(length - 250), 160, 80)), c.last)
        << c.end;
    fs::remove(cut);
  }
}

TEST(CaptureVideoTrim, AFileThatIsNoVideoFailsAndLeavesNothing) {
  testsupport::TempDir dir;
  // The name ends in .mp4, so the failure has to come from the content.
  const fs::path notVideo = dir.path() / "notes.mp4";
  testsupport::writeFile(notVideo, "not a video at all");
  std::size_t before = 0, after = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(cameraCaptureDir())) ++before;
  EXPECT_ANY_THROW(platform::blockOn(trimCapturedVideo(notVideo.string(), 1000, 3000, UploadVideoQuality::sd)));
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(cameraCaptureDir())) ++after;
  EXPECT_EQ(after, before);
}

// A file job's decodebin gives its decoders a bounded thread count (one frame thread per processor
// held a second of 1080p frames each); a decodebin left alone keeps the decoder's own choice.
TEST(CaptureVideoTrim, AFileJobsDecodersRunOnABoundedNumberOfThreads) {
  testsupport::TempDir dir;
  const fs::path clip = dir.path() / "bands.mp4";
  ASSERT_TRUE(testsupport::encodeColourBands(clip));
  auto decoderThreads = [&](bool bounded) {
    GstElement* pipeline = gst_parse_launch(("filesrc location=\"" + clip.string() + "\" ! decodebin name=d ! fakesink").c_str(), nullptr);
    EXPECT_TRUE(pipeline);
    // A value of its own, so that a pipeline that could not be built is not mistaken for the -1
    // that skips the test.
    if (!pipeline) return -2;
    GstElement* decode = gst_bin_get_by_name(GST_BIN(pipeline), "d");
    // This must come before the state change, since decodebin creates its decoders on the way to
    // PAUSED.
    if (bounded) boundFileJobDecoderThreads(decode);
    gst_element_set_state(pipeline, GST_STATE_PAUSED);
    // The state change may finish in the background; waiting up to 10 seconds gives decodebin time
    // to plug its decoders before they are looked for.
    gst_element_get_state(pipeline, nullptr, nullptr, 10 * GST_SECOND);
    int threads = -1;  // no decoder with a thread count
    // The search recurses because a decoder may sit in a bin nested inside decodebin.
    GstIterator* it = gst_bin_iterate_recurse(GST_BIN(decode));
    GValue item = G_VALUE_INIT;
    while (gst_iterator_next(it, &item) == GST_ITERATOR_OK) {
      auto* e = GST_ELEMENT(g_value_get_object(&item));
      if (g_object_class_find_property(G_OBJECT_GET_CLASS(e), "max-threads")) g_object_get(e, "max-threads", &threads, nullptr);
      // The value holds a reference to the element, which has to be dropped before the next one is
      // stored in it.
      g_value_reset(&item);
    }
    g_value_unset(&item);
    gst_iterator_free(it);
    // A pipeline must be back in the NULL state before its last reference goes.
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(decode);
    gst_object_unref(pipeline);
    return threads;
  };
  // The unbounded run comes first because it also shows whether the decoder has a thread count at
  // all; without one there is nothing to bound.
  const int unbounded = decoderThreads(false);
  if (unbounded == -1) GTEST_SKIP() << "this GStreamer decodes H.264 without a thread count";
  EXPECT_EQ(unbounded, 0) << "the decoder's own choice";
  EXPECT_EQ(decoderThreads(true), kFileJobDecoderThreads);
}

}  // namespace
}  // namespace vantrel
