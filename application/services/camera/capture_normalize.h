#pragma once
// Captured files made ready for the preview: a photo becomes an upright JPEG, a video passes.
#include <optional>
#include <string>

#include "application/services/camera/capture_orientation.h"
#include "platform/async/task.h"

namespace vantrel {

// The photo with its EXIF orientation baked into the pixels and, given the orientation held
// during the capture, turned to match it, as "oriented_<ms>.jpg" (quality 92) in the camera's
// capture folder. Unchanged (the same path, nothing written) when the file is missing or cannot
// be decoded, or when it needs no baking and no orientation is given. Runs on a worker; a failure
// to encode or write fails the task.
platform::Task<std::string> normalizeCapturedPhoto(std::string path,
                                                   std::optional<DeviceOrientation> captureOrientation = std::nullopt);
std::string normalizeCapturedPhotoNow(const std::string& path, std::optional<DeviceOrientation> captureOrientation);

// Videos are neither re-encoded, turned nor mirrored: the path comes back.
platform::Task<std::string> normalizeCapturedVideo(std::string path);

}  // namespace vantrel
