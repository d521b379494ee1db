#pragma once
// What the storage screen shows: the app's on-device footprint in eight buckets.
#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "application/core/app_update/app_update_format.h"

namespace vantrel {

// Display order; also indexes the screen's colour palette.
enum class StorageCategory { localDatabase, mediaCache, imageCache, kittenMapTiles, tempFiles, appUpdates, contactAvatars, other };
inline constexpr std::array<StorageCategory, 8> kStorageCategories = {
    StorageCategory::localDatabase, StorageCategory::mediaCache,  StorageCategory::imageCache,
    StorageCategory::kittenMapTiles, StorageCategory::tempFiles,  StorageCategory::appUpdates,
    StorageCategory::contactAvatars, StorageCategory::other};

struct StorageBucket {
  StorageCategory category = StorageCategory::other;
  std::int64_t bytes = 0;
  bool operator==(const StorageBucket&) const = default;
};

struct StorageBreakdown {
  std::vector<StorageBucket> buckets;  // one per category, in category order
  std::int64_t totalBytes() const;
  std::int64_t bytesOf(StorageCategory c) const;
  bool operator==(const StorageBreakdown&) const = default;
};

// One owned entry of the temporary directory.
struct StorageFileEntry {
  std::string name;
  std::int64_t bytes = 0;
  bool isDirectory = false;
  bool operator==(const StorageFileEntry&) const = default;
};

// Where the measured things live. `current()` gives the real folders; tests point them elsewhere.
struct StorageDirectories {
  std::filesystem::path support;     // application support (vantrel.db, contact_avatars, ...)
  std::filesystem::path temp;        // the temporary directory
  std::filesystem::path documents;   // the documents directory
  std::filesystem::path updates;     // where downloaded update packages wait
  std::filesystem::path mediaFiles;  // the media cache's files
  std::filesystem::path mediaIndex;  // the media cache's JSON index
  std::filesystem::path contactAvatars;  // custom contact photos
  // The image cache of the network image view; empty while this build has none of its own.
  std::filesystem::path imageCacheDir;
  std::filesystem::path imageCacheIndex;
  std::filesystem::path cache;         // the app's cache folder (the media files and sent copies lie in it)
  std::filesystem::path sentMedia;     // the copies of sent files the sender's own bubbles show
  std::filesystem::path privateFiles;  // decrypted media views: every process's private folder
  std::filesystem::path albumMedia;    // the opened members of shared albums
  // Loose files of the app outside those folders (the preferences, the watcher's log).
  std::vector<std::filesystem::path> otherFiles;

  static StorageDirectories current();
  static void setForTesting(const StorageDirectories* dirs);  // nullptr: the real folders again
};

// Sizes are shown with formatByteSize (application/core/app_update/app_update_format.h).

}  // namespace vantrel
