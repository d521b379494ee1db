// The cut of a chosen range against clips this test encodes itself: only the range is in the new
// file, from its first frame to its last, and the cut file starts at zero.
#include <gtest/gtest.h>

#include "application/core/upload/upload_private_files.h"
#include "application/core/upload/upload_video_prepare.h"
#include "application/services/camera/capture_files.h"
#include "application/services/camera/capture_video_trim.h"
#include "application/services/upload/video/gst_media_tools.h"
#include "platform/async/async.h"
#include "tests/application/services/camera/test_clip.h"
#include "tests/support/test_env.h"

namespace vantrel {
namespace {

namespace fs = std::filesystem;

long long durationMsOf(const fs::path& path) {
  const auto info = gstProbeMedia(path.string());
  return uploadVideoMetaFromProbe(info).durationMs.value_or(-1);
}

TEST(CaptureVideoTrim, OnlyTheChosenRangeIsInTheCutFile) {
  testsupport::TempDir dir;
  const fs::path clip = dir.path() / "bands.mp4";
  ASSERT_TRUE(testsupport::encodeColourBands(clip));
  ASSERT_NEAR(durationMsOf(clip), 20000, 200);
  struct Case {
    long long start, end;
    char first, last;
  } cases[] = {{5000, 12000, 'g', 'g'}, {0, 5000, 'r', 'r'}, {12000, 20000, 'b', 'b'}, {4500, 12500, 'r', 'b'}};
  for (const auto& c : cases) {
    const std::string cut = platform::blockOn(trimCapturedVideo(clip.string(), c.start, c.end, UploadVideoQuality::sd));
    EXPECT_TRUE(isCameraWorkingFile(cut)) << cut;
    EXPECT_EQ(fs::path(cut).filename().string().rfind("trimmed_", 0), 0u) << cut;
    EXPECT_EQ(fs::status(cut).permissions() & fs::perms::others_read, fs::perms::none);
    const long long length = c.end - c.start;
    EXPECT_NEAR(durationMsOf(cut), length, 250) << c.start << ".." << c.end;
    EXPECT_EQ(testsupport::dominantColour(gstGrabFrameJpeg(cut, 50, 160, 80)), c.first) << c.start;
    EXPECT_EQ(testsupport::dominantColour(gstGrabFrameJpeg(cut, static_cast<int>(length - 250), 160, 80)), c.last)
        << c.end;
    fs::remove(cut);
  }
}

TEST(CaptureVideoTrim, AFileThatIsNoVideoFailsAndLeavesNothing) {
  testsupport::TempDir dir;
  const fs::path notVideo = dir.path() / "notes.mp4";
  testsupport::writeFile(notVideo, "not a video at all");
  std::size_t before = 0, after = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(cameraCaptureDir())) ++before;
  EXPECT_ANY_THROW(platform::blockOn(trimCapturedVideo(notVideo.string(), 1000, 3000, UploadVideoQuality::sd)));
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(cameraCaptureDir())) ++after;
  EXPECT_EQ(after, before);
}

}  // namespace
}  // namespace vantrel
