/*
 * Runs the loader and hands each accepted result to the callback. The timer, the gallery watcher
 * and start() all go through load(), which spawns run() in the feed's task scope; after
 * construction, run() is the only place that replaces the items.
 */
#include "application/core/gallery/ut_gallery_feed.h"

#include <glib.h>

#include "application/core/gallery/ubuntu_touch_pictures_gallery.h"
#include "application/core/home/incoming_share.h"

namespace vantrel {

UtGalleryFeed::UtGalleryFeed(Loader load, Shown shown, std::optional<std::vector<UtGalleryItem>> initial)
    : loader_(std::move(load)), shown_(std::move(shown)) {
  if (initial) {
    items_ = std::move(*initial);
    loading_ = false;
  }
}

UtGalleryFeed::~UtGalleryFeed() {
  if (started_) UbuntuTouchPicturesGallery::stopWatching(this);
}

void UtGalleryFeed::start() {
  if (started_) return;
  started_ = true;
  UbuntuTouchPicturesGallery::startWatching(this, [this] { load(false); });
  refresh_ = platform::Timer::periodic(kRefreshInterval, [this] { load(true); });
  load(false);
}

void UtGalleryFeed::load(bool silent) {
  if (ShareRouteGuard::deferHeavyWork()) return;
  tasks_.spawn(run(silent));
}

platform::Task<void> UtGalleryFeed::run(bool silent) {
  std::vector<UtGalleryItem> items;
  try {
    auto fetch = loader_();
    items = co_await std::move(fetch);
  } catch (const std::exception& e) {
    g_debug("Gallery view load: %s", e.what());
    co_return;
  }
  // While still loading, even a silent result is applied: an empty gallery matches the empty list
  // the feed began with, and without this test a silent load could not end its loading state.
  if (silent && !loading_ &&
      UbuntuTouchPicturesGallery::assetsFingerprint(items) == UbuntuTouchPicturesGallery::assetsFingerprint(items_))
    co_return;
  items_ = std::move(items);
  loading_ = false;
  ++applied_;
  if (shown_) shown_(items_);
}

}  // namespace vantrel
