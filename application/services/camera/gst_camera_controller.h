#pragma once
// One open camera: a GStreamer pipeline from the camera's source to an app sink that keeps the
// newest frame. The screen pulls frames on its own frame clock; a picture is the newest frame
// written as a JPEG on a worker thread.
#include <cairomm/surface.h>

#include <memory>
#include <string>

#include "application/services/camera/camera_devices.h"
#include "platform/async/task.h"

namespace vantrel {

class CameraController {
 public:
  explicit CameraController(CameraDescription camera);
  ~CameraController();
  CameraController(const CameraController&) = delete;
  CameraController& operator=(const CameraController&) = delete;

  const CameraDescription& description() const { return camera_; }
  // Starts the pipeline; resolves once it plays, fails (runtime_error) when it cannot.
  platform::Task<void> initialize();
  bool initialized() const;
  // Takes the newest frame, if one arrived since the last call.
  bool pullFrame();
  // The newest frame taken (RGB24), or null before the first.
  Cairo::RefPtr<Cairo::ImageSurface> frame() const { return frame_; }
  int framesSeen() const { return frames_; }
  // Writes the newest frame to `path` as a JPEG; resolves with the path.
  platform::Task<std::string> takePicture(std::string path);
  // Stops the pipeline and lets the device go; the controller is unusable afterwards.
  void dispose();

 private:
  struct Pipeline;
  CameraDescription camera_;
  std::unique_ptr<Pipeline> pipeline_;
  Cairo::RefPtr<Cairo::ImageSurface> frame_;
  int frames_ = 0;
};

}  // namespace vantrel
