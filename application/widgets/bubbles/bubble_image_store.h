#pragma once
// Pictures of chat bubbles: a local file (what this device sent) or a server media path fetched
// with the bearer header, decoded off the main thread at the size the bubble asks, and kept in a
// small in-memory cache. Until the media cache exists, this is the least of it that bubbles need.
#include <cairo.h>
#include <sigc++/signal.h>

#include <functional>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "application/widgets/bubbles/bubble_layout.h"
#include "platform/async/guarded.h"

namespace vantrel {

class ApiClient;

class BubbleImageStore {
 public:
  using ApiSource = std::function<std::shared_ptr<ApiClient>()>;
  // At most `maxEntries` pictures and `maxBytes` of decoded pixels (the newest picture stays
  // whatever its size); the least recently asked for leave first.
  static constexpr std::size_t kDefaultMaxBytes = 48u << 20;
  explicit BubbleImageStore(ApiSource api, std::size_t maxEntries = 160, std::size_t maxBytes = kDefaultMaxBytes);
  ~BubbleImageStore();
  BubbleImageStore(const BubbleImageStore&) = delete;
  BubbleImageStore& operator=(const BubbleImageStore&) = delete;

  // The decoded picture, or null while it loads (the load starts on the first ask) or failed.
  cairo_surface_t* lookup(const BubbleImageRequest& request);
  bool failed(const BubbleImageRequest& request) const;
  // Emitted on the main loop when a picture arrived (or failed).
  sigc::signal<void()>& signalChanged() { return changed_; }
  std::size_t pending() const { return loading_; }
  // The decoded pixels held now, in bytes.
  std::size_t bytes() const { return bytes_; }

  // Decodes encoded bytes (or a file) to at most the requested size; null when they do not
  // decode. Runs on any thread.
  static cairo_surface_t* decode(const std::string& bytesOrEmpty, const std::string& path, int width, int height);
  // The pixel size a picture of `source` decoded to (any store, any asked size: the aspect is
  // the picture's own), once one has.
  static std::optional<std::pair<int, int>> pictureSize(const std::string& source);

 private:
  struct Entry {
    cairo_surface_t* surface = nullptr;
    bool loading = false, failed = false;
    std::list<std::string>::iterator age;
  };
  static std::string keyOf(const BubbleImageRequest& r);
  platform::Task<void> load(BubbleImageRequest request, std::string key);
  void finish(const std::string& key, cairo_surface_t* surface);
  void evict();

  ApiSource api_;
  std::size_t maxEntries_;
  std::size_t maxBytes_;
  std::size_t bytes_ = 0;
  std::map<std::string, Entry> entries_;
  std::list<std::string> ages_;  // oldest first
  std::size_t loading_ = 0;
  sigc::signal<void()> changed_;
  platform::TaskScope scope_;
};

}  // namespace vantrel
