#pragma once
// How a gallery view keeps its items current: it loads at once, silently every 3 s (a silent load
// that finds the shown fingerprint changes nothing), and afresh when the gallery reports a change
// (the poll, or the return to the foreground); never while an incoming share holds heavy work
// back. A failed load leaves what was shown (or the loading state) until a later one succeeds.
#include <functional>
#include <optional>
#include <vector>

#include "application/core/gallery/ut_gallery_item.h"
#include "platform/async/guarded.h"
#include "platform/async/task.h"
#include "platform/async/timer.h"

namespace vantrel {

class UtGalleryFeed {
 public:
  static constexpr std::chrono::milliseconds kRefreshInterval{3000};
  using Loader = std::function<platform::Task<std::vector<UtGalleryItem>>()>;
  using Shown = std::function<void(const std::vector<UtGalleryItem>&)>;

  // `initial`: items to show before the first load (the load then still runs).
  UtGalleryFeed(Loader load, Shown shown, std::optional<std::vector<UtGalleryItem>> initial = std::nullopt);
  ~UtGalleryFeed();
  UtGalleryFeed(const UtGalleryFeed&) = delete;
  UtGalleryFeed& operator=(const UtGalleryFeed&) = delete;

  // Registers with the gallery, starts the refresh timer and loads now.
  void start();
  void load(bool silent);
  const std::vector<UtGalleryItem>& items() const { return items_; }
  bool loading() const { return loading_; }
  int loadsApplied() const { return applied_; }

 private:
  platform::Task<void> run(bool silent);

  Loader loader_;
  Shown shown_;
  std::vector<UtGalleryItem> items_;
  bool loading_ = true;
  bool started_ = false;
  int applied_ = 0;
  platform::Timer refresh_;
  platform::TaskScope tasks_;
};

}  // namespace vantrel
