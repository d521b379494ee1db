/*
 * Serves the desktop photo library from the folders that roots() yields, and everything else
 * follows from that list: no folders means denied access and an empty load. A load scans on a
 * worker through the Ubuntu Touch gallery's scanRoots and then turns the newest items into assets.
 * Test folders, the last file failure and the change listeners sit in one process-wide state that
 * is used without a lock, outside the worker's closure.
 */
#include "application/core/gallery/device_gallery.h"

#include <glibmm/miscutils.h>

#include <algorithm>
#include <filesystem>
#include <utility>

#include "application/core/gallery/ubuntu_touch_pictures_gallery.h"
#include "application/core/shell/layout_mode.h"
#include "platform/async/delay.h"
#include "platform/async/worker_pool.h"

namespace vantrel {

namespace fs = std::filesystem;

namespace {

struct GalleryState {
  std::optional<std::vector<std::string>> testRoots;
  DeviceGalleryFileFailure lastFailure = DeviceGalleryFileFailure::none;
  // Kept as a vector and not a map, so listeners are called in the order they registered.
  std::vector<std::pair<const void*, std::function<void()>>> listeners;
};

GalleryState& state() {
  static GalleryState s;
  return s;
}

DeviceGalleryAsset assetOf(const UtGalleryItem& item) {
  return {item.path, item.isVideo ? DeviceAssetType::video : DeviceAssetType::image, item.path, item.name,
          item.modifiedMs};
}

}  // namespace

std::vector<std::string> DeviceGallery::roots() {
  // Test folders win over the session check and are used as given, without the existence and
  // home-folder tests below.
  if (state().testRoots) return *state().testRoots;
  if (isUbuntuTouchSession()) return {};
  std::vector<std::string> out;
  std::error_code ec;
  const fs::path home = Glib::get_home_dir();
  for (auto dir : {Glib::USER_DIRECTORY_PICTURES, Glib::USER_DIRECTORY_VIDEOS}) {
    const std::string p = Glib::get_user_special_dir(dir);
    // With an error code passed in, equivalent() answers false for a missing folder instead of
    // throwing, and is_directory() then rejects it.
    if (p.empty() || fs::equivalent(p, home, ec) || !fs::is_directory(p, ec)) continue;
    if (std::find(out.begin(), out.end(), p) == out.end()) out.push_back(p);
  }
  return out;
}

platform::Task<DeviceGalleryRecent> DeviceGallery::loadRecent(bool forceRefresh) {
  (void)forceRefresh;  // every load scans afresh
  auto dirs = roots();
  DeviceGalleryRecent out;
  if (dirs.empty()) co_return out;
  // The closure owns the folder list and touches nothing of state(), so the worker shares no data
  // with the caller.
  auto scan = [dirs = std::move(dirs)] { return UbuntuTouchPicturesGallery::scanRoots(dirs, kLibraryLimit); };
  const auto items = co_await platform::runInWorker(std::move(scan));
  // Counted after the scan's cap but before the cut to the recent ones: 3000 files give a count of
  // 2500 and 120 assets.
  out.libraryCount = static_cast<int>(items.size());
  for (std::size_t i = 0; i < items.size() && i < static_cast<std::size_t>(kRecentLimit); ++i)
    out.assets.push_back(assetOf(items[i]));
  co_return out;
}

DeviceGalleryPermission DeviceGallery::permissionState() {
  return roots().empty() ? DeviceGalleryPermission::denied : DeviceGalleryPermission::authorized;
}

bool DeviceGallery::recentAssetsChanged(const std::vector<DeviceGalleryAsset>& shown, int shownCount,
                                        const DeviceGalleryRecent& next) {
  // The count notices a change past the loaded assets: deleting the oldest of 500 files leaves the
  // 120 shown as they were but turns 500 into 499.
  if (shownCount != next.libraryCount || shown.size() != next.assets.size()) return true;
  for (std::size_t i = 0; i < shown.size(); ++i)
    if (shown[i].id != next.assets[i].id || shown[i].modifiedMs != next.assets[i].modifiedMs) return true;
  return false;
}

platform::Task<std::optional<std::string>> DeviceGallery::filePath(DeviceGalleryAsset asset) {
  // One reason is shared by all calls, so a later call resets it; read lastFilePathFailure()
  // before starting another lookup.
  state().lastFailure = DeviceGalleryFileFailure::none;
  for (int pass = 0; pass < 2; ++pass) {
    if (pass > 0) co_await platform::delay(std::chrono::milliseconds(kFilePathRetryMs));
    std::error_code ec;
    if (!asset.path.empty() && fs::is_regular_file(asset.path, ec)) co_return asset.path;
  }
  state().lastFailure = DeviceGalleryFileFailure::assetUnavailable;
  co_return std::nullopt;
}

DeviceGalleryFileFailure DeviceGallery::lastFilePathFailure() { return state().lastFailure; }

std::string DeviceGallery::formatDuration(long long seconds) {
  // Division truncates towards zero, so a negative remainder borrows a minute: -5 gives m = 0 and
  // s = -5, which become -1 and 55, printed as -1:55.
  long long m = seconds / 60, s = seconds % 60;
  if (s < 0) {
    s += 60;
    m -= 1;
  }
  return std::to_string(m) + ":" + (s < 10 ? "0" : "") + std::to_string(s);
}

void DeviceGallery::addChangeListener(const void* key, std::function<void()> listener) {
  auto& l = state().listeners;
  for (auto& [k, f] : l)
    if (k == key) {
      // A known key keeps its place in the calling order and just gets the new function.
      f = std::move(listener);
      return;
    }
  l.emplace_back(key, std::move(listener));
}

void DeviceGallery::removeChangeListener(const void* key) {
  std::erase_if(state().listeners, [key](const auto& e) { return e.first == key; });
}

void DeviceGallery::notifyGalleryChanged() {
  // Over a copy: a listener that changes the list does not disturb this call.
  const auto listeners = state().listeners;
  for (const auto& [key, f] : listeners)
    if (f) f();
}

void DeviceGallery::setRootsForTesting(std::optional<std::vector<std::string>> roots) {
  state().testRoots = std::move(roots);
  state().lastFailure = DeviceGalleryFileFailure::none;
}

}  // namespace vantrel
