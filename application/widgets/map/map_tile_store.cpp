/*
 * Loads map tiles by URL and keeps the decoded surfaces in memory, bounded by age. A request marks
 * an entry as loading and spawns a task that tries the disk cache first and then the network, with
 * disk access and decoding on worker threads. Success and ordinary failure both end in finish(),
 * which updates the entry and posts one change signal for all the results that arrive before it
 * runs. Views draw with lookup(), which never starts a load, so they have to call request() as
 * well.
 */
#include "application/widgets/map/map_tile_store.h"

#include <glib.h>

#include "application/core/pets/kitten_map_tile_cache.h"
#include "application/core/pets/location_map.h"
#include "application/widgets/bubbles/bubble_image_store.h"
#include "platform/async/clock.h"
#include "platform/async/main_context.h"
#include "platform/async/worker_pool.h"
#include "platform/http/client.h"

namespace vantrel {

namespace {

constexpr auto kRetryAfterFailure = std::chrono::seconds(20);
constexpr std::size_t kMaxTileBytes = 4 * 1024 * 1024;

// A client of the tiles' own: it carries no interceptor of the server's, so no bearer.
platform::http::Client& tileClient() {
  static platform::http::Client client([] {
    platform::http::ClientOptions o;
    o.connectTimeout = std::chrono::seconds(15);
    o.totalTimeout = std::chrono::seconds(30);
    o.maxBodyBytes = kMaxTileBytes;
    return o;
  }());
  return client;
}

// Holds the surface by shared_ptr so that it is released even when the task ends before anyone
// takes the result.
struct DecodedTile {
  std::shared_ptr<cairo_surface_t> surface;
  bool fromDisk = false;
};

platform::Task<platform::http::Response> fetchTile(const std::string& url) {
  platform::http::RequestOptions options;
  options.headers["User-Agent"] = kMapTileUserAgent;
  options.responseType = platform::http::ResponseType::bytes;
  return tileClient().get(url, std::move(options));
}

}  // namespace

MapTileStore::MapTileStore(std::size_t maxTiles) : maxTiles_(maxTiles), disk_(kittenMapTileCache()) {}

MapTileStore::~MapTileStore() {
  for (auto& [k, e] : entries_)
    if (e.surface) cairo_surface_destroy(e.surface);
}

// The pointer is borrowed: the store keeps the reference and may drop it when a later request()
// evicts the tile. Looking a tile up does not make it younger; only request() does.
cairo_surface_t* MapTileStore::lookup(const std::string& url) const {
  auto it = entries_.find(url);
  return it == entries_.end() ? nullptr : it->second.surface;
}

void MapTileStore::request(const std::string& url) {
  auto it = entries_.find(url);
  if (it != entries_.end()) {
    // splice moves the node without invalidating iterators, so the entry's `age` stays valid.
    ages_.splice(ages_.end(), ages_, it->second.age);
    if (it->second.surface || it->second.loading) return;
    if (platform::clock().steadyNow() - it->second.failedAt < kRetryAfterFailure) return;
  } else {
    ages_.push_back(url);
    it = entries_.emplace(url, Entry{.age = std::prev(ages_.end())}).first;
  }
  // Set before the task is spawned, because finish() undoes both the flag and the count, and
  // evict() below spares entries that are loading.
  it->second.loading = true;
  ++loading_;
  scope_.spawn(load(url));
  evict();
}

platform::Task<void> MapTileStore::load(std::string url) {
  cairo_surface_t* result = nullptr;
  try {
    // The worker gets its own shared_ptr, so the disk cache outlives the job even if the store
    // does not.
    auto disk = disk_;
    const auto now = platform::clock().wallNow();
    // The disk read and the decode share one trip to a worker.
    auto fromDiskJob = platform::runInWorker([disk, url, now]() -> DecodedTile {
      auto bytes = disk->get(url, now);
      if (!bytes) return {};
      cairo_surface_t* s = BubbleImageStore::decode(*bytes, "", kStaticMapTileSize, kStaticMapTileSize);
      return {s ? std::shared_ptr<cairo_surface_t>(s, cairo_surface_destroy) : nullptr, true};
    });
    DecodedTile decoded = co_await platform::guarded(lifetime_, std::move(fromDiskJob));
    if (decoded.surface) {
      ++fromDisk_;
    } else {
      // Reached when the disk has no tile and also when its bytes did not decode; a good download
      // is then put under the same URL.
      auto fetched = fetchTile(url);
      auto response = co_await platform::guarded(lifetime_, std::move(fetched));
      if (response.status >= 200 && response.status < 300 && !response.body.empty()) {
        auto storeJob = platform::runInWorker([disk, url, now, body = std::move(response.body)]() -> DecodedTile {
          cairo_surface_t* s = BubbleImageStore::decode(body, "", kStaticMapTileSize, kStaticMapTileSize);
          if (!s) return {};
          disk->put(url, body, now);  // only what decodes is kept
          return {std::shared_ptr<cairo_surface_t>(s, cairo_surface_destroy), false};
        });
        decoded = co_await platform::guarded(lifetime_, std::move(storeJob));
        if (decoded.surface) ++fromNetwork_;
      }
    }
    // `decoded` drops its reference when it goes out of scope, so the entry needs one of its own;
    // finish() takes it over.
    if (decoded.surface) result = cairo_surface_reference(decoded.surface.get());
  } catch (const platform::OwnerGone&) {
    // The store may be gone here, so this path must not reach finish(), which touches its members.
    throw;
  } catch (const std::exception& e) {
    g_debug("MapTileStore: %s", e.what());
  }
  finish(url, result);
}

// Takes ownership of `surface`; null means the load failed and starts the retry pause.
void MapTileStore::finish(const std::string& url, cairo_surface_t* surface) {
  --loading_;
  auto it = entries_.find(url);
  if (it == entries_.end()) {
    if (surface) cairo_surface_destroy(surface);
    return;
  }
  it->second.loading = false;
  if (surface) it->second.surface = surface;
  else it->second.failedAt = platform::clock().steadyNow();
  // Tiles arriving together redraw once.
  if (changePosted_) return;
  changePosted_ = true;
  platform::postToMain([this, life = lifetime_.token()] {
    if (life.expired()) return;
    // Cleared before emitting, so a tile that finishes while the handlers run posts a signal of
    // its own.
    changePosted_ = false;
    changed_.emit();
  });
}

// Drops the least recently requested tiles first but passes over loading ones, whose finish()
// still needs the entry. The set can therefore exceed maxTiles_: with a limit of 384 and 400 tiles
// loading, all 400 stay until a later request() evicts again.
void MapTileStore::evict() {
  auto it = ages_.begin();
  while (entries_.size() > maxTiles_ && it != ages_.end()) {
    auto e = entries_.find(*it);
    if (e != entries_.end() && e->second.loading) {
      ++it;
      continue;
    }
    if (e != entries_.end()) {
      if (e->second.surface) cairo_surface_destroy(e->second.surface);
      entries_.erase(e);
    }
    it = ages_.erase(it);
  }
}

std::shared_ptr<MapTileStore> sharedMapTileStore() {
  static std::weak_ptr<MapTileStore> shared;
  // Kept only while a map holds it, so a test's tiles do not outlive the test.
  auto store = shared.lock();
  if (!store) {
    store = std::make_shared<MapTileStore>();
    shared = store;
  }
  return store;
}

}  // namespace vantrel
