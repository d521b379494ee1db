/*
 * Gives the camera one private temporary folder per process, names the files in it and recognises
 * them later by their parent folder.
 */
#include "application/services/camera/capture_files.h"

#include <glib.h>

#include <chrono>
#include <stdexcept>

#include "application/core/common/app_temp_entries.h"
#include "platform/async/clock.h"

namespace vantrel {

std::filesystem::path cameraCaptureDir() {
  // Made on first use. If this throws, the static stays unset and the next call tries again.
  static const std::filesystem::path dir = [] {
    GError* error = nullptr;
    gchar* made = g_dir_make_tmp("vantrel-camera-XXXXXX", &error);
    if (!made) {
      if (error) g_error_free(error);
      throw std::runtime_error("no folder for camera captures");
    }
    std::filesystem::path p(made);
    g_free(made);
    recordAppTempEntry(p);  // this run's own, for the storage page
    return p;
  }();
  return dir;
}

bool isCameraWorkingFile(const std::string& path) {
  if (path.empty()) return false;
  std::error_code ec;
  // Both sides are resolved, so links and ".." do not matter. The parent must be the folder
  // itself; a file in a subfolder does not count.
  const auto parent = std::filesystem::weakly_canonical(std::filesystem::path(path), ec).parent_path();
  if (ec) return false;
  const auto dir = std::filesystem::weakly_canonical(cameraCaptureDir(), ec);
  return !ec && parent == dir;
}

std::string cameraCaptureFileName(const std::string& prefix, const std::string& extension) {
  // Two names with the same prefix within one millisecond are equal.
  const auto ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(platform::clock().wallNow().time_since_epoch()).count();
  return prefix + std::to_string(ms) + "." + extension;
}

}  // namespace vantrel
