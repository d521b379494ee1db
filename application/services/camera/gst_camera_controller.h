#pragma once
// One open camera: a GStreamer pipeline from the camera's source through a digital zoom crop to
// a tee: one branch is an app sink that keeps the newest frame for the preview, the other feeds
// a recording while one runs. The screen pulls frames on its own frame clock; a picture is the
// newest frame written as a JPEG on a worker thread; a video is H.264 and AAC in MP4, encoded by
// a pipeline of its own on GStreamer's threads.
#include <cairomm/surface.h>

#include <memory>
#include <optional>
#include <string>

#include "application/services/camera/camera_devices.h"
#include "application/services/camera/capture_orientation.h"
#include "platform/async/guarded.h"
#include "platform/async/task.h"

namespace vantrel {

class CameraController {
 public:
  explicit CameraController(CameraDescription camera);
  ~CameraController();
  CameraController(const CameraController&) = delete;
  CameraController& operator=(const CameraController&) = delete;

  const CameraDescription& description() const { return camera_; }
  // Starts the pipeline; resolves once it plays, fails (runtime_error) when it cannot or when it
  // does not play within 15 s (TimeoutError). A failed start lets the pipeline go: initialize may
  // be called again.
  platform::Task<void> initialize();
  bool initialized() const;
  // Takes the newest frame, if one arrived since the last call.
  bool pullFrame();
  // The newest frame taken (RGB24), or null before the first.
  Cairo::RefPtr<Cairo::ImageSurface> frame() const { return frame_; }
  int framesSeen() const { return frames_; }
  // The size of the frames (0 × 0 before the first).
  int previewWidth() const { return frame_ ? frame_->get_width() : 0; }
  int previewHeight() const { return frame_ ? frame_->get_height() : 0; }
  // Writes the newest frame to `path` as a JPEG; resolves with the path.
  platform::Task<std::string> takePicture(std::string path);

  // Zoom: the device's own zoom control when it has one, else a crop of the centre (1 to 4).
  double minZoomLevel() const { return minZoom_; }
  double maxZoomLevel() const { return maxZoom_; }
  platform::Task<void> setZoomLevel(double level);
  double zoomLevel() const { return zoom_; }
  bool hasDeviceZoom() const;

  // Focus and exposure: the device's autofocus controls when it has them (a point starts one
  // focus run; the device picks where); without them these do nothing.
  platform::Task<void> setFocusPoint(double x, double y);
  platform::Task<void> setExposurePoint(double x, double y);
  platform::Task<void> setAutoFocusAndExposure();

  // The desktop's cameras deliver upright frames of a landscape screen.
  DeviceOrientation deviceOrientation() const { return DeviceOrientation::landscapeLeft; }
  void lockCaptureOrientation(DeviceOrientation o) { locked_ = o; }
  void unlockCaptureOrientation() { locked_.reset(); }
  std::optional<DeviceOrientation> lockedCaptureOrientation() const { return locked_; }
  // Neither the kernel nor GStreamer offers stabilisation here: asking for it changes nothing.
  void setVideoStabilization(bool) {}

  // Starts writing a video to `path` (with the camera's microphone when it can be opened);
  // resolves once the recording runs.
  platform::Task<void> startVideoRecording(std::string path);
  bool isRecordingVideo() const;
  // Ends the recording and resolves with its finished file.
  platform::Task<std::string> stopVideoRecording();
  // Whether the running (or last) recording has sound.
  bool recordingHasAudio() const { return recordingAudio_; }

  // Stops the pipeline and lets the device go; the controller is unusable afterwards. A
  // recording still running is dropped with its file.
  void dispose();

 private:
  struct Pipeline;
  struct Recorder;
  struct Controls;
  platform::Task<void> startRecorder(std::string path, bool audio);
  void applyDigitalZoom(double level);

  CameraDescription camera_;
  std::unique_ptr<Pipeline> pipeline_;
  std::shared_ptr<Recorder> recorder_;
  std::shared_ptr<Controls> controls_;
  Cairo::RefPtr<Cairo::ImageSurface> frame_;
  int frames_ = 0;
  double minZoom_ = 1.0, maxZoom_ = 1.0, zoom_ = 1.0;
  std::optional<DeviceOrientation> locked_;
  bool recordingAudio_ = false;
  // The controller's waits end with it: nothing resumes into a disposed controller.
  platform::Lifetime life_;
};

}  // namespace vantrel
