#pragma once
// The disk cache every map's tiles go through: one file per tile under "kitten_map_tiles" in
// the application-support folder, named by a digest of its address, and an index of what is
// stored when. A tile counts as fresh for 90 days after it was stored, whatever its server said;
// beyond the size cap the least recently used tiles go first. The index is an append-only log,
// so a process killed mid-write loses at most its last line, never the index; it is compacted
// when it has grown to several times the tiles it describes.
//
// The methods do file work and take a lock: call them from a worker (`runInWorker`).
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

#include "platform/async/task.h"

namespace vantrel {

inline constexpr std::uint64_t kKittenMapTileCacheMaxBytes = 1'572'864'000;  // 1500 MiB
inline constexpr std::chrono::seconds kKittenMapTileFreshFor{7'776'000};   // 90 days

class KittenMapTileCache {
 public:
  using Clock = std::chrono::system_clock;
  KittenMapTileCache(std::filesystem::path dir, std::uint64_t maxBytes, std::chrono::seconds freshFor);

  // The stored bytes of a fresh tile (marked as used now); none when missing, stale or unreadable.
  std::optional<std::string> get(const std::string& url, Clock::time_point now);
  // Stores a tile (replacing an older copy) and evicts the least recently used beyond the cap.
  void put(const std::string& url, const std::string& bytes, Clock::time_point now);
  // Bytes the stored tiles take, by the index (read first when it was not yet).
  std::uint64_t storedBytes();
  std::size_t tileCount();
  // Deletes every tile and the index; the folder stays, empty.
  void clear();
  const std::filesystem::path& directory() const { return dir_; }
  static constexpr const char* kIndexFile = "index.log";

 private:
  struct Entry {
    std::string file;
    std::uint64_t bytes = 0;
    std::int64_t storedMs = 0;
    std::list<std::string>::iterator use;
  };
  void loadLocked();
  void appendLocked(const std::string& line);
  void compactLocked();
  void eraseLocked(const std::string& url, bool removeFile);
  void evictLocked();

  std::filesystem::path dir_;
  std::uint64_t maxBytes_;
  std::chrono::seconds freshFor_;
  std::mutex mu_;
  bool loaded_ = false;
  std::unordered_map<std::string, Entry> entries_;
  std::list<std::string> uses_;  // least recently used first
  std::uint64_t bytes_ = 0;
  std::size_t logLines_ = 0;
};

// The process-wide cache (created on first use in the application-support folder).
std::shared_ptr<KittenMapTileCache> kittenMapTileCache();
// Points the process-wide cache at another folder and cap (tests; a null path restores the default).
void setKittenMapTileCacheForTesting(std::optional<std::filesystem::path> dir, std::uint64_t maxBytes = kKittenMapTileCacheMaxBytes);

// Deletes the cache and leaves it empty and ready.
platform::Task<void> clearKittenMapTileCache();

}  // namespace vantrel
