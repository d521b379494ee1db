#pragma once
// Decoded map tiles for the map views: a small in-memory set in front of the disk tile cache,
// which is in front of the tile servers. Tiles are plain downloads: no credentials of the
// server ever go with them (the client has no interceptor of the server). A tile that failed is asked again
// only after a pause, so a broken server is not hammered by every redraw.
#include <cairo.h>
#include <sigc++/signal.h>

#include <chrono>
#include <cstddef>
#include <list>
#include <memory>
#include <string>
#include <unordered_map>

#include "platform/async/guarded.h"

namespace vantrel {

class KittenMapTileCache;

class MapTileStore {
 public:
  explicit MapTileStore(std::size_t maxTiles = 384);
  ~MapTileStore();
  MapTileStore(const MapTileStore&) = delete;
  MapTileStore& operator=(const MapTileStore&) = delete;

  // The decoded tile, or null while it loads or after it failed.
  cairo_surface_t* lookup(const std::string& url) const;
  // Starts loading a tile not held (nothing while it loads or waits after a failure).
  void request(const std::string& url);
  // Emitted on the main loop when tiles arrived.
  sigc::signal<void()>& signalChanged() { return changed_; }
  std::size_t loading() const { return loading_; }
  // The tiles the disk cache gave and the ones the network gave, since this store was made.
  std::size_t fromDisk() const { return fromDisk_; }
  std::size_t fromNetwork() const { return fromNetwork_; }

 private:
  struct Entry {
    cairo_surface_t* surface = nullptr;
    bool loading = false;
    std::chrono::steady_clock::time_point failedAt{};
    std::list<std::string>::iterator age;
  };
  platform::Task<void> load(std::string url);
  void finish(const std::string& url, cairo_surface_t* surface);
  void evict();

  std::size_t maxTiles_;
  std::shared_ptr<KittenMapTileCache> disk_;
  std::unordered_map<std::string, Entry> entries_;
  std::list<std::string> ages_;
  std::size_t loading_ = 0, fromDisk_ = 0, fromNetwork_ = 0;
  bool changePosted_ = false;
  sigc::signal<void()> changed_;
  platform::TaskScope scope_;
  platform::Lifetime lifetime_;
};

// The store the shared-location maps draw from, made on first use.
std::shared_ptr<MapTileStore> sharedMapTileStore();

}  // namespace vantrel
