/*
 * Lists the cameras by walking the video nodes under /dev and asking each driver what its node can
 * do. listVideoCaptureDevices sorts the nodes, drops those that capturesVideo refuses and maps the
 * reported mounting to a lens direction. Each query opens the node for itself and closes it again,
 * so no descriptor is held once the list is returned.
 */
#include "application/services/camera/camera_devices.h"

#include <fcntl.h>
#include <linux/videodev2.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace vantrel {

namespace {

// The node's card name when it captures video (UVC cameras add a metadata node that does not).
bool capturesVideo(const std::string& node, std::string& card) {
  const int fd = ::open(node.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  v4l2_capability cap{};
  const bool ok = ::ioctl(fd, VIDIOC_QUERYCAP, &cap) == 0;
  ::close(fd);
  if (!ok) return false;
  // The capabilities field covers the whole device, while device_caps covers the opened node.
  // Without this choice a camera's metadata node would pass as a capture node.
  const unsigned caps = (cap.capabilities & V4L2_CAP_DEVICE_CAPS) ? cap.device_caps : cap.capabilities;
  if (!(caps & (V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_VIDEO_CAPTURE_MPLANE))) return false;
  // The card name is a fixed-size array, so the length is bounded by its size instead of trusting
  // a terminator.
  card.assign(reinterpret_cast<const char*>(cap.card), strnlen(reinterpret_cast<const char*>(cap.card), sizeof cap.card));
  return true;
}

// The driver's mounting of the camera (phones and laptops with firmware that says so), if any.
std::optional<long> cameraOrientation(const std::string& node) {
  const int fd = ::open(node.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  v4l2_ext_control control{};
  control.id = V4L2_CID_CAMERA_ORIENTATION;
  v4l2_ext_controls controls{};
  controls.which = V4L2_CTRL_WHICH_CUR_VAL;
  controls.count = 1;
  controls.controls = &control;
  const bool ok = ::ioctl(fd, VIDIOC_G_EXT_CTRLS, &controls) == 0;
  ::close(fd);
  if (!ok) return std::nullopt;
  const long value = control.value;
  return value;
}

}  // namespace

// An empty optional equals neither constant, so a camera without a reported mounting falls through
// to external.
CameraLensDirection lensDirectionOfV4l2Orientation(std::optional<long> orientation) {
  if (orientation == V4L2_CAMERA_ORIENTATION_FRONT) return CameraLensDirection::front;
  if (orientation == V4L2_CAMERA_ORIENTATION_BACK) return CameraLensDirection::back;
  return CameraLensDirection::external;
}

std::vector<CameraDescription> listVideoCaptureDevices() {
  std::vector<std::string> nodes;
  std::error_code ec;
  // With the error code, a /dev that cannot be opened gives an empty list instead of an exception.
  for (const auto& e : std::filesystem::directory_iterator("/dev", ec)) {
    const std::string name = e.path().filename().string();
    if (name.rfind("video", 0) == 0 && e.is_character_file(ec)) nodes.push_back(e.path().string());
  }
  // video2 before video10.
  std::sort(nodes.begin(), nodes.end(), [](const std::string& a, const std::string& b) {
    // A shorter path sorts first: "/dev/video2" has 11 characters and "/dev/video10" has 12, which
    // plain text order would swap.
    return a.size() != b.size() ? a.size() < b.size() : a < b;
  });
  std::vector<CameraDescription> out;
  for (const auto& node : nodes) {
    std::string card;
    if (!capturesVideo(node, card)) continue;
    // The node in brackets keeps two cameras of the same model apart, as their card names are
    // equal.
    out.push_back({.name = (card.empty() ? node : card + " (" + node + ")"),
                   .lens = lensDirectionOfV4l2Orientation(cameraOrientation(node)),
                   .sourceElement = "v4l2src",
                   .device = node});
  }
  return out;
}

const platform::state::NotifierProvider<CameraListerSlot> cameraListerProvider({.name = "cameraLister"});

}  // namespace vantrel
