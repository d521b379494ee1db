/*
 * Serves catalog pictures from a file store of their own and downloads the missing ones. A fetch
 * resolves the URL, joins or starts the flight for it, and inside the flight the store is asked
 * before the network. The store and the flights live in one static state without a lock. The store
 * is reopened when the media cache's folders have moved, so callers go through manager() each
 * time.
 */
#include "application/services/media/cache/wallpaper_thumb_cache.h"

#include <glib.h>

#include <map>

#include "application/core/transport/api_client.h"
#include "application/core/transport/media_download.h"
#include "application/services/media/cache/file_cache_store.h"
#include "application/services/media/cache/media_cache.h"
#include "platform/async/single_flight.h"
#include "platform/http/client.h"

namespace vantrel::WallpaperThumbCache {

namespace fs = std::filesystem;

namespace {

constexpr std::chrono::seconds kStale{7776000};  // 90 days
constexpr std::size_t kMaxFiles = 400;

struct ThumbState {
  std::shared_ptr<FileCacheStore> store;
  fs::path index, files;
  // A map node keeps its address while other URLs are added or erased, so a running flight is not
  // moved.
  std::map<std::string, platform::SingleFlight<std::optional<fs::path>>> flights;
};

ThumbState& state() {
  static ThumbState s;
  return s;
}

// Another host's picture goes out on a client that carries nothing of the user's.
platform::http::Client& plainClient() {
  static platform::http::Client c;
  return c;
}

platform::Task<std::optional<fs::path>> download(std::shared_ptr<ApiClient> api, std::string abs) {
  auto store = manager();
  if (!store) co_return std::nullopt;
  // Asked inside the flight, so a request that comes after a finished download finds its file
  // here.
  if (auto hit = store->lookup(abs)) co_return *hit;
  const fs::path temp = store->newTempPath();
  std::error_code ec;
  try {
    // Without a client, or when the URL needs no bearer token, the request takes the plain client.
    auto& http = api && MediaCache::needsBearerAuth(api, abs) ? api->http() : plainClient();
    auto call = downloadMediaToFile(http, abs, temp);
    (void)co_await std::move(call);
    co_return store->putFile(abs, temp, "file", kStale);
  } catch (const std::exception& e) {
    fs::remove(temp, ec);
    g_debug("WallpaperThumbCache: %s", e.what());
  }
  co_return std::nullopt;
}

}  // namespace

std::shared_ptr<FileCacheStore> manager() {
  auto& s = state();
  // Beside the media cache, so its roots (and a test's) hold these too.
  const fs::path index = MediaCache::indexFile().parent_path() / (std::string(kCacheKey) + ".json");
  const fs::path files = MediaCache::filesDir().parent_path() / kCacheKey;
  // After a failed open the store is null, so this test fails and the next call tries again.
  if (s.store && s.index == index && s.files == files) return s.store;
  if (s.store) s.store->close();
  s.store.reset();
  s.index = index;
  s.files = files;
  try {
    s.store = FileCacheStore::open({index, files, kStale, kMaxFiles});
  } catch (const CacheStoreError&) {
    // The store gets a second try without its index. If that fails too, the result is null:
    // download then yields none and clear does nothing.
    std::error_code ec;
    fs::remove(index, ec);
    try {
      s.store = FileCacheStore::open({index, files, kStale, kMaxFiles});
    } catch (const std::exception& e) {
      g_warning("WallpaperThumbCache: %s", e.what());
    }
  }
  return s.store;
}

platform::Task<std::optional<fs::path>> fetch(std::shared_ptr<ApiClient> api, std::string url) {
  const std::string abs = MediaCache::resolveUrl(api, url);
  if (!MediaCache::isFetchableHttpUrl(abs)) co_return std::nullopt;
  // The key is the resolved URL, so a server path and its absolute form share one flight.
  auto& flight = state().flights[abs];
  auto run = flight.run([api, abs] { return download(api, abs); });
  auto out = co_await std::move(run);
  // Looked up anew because another waiter may have erased the entry during the wait. An entry
  // whose flight is running again stays.
  if (auto it = state().flights.find(abs); it != state().flights.end() && !it->second.inFlight())
    state().flights.erase(it);
  co_return out;
}

void clear() {
  if (auto store = manager()) store->clear();
}

}  // namespace vantrel::WallpaperThumbCache
