#include "application/widgets/emoji/emoji_drawer_thumb.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gdk/gdk.h>

#include <algorithm>
#include <list>
#include <utility>

#include "application/core/chat/emoji/emoji_catalog.h"
#include "application/core/chat/emoji/emoji_stills.h"
#include "platform/async/worker_pool.h"
#include "platform/image/picture_decode.h"

namespace vantrel {
namespace {

// The still's bytes decoded at `px`: off the main thread, on a worker.
GdkPixbuf* decodeStill(const std::string& bytes, int px) {
  return platform::image::decodeBytes(bytes.data(), bytes.size(), px, px);
}

// Decoded stills by path and size, the most recent last: the drawer shows the same few screens
// of thumbs each time it opens, and a reopened drawer should not decode them again. About 8 MB
// at 88 px.
constexpr std::size_t kDecodedCacheSize = 256;
std::list<std::pair<std::string, cairo_surface_t*>>& decodedCache() {
  static std::list<std::pair<std::string, cairo_surface_t*>> cache;
  return cache;
}

cairo_surface_t* cachedDecoded(const std::string& key) {
  auto& cache = decodedCache();
  for (auto it = cache.begin(); it != cache.end(); ++it) {
    if (it->first != key) continue;
    cache.splice(cache.end(), cache, it);
    return cairo_surface_reference(it->second);
  }
  return nullptr;
}

void rememberDecoded(const std::string& key, cairo_surface_t* surface) {
  auto& cache = decodedCache();
  cache.emplace_back(key, cairo_surface_reference(surface));
  if (cache.size() > kDecodedCacheSize) {
    cairo_surface_destroy(cache.front().second);
    cache.pop_front();
  }
}

}  // namespace

EmojiDrawerThumb::EmojiDrawerThumb(std::string assetPath, int size, std::optional<std::string> stillAssetPath)
    : assetPath_(std::move(assetPath)), size_(size) {
  set_size_request(size, size);
  if (!stillAssetPath) stillAssetPath = EmojiCatalog::stillAssetFromLottieAsset(assetPath_);
  // No still to look for, or a still decoded before: decided at once, without a frame of the
  // fallback.
  if (!stillAssetPath) {
    stillTested_ = true;
    return;
  }
  decodedKey_ = *stillAssetPath + "@" + std::to_string(size_ * 2);
  if ((still_ = cachedDecoded(decodedKey_))) {
    stillTested_ = true;
    return;
  }
  if (const auto* hit = cachedEmojiStill(*stillAssetPath); hit && !*hit) {
    stillTested_ = true;  // tested before and turned down: the fallback
    return;
  }
  tasks_.spawn(loadStill(*stillAssetPath));
}

EmojiDrawerThumb::~EmojiDrawerThumb() {
  if (still_) cairo_surface_destroy(still_);
}

platform::Task<void> EmojiDrawerThumb::loadStill(std::string path) {
  auto load = loadEmojiStill(std::move(path));
  std::optional<std::string> bytes = co_await std::move(load);
  if (bytes) {
    auto decode = [b = std::move(*bytes), px = size_ * 2] { return decodeStill(b, px); };
    GdkPixbuf* pb = co_await platform::runInWorker(std::move(decode));
    if (pb) {
      still_ = gdk_cairo_surface_create_from_pixbuf(pb, 1, nullptr);
      g_object_unref(pb);
      rememberDecoded(decodedKey_, still_);
    }
  }
  stillTested_ = true;
  queue_draw();
}

bool EmojiDrawerThumb::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  const double w = get_allocated_width(), h = get_allocated_height();
  const double side = std::min({w, h, static_cast<double>(size_)});
  const double x = (w - side) / 2, y = (h - side) / 2;
  if (showsStill()) {
    const double px = cairo_image_surface_get_width(still_);
    cr->save();
    cr->translate(x, y);
    cr->scale(side / px, side / px);
    cairo_set_source_surface(cr->cobj(), still_, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr->cobj()), CAIRO_FILTER_GOOD);
    cr->paint();
    cr->restore();
    return true;
  }
  // A composition is far dearer than a still: made only for a still that was turned down. The
  // answer comes within a frame or two, and the cell stays empty until then.
  if (!stillTested_) return true;
  if (!lottie_) lottie_ = std::make_unique<EmojiLottie>(assetPath_);
  lottie_->paint(cr->cobj(), x, y, side, lottie_->restProgress(), get_scale_factor());
  return true;
}

}  // namespace vantrel
