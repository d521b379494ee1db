#pragma once
// The phone's own gallery: every picture and video under the user's Pictures and Videos folders,
// newest first, small JPEG thumbnails of the pictures, and a 3 s poll that tells the views when
// the newest items changed. Walking the folders and decoding run on short-lived workers that get
// a plain copy of what they need and return their result by copy; the caches, the listeners and
// the poll belong to the main loop.
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "application/core/gallery/ut_gallery_item.h"
#include "application/core/shell/layout_mode.h"
#include "platform/async/task.h"

namespace vantrel {

using UtThumbnailBytes = std::vector<std::uint8_t>;

class UbuntuTouchPicturesGallery {
 public:
  static constexpr int kDefaultLimit = 2500;
  static constexpr int kPollCount = 12;
  static constexpr int kFingerprintItems = 9;
  static constexpr int kThumbLongestSide = 200;
  static constexpr int kThumbJpegQuality = 72;
  static constexpr std::size_t kThumbCacheLimit = 200;
  static constexpr std::size_t kThumbFailedLimit = 300;
  static constexpr std::chrono::milliseconds kPollInterval{3000};

  // The folders to scan, in order: $HOME/Pictures, $HOME/Videos, then XDG_PICTURES_DIR and
  // XDG_VIDEOS_DIR (quotes and $HOME forms resolved), each once.
  static std::vector<std::string> galleryRoots(const Environment& env);
  static std::vector<std::string> galleryRoots();

  // Newest first, at most `limit`; empty at once outside a Lomiri shell or without roots.
  static platform::Task<std::vector<UtGalleryItem>> loadAll(int limit = kDefaultLimit);
  static platform::Task<std::vector<UtGalleryItem>> loadRecent(int count) { return loadAll(count); }
  // One scan on a worker; the result's fingerprint becomes the last one seen.
  static platform::Task<std::vector<UtGalleryItem>> loadFromRoots(std::vector<std::string> roots, int limit);
  // The scan itself (what the worker runs); throws "Exists failed" when a root cannot be tested.
  static std::vector<UtGalleryItem> scanRoots(const std::vector<std::string>& roots, int limit);

  // Changes when the newest items change: the count, then the first four as path@ms|.
  static std::string assetsFingerprint(const std::vector<UtGalleryItem>& items);
  static std::optional<std::string> lastFingerprint();

  // JPEG bytes of a picture scaled to 200 px on its longer side (cached), or none: videos, and
  // files that cannot be read or decoded (remembered, not tried again).
  static platform::Task<std::optional<UtThumbnailBytes>> thumbnailBytes(const UtGalleryItem& item);
  // The decode and encode itself (what the worker runs).
  static std::optional<UtThumbnailBytes> makeThumbnailJpeg(const std::string& path, int longestSide);
  static bool hasCachedThumbnail(const std::string& path);
  static bool thumbnailFailed(const std::string& path);

  // Change listeners by key (one per key, in registration order); the poll runs while any is
  // registered. Outside a Lomiri shell nothing registers.
  static void startWatching(const void* key, std::function<void()> listener);
  static void stopWatching(const void* key);
  static void notifyChanged();
  static bool polling();
  // A poll tick's scan has not come back yet.
  static bool pollScanRunning();
  static std::size_t listenerCount();

  static void resetForTesting();
};

}  // namespace vantrel
