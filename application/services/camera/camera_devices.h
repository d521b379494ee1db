#pragma once
// The cameras the in-app camera can open. On the desktop these are the kernel's video capture
// nodes, opened through GStreamer's `v4l2src`; tests and other platforms install their own list
// through `cameraListerProvider` (a `videotestsrc` camera goes through the same controller).
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/state/providers.h"

namespace vantrel {

enum class CameraLensDirection { front, back, external };

struct CameraDescription {
  std::string name;  // unique per camera
  CameraLensDirection lens = CameraLensDirection::external;
  // The GStreamer source element and, for `v4l2src`, its device node.
  std::string sourceElement = "v4l2src";
  std::string device;
  // `videotestsrc` only: the picture it draws.
  int testPattern = 0;
  // The microphone recorded with its videos (`audiotestsrc` beside a `videotestsrc`).
  std::string audioSourceElement = "autoaudiosrc";
  bool operator==(const CameraDescription&) const = default;
};

// The video capture nodes under /dev that can capture video, in node order, each with the lens
// direction its driver reports as the camera's mounting (front, back or external); a driver that
// reports none (most USB cameras) counts as external.
std::vector<CameraDescription> listVideoCaptureDevices();
// The lens direction of a V4L2 camera-orientation value; none reported (or an unknown value) is
// external.
CameraLensDirection lensDirectionOfV4l2Orientation(std::optional<long> orientation);

using CameraLister = std::function<std::vector<CameraDescription>()>;

class CameraListerSlot : public platform::state::Notifier<CameraLister> {
 public:
  CameraLister build() override { return &listVideoCaptureDevices; }
  void set(CameraLister lister) { setState(std::move(lister)); }
};
extern const platform::state::NotifierProvider<CameraListerSlot> cameraListerProvider;

}  // namespace vantrel
