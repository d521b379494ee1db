/*
 * Rewrites a captured photo as an upright JPEG in the capture folder and hands videos back
 * untouched. The photo is decoded, turned by its EXIF tag, then turned to the held orientation if
 * one is given, and encoded. normalizeCapturedPhoto runs these blocking steps on a worker.
 */
#include "application/services/camera/capture_normalize.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <stdexcept>

#include "application/core/upload/upload_image_prepare.h"
#include "application/core/upload/upload_private_files.h"
#include "application/services/camera/capture_files.h"
#include "platform/async/worker_pool.h"
#include "platform/image/picture_decode.h"

namespace vantrel {

std::string normalizeCapturedPhotoNow(const std::string& path, std::optional<DeviceOrientation> captureOrientation) {
  std::error_code ec;
  if (!std::filesystem::exists(path, ec)) return path;
  GdkPixbuf* decoded = platform::image::decodeFile(path.c_str(), -1, -1, nullptr);
  if (!decoded) return path;
  const char* tag = gdk_pixbuf_get_option(decoded, "orientation");
  // A missing tag and "1" both mean the pixels are already upright.
  const bool needsBaking = tag && std::strcmp(tag, "1") != 0;
  // With a held orientation the file is written anew even if no turn turns out to be needed.
  if (!needsBaking && !captureOrientation) {
    g_object_unref(decoded);
    return path;
  }
  GdkPixbuf* upright = gdk_pixbuf_apply_embedded_orientation(decoded);
  g_object_unref(decoded);
  if (!upright) throw std::runtime_error("could not turn the photo");
  // This comes after the EXIF turn because the correction goes by the picture's shape: 4000x3000
  // with tag 6 is 3000x4000 by now, and portraitUp needs nothing more.
  if (captureOrientation) {
    GdkPixbuf* turned = applyCaptureOrientationCorrection(upright, *captureOrientation);
    g_object_unref(upright);
    upright = turned;
    if (!upright) throw std::runtime_error("could not turn the photo");
  }
  const std::string jpeg = encodeJpegBytes(upright, 92);
  g_object_unref(upright);
  if (jpeg.empty()) throw std::runtime_error("could not encode the photo");
  const auto out = cameraCaptureDir() / cameraCaptureFileName("oriented_", "jpg");
  UploadPrivateFiles::writeExclusive(out, jpeg);
  return out.string();
}

platform::Task<std::string> normalizeCapturedPhoto(std::string path, std::optional<DeviceOrientation> captureOrientation) {
  // The lambda copies its inputs, so the worker does not depend on the coroutine's parameters.
  auto work = [path, captureOrientation] { return normalizeCapturedPhotoNow(path, captureOrientation); };
  auto done = platform::runInWorker(std::move(work));
  co_return co_await std::move(done);
}

platform::Task<std::string> normalizeCapturedVideo(std::string path) { co_return path; }

}  // namespace vantrel
