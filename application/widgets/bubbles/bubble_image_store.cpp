/*
 * Caches decoded pictures by source and decode size, and loads the absent ones in the background.
 * A lookup returns a ready surface or starts a coroutine that gets bytes or a file path, decodes
 * in a worker and hands the surface to finish, which stores it and signals the change. The entry
 * map and the age list, oldest first, describe the same keys and must change together, with the
 * byte total following the stored surfaces.
 */
#include "application/widgets/bubbles/bubble_image_store.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gdk/gdk.h>

#include <chrono>
#include <filesystem>

#include "application/core/transport/api_client.h"
#include "application/core/transport/server_config.h"
#include "application/widgets/kit/png_surface.h"
#include "application/widgets/media/e2e_decrypted_media.h"
#include "platform/async/worker_pool.h"
#include "platform/http/client.h"
#include "platform/http/public_fetch.h"
#include "platform/json/bounded_json.h"

namespace vantrel {
namespace {

// 32 MiB, a limit on the downloaded body; the memory held by decoded surfaces is bounded
// separately by maxBytes_.
constexpr std::size_t kMaxPictureBytes = 32u << 20;

// Pictures on outside hosts (preview cards) come through a session of their own: never the
// server's client or its bearer, and never a loopback or private address a message named.
std::shared_ptr<platform::http::PublicWebClient> outsidePictureClient() {
  // Built on first use and then shared by every store in the process.
  static std::shared_ptr<platform::http::PublicWebClient> client = [] {
    platform::http::PublicFetchOptions o;
    o.maxBodyBytes = kMaxPictureBytes;
    return std::make_shared<platform::http::PublicWebClient>(o);
  }();
  return client;
}

// Map tiles: a client of its own with no interceptors, so no bearer or app header reaches the
// tile service.
platform::http::Client& mapTileClient() {
  static platform::http::Client client([] {
    platform::http::ClientOptions o;
    o.connectTimeout = std::chrono::seconds(15);
    o.totalTimeout = std::chrono::seconds(30);
    o.maxBodyBytes = kMaxPictureBytes;
    return o;
  }());
  return client;
}

std::size_t bubbleStoreSurfaceBytes(cairo_surface_t* s) {
  // Memory is counted by stride, which includes row padding. A 100 x 50 surface at 4 bytes a pixel
  // counts 20000 bytes; a null surface counts 0, so failed loads need no special case.
  return s ? static_cast<std::size_t>(cairo_image_surface_get_stride(s)) * static_cast<std::size_t>(cairo_image_surface_get_height(s))
           : 0;
}

// Owns a surface across the worker boundary.
struct Decoded {
  std::shared_ptr<cairo_surface_t> surface;
};

}  // namespace

BubbleImageStore::BubbleImageStore(ApiSource api, std::size_t maxEntries, std::size_t maxBytes)
    : api_(std::move(api)), maxEntries_(maxEntries), maxBytes_(maxBytes) {}

BubbleImageStore::~BubbleImageStore() {
  for (auto& [k, e] : entries_)
    if (e.surface) cairo_surface_destroy(e.surface);
}

std::string BubbleImageStore::keyOf(const BubbleImageRequest& r) {
  // The same source at two sizes makes two entries, such as "a.png|320x240" and "a.png|64x64".
  // Headers and the other request fields are not in the key, so requests differing only there
  // share one picture.
  return r.source + "|" + std::to_string(r.decodeWidth) + "x" + std::to_string(r.decodeHeight);
}

bool BubbleImageStore::failed(const BubbleImageRequest& request) const {
  auto it = entries_.find(keyOf(request));
  // False while a load is still running and for a picture never asked for, so a null from lookup
  // together with false here means "not yet".
  return it != entries_.end() && it->second.failed;
}

cairo_surface_t* BubbleImageStore::lookup(const BubbleImageRequest& request) {
  if (request.source.empty()) return nullptr;
  const std::string key = keyOf(request);
  auto it = entries_.find(key);
  if (it != entries_.end()) {
    // Moving the list node keeps the iterator stored in the entry valid. The surface may be null,
    // for a running or failed load; a failed one is not tried again until its entry is dropped.
    ages_.splice(ages_.end(), ages_, it->second.age);
    return it->second.surface;
  }
  ages_.push_back(key);
  Entry e;
  e.loading = true;
  e.age = std::prev(ages_.end());
  // The entry is in place before the load is spawned, so finish finds it however soon the load
  // ends.
  entries_.emplace(key, e);
  ++loading_;
  scope_.spawn(load(request, key));
  evict();
  return nullptr;
}

cairo_surface_t* BubbleImageStore::decode(const std::string& bytes, const std::string& path, int width, int height) {
  return decodeImageSurface(bytes, path, width, height);
}

// Takes request and key by value because the coroutine outlives the call that spawned it. The
// sources are tried in a fixed order: encrypted media, map tile, local file, then the network.
// Each leaves either bytes or a path; if both stay empty, the picture counts as failed.
platform::Task<void> BubbleImageStore::load(BubbleImageRequest request, std::string key) {
  std::string bytes, path;
  const int w = request.decodeWidth, h = request.decodeHeight;
  try {
    if (!request.e2eMedia.empty()) {
      const MediaInfo media = MediaInfo::fromJson(platform::json::parseOrThrow(request.e2eMedia));
      const auto kind = request.e2eVideo ? OfflineMediaKind::video : OfflineMediaKind::image;
      auto entry = loadE2eMediaThumbEntry(api_ ? api_() : nullptr, media, kind, e2ePosterWidth(w > 0 ? std::optional<double>(w) : std::nullopt, 1.0));
      const E2eMediaDisplayEntry shown = co_await std::move(entry);
      if (!shown.bytes.empty())
        bytes.assign(shown.bytes.begin(), shown.bytes.end());
      else if (shown.file)
        path = shown.file->string();
    } else if (request.mapTile) {
      platform::http::RequestOptions options;
      for (const auto& [k, v] : request.headers) options.headers[k] = v;
      options.responseType = platform::http::ResponseType::bytes;
      auto fetched = mapTileClient().get(request.source, std::move(options));
      auto response = co_await std::move(fetched);
      bytes = std::move(response.body);
    } else if (!request.source.empty() && request.source.front() == '/' && std::filesystem::exists(request.source)) {
      path = request.source;  // a file this device sent
    } else if (auto api = api_ ? api_() : nullptr) {
      const auto url = api->networkImageUrl(request.source);
      // A picture marked outside goes through the app's client only when its address shares the
      // server's origin; otherwise the separate public client below fetches it, without the auth
      // headers.
      if (url && !(request.outside && !sameOrigin(*url, api->baseUrl()))) {
        platform::http::RequestOptions options;
        for (const auto& [k, v] : request.headers) options.headers[k] = v;
        // Written after the request's own headers, so an auth header wins over one of the same
        // name.
        for (const auto& [k, v] : api->authHeadersFor(*url)) options.headers[k] = v;
        options.responseType = platform::http::ResponseType::bytes;
        options.maxBodyBytes = kMaxPictureBytes;
        auto fetched = api->http().get(*url, std::move(options));
        auto response = co_await std::move(fetched);
        bytes = std::move(response.body);
      } else if (url) {
        platform::http::Headers headers;
        for (const auto& [k, v] : request.headers) headers[k] = v;
        auto client = outsidePictureClient();
        auto fetched = client->get(*url, std::move(headers));
        auto result = co_await std::move(fetched);
        // An error status or a cut-off body leaves the bytes empty, which ends as a failed picture
        // and not as a broken image.
        if (result.status >= 200 && result.status < 300 && !result.truncated) bytes = std::move(result.body);
      }
    }
  } catch (const std::exception& e) {
    // Errors stop here so that finish still runs; otherwise the entry would stay marked as loading
    // and the loading count would never come down.
    g_debug("BubbleImageStore: %s", e.what());
  }
  cairo_surface_t* surface = nullptr;
  if (!bytes.empty() || !path.empty()) {
    // The lambda captures its data by value and not the store, so the worker thread touches no
    // cache state.
    auto work = [bytes = std::move(bytes), path, w, h]() -> Decoded {
      cairo_surface_t* s = decode(bytes, path, w, h);
      return {s ? std::shared_ptr<cairo_surface_t>(s, cairo_surface_destroy) : nullptr};
    };
    auto decoded = platform::runInWorker(std::move(work));
    Decoded d = co_await std::move(decoded);
    // Takes a reference of its own, since the one in `d` ends with this block. That reference
    // passes to finish, which stores or releases it.
    if (d.surface) surface = cairo_surface_reference(d.surface.get());
  }
  finish(key, surface);
}

namespace {
// Bounded: the sizes are small, and a long session sees many pictures.
std::map<std::string, std::pair<int, int>>& pictureSizes() {
  // One map for the whole process, so a size stays known after its picture has been evicted from a
  // store.
  static std::map<std::string, std::pair<int, int>> sizes;
  return sizes;
}
}  // namespace

std::optional<std::pair<int, int>> BubbleImageStore::pictureSize(const std::string& source) {
  const auto& sizes = pictureSizes();
  auto it = sizes.find(source);
  if (it == sizes.end()) return std::nullopt;
  return it->second;
}

void BubbleImageStore::finish(const std::string& key, cairo_surface_t* surface) {
  --loading_;
  if (surface) {
    auto& sizes = pictureSizes();
    // Past the limit the whole map is emptied; sizes return as pictures are decoded again.
    if (sizes.size() > 4096) sizes.clear();
    // Cutting at the last '|' removes only the size suffix, even if the source contains that
    // character. What is recorded is the size as decoded, so the latest decode of a source wins.
    sizes[key.substr(0, key.rfind('|'))] = {cairo_image_surface_get_width(surface), cairo_image_surface_get_height(surface)};
  }
  auto it = entries_.find(key);
  if (it == entries_.end()) {
    if (surface) cairo_surface_destroy(surface);
  } else {
    it->second.loading = false;
    it->second.surface = surface;
    it->second.failed = !surface;
    bytes_ += bubbleStoreSurfaceBytes(surface);
    // The picture that just came is the newest asked for: older ones make room for it, oldest
    // first, loads still running passed by (they hold nothing yet). Only here, never in lookup:
    // a paint may still hold what lookup gave it.
    ages_.splice(ages_.end(), ages_, it->second.age);
    // The std::next test spares the newest picture even when it alone exceeds the limit. With a 10
    // MB limit and three pictures of 4 MB, the oldest goes and 8 MB stay. Failed entries met on
    // the way are dropped too, so a later lookup tries them again.
    for (auto at = ages_.begin(); bytes_ > maxBytes_ && std::next(at) != ages_.end();) {
      auto old = entries_.find(*at);
      if (old != entries_.end() && old->second.loading) {
        ++at;
        continue;
      }
      if (old != entries_.end()) {
        if (old->second.surface) {
          // The size is read from the surface, so it has to be subtracted before the surface is
          // released.
          bytes_ -= bubbleStoreSurfaceBytes(old->second.surface);
          cairo_surface_destroy(old->second.surface);
        }
        entries_.erase(old);
      }
      at = ages_.erase(at);
    }
  }
  // Emitted last, and on failure too, so a listener that calls lookup or failed sees the settled
  // state.
  changed_.emit();
}

void BubbleImageStore::evict() {
  // Limits the number of entries, where finish limits their bytes. While the oldest is still
  // loading the count can stay above the limit until a later lookup comes through here.
  while (entries_.size() > maxEntries_ && !ages_.empty()) {
    auto it = entries_.find(ages_.front());
    if (it != entries_.end() && it->second.loading) break;  // its load still owns the slot
    if (it != entries_.end()) {
      if (it->second.surface) {
        bytes_ -= bubbleStoreSurfaceBytes(it->second.surface);
        cairo_surface_destroy(it->second.surface);
      }
      entries_.erase(it);
    }
    ages_.pop_front();
  }
}

}  // namespace vantrel
