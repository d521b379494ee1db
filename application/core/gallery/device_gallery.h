#pragma once
// The one way into the device's photo library: the recent pictures and videos with the library's
// size, the access state, an item's local file (with the reason of a failure), a change notice
// and the duration label of a video. On the desktop the library is the user's Pictures and Videos
// folders (XDG); an Ubuntu Touch session browses its folders through its own gallery views, so
// here it offers nothing and answers denied. Scans run on a short-lived worker.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/async/task.h"

namespace vantrel {

enum class DeviceAssetType { other, image, video, audio };

struct DeviceGalleryAsset {
  std::string id;  // the file's path: stable while the file stays
  DeviceAssetType type = DeviceAssetType::other;
  std::string path;
  std::string name;
  std::int64_t modifiedMs = 0;
  bool operator==(const DeviceGalleryAsset&) const = default;
};

struct DeviceGalleryRecent {
  std::vector<DeviceGalleryAsset> assets;  // newest first
  int libraryCount = 0;
};

enum class DeviceGalleryPermission { notDetermined, denied, authorized, limited, restricted };
enum class DeviceGalleryFileFailure { none, storageFull, assetUnavailable };

class DeviceGallery {
 public:
  static constexpr int kRecentLimit = 120;
  static constexpr int kLibraryLimit = 2500;
  static constexpr int kFilePathRetryMs = 250;

  // The folders of the library: XDG_PICTURES_DIR and XDG_VIDEOS_DIR that exist (never the home
  // folder itself, which an unset XDG folder falls back to); none in an Ubuntu Touch session.
  static std::vector<std::string> roots();
  static platform::Task<DeviceGalleryRecent> loadRecent(bool forceRefresh = false);
  static DeviceGalleryPermission permissionState();
  // Whether `next` differs from what a view shows: the count, then the ids, order and times.
  static bool recentAssetsChanged(const std::vector<DeviceGalleryAsset>& shown, int shownCount,
                                  const DeviceGalleryRecent& next);
  static bool isVideo(const DeviceGalleryAsset& asset) { return asset.type == DeviceAssetType::video; }
  // The asset's local file, or none after a second try 250 ms later (then assetUnavailable).
  static platform::Task<std::optional<std::string>> filePath(DeviceGalleryAsset asset);
  static DeviceGalleryFileFailure lastFilePathFailure();
  // m:ss with the minutes unbounded: 75 → 1:15, 3600 → 60:00.
  static std::string formatDuration(long long seconds);

  // Change listeners by key, told when the library changed (a picture saved into it).
  static void addChangeListener(const void* key, std::function<void()> listener);
  static void removeChangeListener(const void* key);
  static void notifyGalleryChanged();

  // Tests point the library at folders of their own; none restores the real ones.
  static void setRootsForTesting(std::optional<std::vector<std::string>> roots);
};

}  // namespace vantrel
