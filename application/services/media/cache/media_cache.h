#pragma once
// The authenticated media cache: every server-hosted media file of a message is fetched through
// it, into one private cache folder with a JSON index. A URL is turned into a local file from the
// sent-media registry (unsent uploads), from the cache, or by a download through the REST client,
// which adds the bearer token (and refreshes it once on 401) only for the server's own origin.
// A damaged store is repaired once per call and the call retried.
#include <chrono>
#include <exception>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "application/models/chat/media_info.h"
#include "application/services/media/cache/file_cache_store.h"
#include "platform/async/cancellation.h"
#include "platform/async/stream.h"
#include "platform/async/task.h"

namespace vantrel {

class ApiClient;

struct MediaFetchOptions {
  platform::CancellationToken cancel;
  // (received bytes, total bytes or -1 when the server sends no length)
  std::function<void(std::int64_t, std::int64_t)> onProgress;
  bool preferHq = false;
  bool priority = false;
};

// One event of a file stream: download progress, then the file, or the failure.
struct MediaFileResponse {
  enum class Kind { progress, file, error };
  Kind kind = Kind::progress;
  std::int64_t received = 0;
  std::int64_t total = -1;  // -1 when the server sends no length
  std::filesystem::path file;
  std::exception_ptr error;
};

namespace MediaCache {

inline constexpr const char* kCacheKey = "vantrel_media";
inline constexpr std::int64_t kStreamThreshold = 1048576;
inline constexpr std::size_t kMaxParallelDownloads = 10;

// The store, created on first use and again after a recovery or a clear.
std::shared_ptr<FileCacheStore> manager();
// Start-up: repairs the index, drops the former SQLite index and loads the store. Never fails.
void ensureReady();
// Deletes an index file that is empty, blank, not JSON or not a JSON list. Never fails.
void repairCorruptIndex();

// The file of a stored media URL (relative server path, absolute URL or "pending:" placeholder).
// Without `api` the session's REST client is used. Fails with StateError "Pending media has no
// local file" / "Not a downloadable media URL", or the download's failure.
platform::Task<std::filesystem::path> getFile(std::shared_ptr<ApiClient> api, std::string url,
                                              platform::CancellationToken cancel = {});
// The plaintext file of a media record (the HQ original with `preferHq`; encrypted media are
// decrypted into a view file), with progress and cancellation.
platform::Task<std::filesystem::path> getForMedia(std::shared_ptr<ApiClient> api, MediaInfo media,
                                                  MediaFetchOptions options = {});
// The file of a URL as a stream: progress events while it downloads, then the file (or the
// failure: "Pending media is local-only", "Pending media has no local file", "Not a
// downloadable media URL", or the download's), then the stream closes. The work starts on the
// next turn of the main loop, so a listener subscribed right after the call sees every event.
platform::Stream<MediaFileResponse> getFileStream(std::shared_ptr<ApiClient> api, std::string url);
// Whether the media can be shown without the network. Never fails.
bool isCachedForMedia(std::shared_ptr<ApiClient> api, const MediaInfo& media, bool preferHq = false);
// The cached file of a URL, without any network. Never fails.
std::optional<std::filesystem::path> cachedFile(std::shared_ptr<ApiClient> api, const std::string& url);
void evictUrl(std::shared_ptr<ApiClient> api, const std::string& url);
// Empties the cache, removes its index and folder, and starts a new store. Never fails.
void clearAll();

// The URL as the cache keys it: server paths made absolute.
std::string resolveUrl(const std::shared_ptr<ApiClient>& api, const std::string& url);
// An http(s) URL with a host.
bool isFetchableHttpUrl(const std::string& url);
// The extension a large download is stored under: the URL path's ending (1..8 characters, lower
// case), else "bin".
std::string cacheFileExtension(const std::string& url);
// Only failures of the store itself (its index or folder), by type; never one item's data.
bool isCacheStoreFailure(const std::exception& e);

// The bearer rule: a media path ("/api/media/file/", "/api/media/files/", "/api/chat-backgrounds/")
// on the server's own origin (scheme, host and port).
bool isVantrelMediaUrl(const std::string& url);
bool needsBearerAuth(const std::shared_ptr<ApiClient>& api, const std::string& url);

// Where the index and the files live: the app's data folder and its private cache folder.
std::filesystem::path indexFile();
std::filesystem::path filesDir();
// Tests put both elsewhere (empty restores the defaults) and start a new store.
void setRootsForTesting(const std::filesystem::path& supportDir, const std::filesystem::path& cacheDir);
// Downloads running now (prefetch tests wait on it), and those waiting in line for a slot.
std::size_t downloadsInFlight();
std::size_t downloadsWaiting();

}  // namespace MediaCache
}  // namespace vantrel
