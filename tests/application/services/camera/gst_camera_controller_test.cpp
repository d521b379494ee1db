// The camera controller over GStreamer's test sources: videos with sound, silent when the
// microphone is missing or cannot start, one size whatever the zoom, a recording cut off by
// disposal leaving no file, and a start that fails or never plays leaving the camera to start again.
#include "application/services/camera/gst_camera_controller.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "application/services/upload/video/gst_media_tools.h"
#include "platform/async/async.h"
#include "platform/async/clock.h"
#include "platform/async/errors.h"
#include "tests/platform/socketio/pump.h"
#include "tests/support/test_env.h"

namespace vantrel {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

CameraDescription testCamera(std::string microphone) {
  return {.name = "test camera", .lens = CameraLensDirection::back, .sourceElement = "videotestsrc",
          .audioSourceElement = std::move(microphone)};
}

class GstCameraControllerTest : public ::testing::Test {
 protected:
  // Open, with a first frame.
  std::unique_ptr<CameraController> open(std::string microphone) {
    auto c = std::make_unique<CameraController>(testCamera(std::move(microphone)));
    platform::blockOn(c->initialize(), 20s);
    EXPECT_TRUE(testsupport::pumpUntil([&] { return c->pullFrame(); }));
    return c;
  }
  // Until `n` more frames went through the camera's pipeline (the recording branch shares them),
  // however slow the machine: a recording stopped before any frame reached it holds no video.
  static bool passFrames(CameraController& c, int n) {
    const int until = c.framesSeen() + n;
    return testsupport::pumpUntil([&] { return c.pullFrame() && c.framesSeen() >= until; });
  }
  static std::vector<std::string> kinds(const nlohmann::json& probe) {
    std::vector<std::string> out;
    for (const auto& s : probe.at("streams")) out.push_back(s.value("codec_type", ""));
    return out;
  }
  testsupport::TempDir dir_;
};

TEST_F(GstCameraControllerTest, RecordsH264AndAacAtOneSizeWhileZooming) {
  auto camera = open("audiotestsrc");
  EXPECT_DOUBLE_EQ(camera->minZoomLevel(), 1.0);
  EXPECT_DOUBLE_EQ(camera->maxZoomLevel(), 4.0);
  EXPECT_FALSE(camera->hasDeviceZoom());
  const std::string path = (dir_.path() / "clip.mp4").string();
  platform::blockOn(camera->startVideoRecording(path), 20s);
  EXPECT_TRUE(camera->isRecordingVideo());
  EXPECT_TRUE(camera->recordingHasAudio());
  testsupport::pumpFor(700ms);
  platform::blockOn(camera->setZoomLevel(2.5), 5s);
  testsupport::pumpFor(700ms);
  platform::blockOn(camera->setZoomLevel(9), 5s);
  EXPECT_DOUBLE_EQ(camera->zoomLevel(), 4.0) << "clamped to the range";
  ASSERT_TRUE(testsupport::pumpUntil([&] { return camera->pullFrame(); }));
  EXPECT_EQ(camera->previewWidth(), 640);
  EXPECT_EQ(camera->previewHeight(), 480);
  EXPECT_EQ(platform::blockOn(camera->stopVideoRecording(), 30s), path);
  EXPECT_FALSE(camera->isRecordingVideo());

  const auto probe = gstProbeMedia(path);
  ASSERT_TRUE(probe);
  EXPECT_EQ(kinds(*probe), (std::vector<std::string>{"video", "audio"}));
  const auto& video = probe->at("streams")[0];
  EXPECT_EQ(video["width"], 640);
  EXPECT_EQ(video["height"], 480);
  EXPECT_EQ(video.value("codec_name", ""), "h264");
  EXPECT_GE(std::stod(probe->at("format").value("duration", "0")), 1.2);
  // The camera goes on after the recording, and can record again.
  // Stopped at once: the stop waits for the recording's first encoded frame, so the file has a
  // picture however busy the machine is.
  const std::string again = (dir_.path() / "again.mp4").string();
  platform::blockOn(camera->startVideoRecording(again), 20s);
  EXPECT_EQ(platform::blockOn(camera->stopVideoRecording(), 30s), again);
  const auto second = gstProbeMedia(again);
  ASSERT_TRUE(second);
  const auto streams = kinds(*second);
  EXPECT_NE(std::find(streams.begin(), streams.end(), "video"), streams.end());
}

TEST_F(GstCameraControllerTest, WithoutAWorkingMicrophoneTheVideoIsSilent) {
  // A source this GStreamer lacks, and one that fails when it starts (a file source with no file).
  for (const char* microphone : {"nosuchaudiosrc", "filesrc"}) {
    SCOPED_TRACE(microphone);
    auto camera = open(microphone);
    const std::string path = (dir_.path() / (std::string(microphone) + ".mp4")).string();
    platform::blockOn(camera->startVideoRecording(path), 20s);
    EXPECT_FALSE(camera->recordingHasAudio());
    ASSERT_TRUE(passFrames(*camera, 15));
    platform::blockOn(camera->stopVideoRecording(), 30s);
    const auto probe = gstProbeMedia(path);
    ASSERT_TRUE(probe);
    EXPECT_EQ(kinds(*probe), (std::vector<std::string>{"video"}));
  }
}

TEST_F(GstCameraControllerTest, ARecordingCutOffByDisposalLeavesNoFile) {
  auto camera = open("audiotestsrc");
  const std::string path = (dir_.path() / "cut.mp4").string();
  platform::blockOn(camera->startVideoRecording(path), 20s);
  ASSERT_TRUE(passFrames(*camera, 10));
  ASSERT_TRUE(testsupport::pumpUntil([&] { return fs::exists(path); }));
  camera->dispose();
  EXPECT_FALSE(fs::exists(path));
  EXPECT_FALSE(camera->isRecordingVideo());
  EXPECT_FALSE(camera->initialized());
  EXPECT_THROW(platform::blockOn(camera->stopVideoRecording(), 5s), std::logic_error);
  EXPECT_THROW(platform::blockOn(camera->setZoomLevel(2), 5s), std::runtime_error);
}

// A failed start lets its pipeline go, so the camera can be started again: a device that cannot be
// opened fails at once, and a source no frame ever comes from (an app source nothing pushes into)
// keeps the pipeline short of playing until the start's limit.
TEST_F(GstCameraControllerTest, AStartThatFailsOrNeverPlaysCanBeTriedAgain) {
  struct Case {
    const char* name;
    CameraDescription camera;
    bool stalls;
  };
  const std::vector<Case> cases = {
      {"missing device", {.name = "gone", .sourceElement = "v4l2src", .device = "/nonexistent/video0"}, false},
      {"no frames", {.name = "stalled", .sourceElement = "appsrc"}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    platform::ScopedFakeClock clock;  // the start's limit runs on it
    CameraController camera(c.camera);
    for (int attempt = 1; attempt <= 2; ++attempt) {
      SCOPED_TRACE(attempt);
      auto start = camera.initialize();
      if (c.stalls) {
        // Whatever the pipeline had to say has been said: it still is not playing.
        ASSERT_TRUE(testsupport::pumpUntilIdle());
        clock.advance(14999ms);
        EXPECT_FALSE(start.isDone()) << "given up before the limit";
        clock.advance(1ms);
      }
      try {
        platform::blockOn(std::move(start), 20s);
        ADD_FAILURE() << "the start succeeded";
      } catch (const platform::TimeoutError& e) {
        EXPECT_TRUE(c.stalls) << e.what();
        EXPECT_STREQ(e.what(), "Camera start timed out after 15000 ms");
      } catch (const std::logic_error& e) {
        ADD_FAILURE() << "not started again: " << e.what();
      } catch (const std::runtime_error& e) {
        EXPECT_FALSE(c.stalls) << e.what();
      }
      EXPECT_FALSE(camera.initialized());
      EXPECT_FALSE(camera.pullFrame());
    }
  }
}

}  // namespace
}  // namespace vantrel

