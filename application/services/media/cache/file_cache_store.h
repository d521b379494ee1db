#pragma once
// The file store under the media cache: files in one private folder (0700), an index of JSON
// list entries {key, file, length, validTill, touched} in its own file. Files arrive under a
// temporary name and are renamed into place before the index names them, so a crash leaves at
// worst an unnamed file, which the next load deletes; index entries whose file is missing or of
// another length are dropped at load. Main thread; the index is turned into text and written on
// a worker, one write at a time: changes made meanwhile land together in the next one, which
// always carries the latest state.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/async/completer.h"
#include "platform/async/task.h"

namespace vantrel {

// The index cannot be read: the caller recovers by starting over.
class CacheStoreError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Downloads are written under this prefix and renamed into place when complete. One younger than
// the grace period may be another process's download in flight: a start leaves it alone.
inline constexpr std::string_view kTempDownloadPrefix = "vnx_dl_";
inline constexpr std::chrono::hours kTempDownloadGrace{1};
bool isTempDownloadName(std::string_view name);

struct FileCacheConfig {
  std::filesystem::path indexFile;
  std::filesystem::path filesDir;
  std::chrono::seconds stalePeriod{31536000};
  std::size_t maxObjects = 5000;
};

class FileCacheStore : public std::enable_shared_from_this<FileCacheStore> {
 public:
  // Creates the folder (0700) and loads the index; CacheStoreError when the index is not a
  // JSON list.
  static std::shared_ptr<FileCacheStore> open(FileCacheConfig config);

  // The stored file of `key`, whatever its validity; none when absent or gone from disk.
  std::optional<std::filesystem::path> lookup(const std::string& key);
  // A fresh temporary path inside the store's folder (same file system, so the move is a rename).
  std::filesystem::path newTempPath() const;
  // Moves `tempFile` in as the file of `key` and records it; the index is written afterwards.
  std::filesystem::path putFile(const std::string& key, const std::filesystem::path& tempFile,
                                const std::string& extension, std::chrono::seconds validity);
  void remove(const std::string& key);
  // Removes every file and entry.
  void clear();
  // The pending index write, if any, is on disk when this completes.
  platform::Task<void> flush();
  // No index write of this store reaches the disk after this returns, not even one already on
  // a worker, so the caller may delete the index and the folder.
  void close();

  std::size_t size() const { return entries_.size(); }
  const FileCacheConfig& config() const { return config_; }

  // Tests: the file move happens, the index write is skipped (a crash between the two).
  static void setSkipIndexWritesForTesting(bool skip);

 private:
  // Never changed once made (a change makes a new one), so a write on the worker may hold it.
  struct Entry {
    std::string key;
    std::string file;
    std::int64_t length = 0;
    std::int64_t validTill = 0;
    std::int64_t touched = 0;
  };
  using EntryPtr = std::shared_ptr<const Entry>;
  explicit FileCacheStore(FileCacheConfig config) : config_(std::move(config)) {}
  void load();
  void evictOverflow();
  void scheduleWrite();
  platform::Task<void> writeLoop();
  static std::string indexText(const std::vector<EntryPtr>& lines);

  FileCacheConfig config_;
  std::map<std::string, EntryPtr> entries_;
  bool dirty_ = false;
  bool writing_ = false;
  std::vector<platform::Completer<void>> flushWaiters_;
  // Shared with the worker's write job: it writes only while holding the lock and not closed.
  struct WriteGate {
    std::mutex mutex;
    bool closed = false;
  };
  std::shared_ptr<WriteGate> gate_ = std::make_shared<WriteGate>();
};

}  // namespace vantrel
