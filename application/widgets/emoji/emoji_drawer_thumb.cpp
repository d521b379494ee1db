#include "application/widgets/emoji/emoji_drawer_thumb.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gdk/gdk.h>

#include <algorithm>

#include "application/core/chat/emoji/emoji_catalog.h"
#include "application/core/chat/emoji/emoji_stills.h"

namespace vantrel {
namespace {

// The still's bytes as a cairo surface of side `px`; null when they do not decode.
cairo_surface_t* decodeStill(const std::string& bytes, int px) {
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
  gdk_pixbuf_loader_set_size(loader, px, px);
  cairo_surface_t* out = nullptr;
  if (gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(bytes.data()), bytes.size(), nullptr) &&
      gdk_pixbuf_loader_close(loader, nullptr)) {
    if (GdkPixbuf* pb = gdk_pixbuf_loader_get_pixbuf(loader)) out = gdk_cairo_surface_create_from_pixbuf(pb, 1, nullptr);
  } else {
    gdk_pixbuf_loader_close(loader, nullptr);
  }
  g_object_unref(loader);
  return out;
}

}  // namespace

EmojiDrawerThumb::EmojiDrawerThumb(std::string assetPath, int size, std::optional<std::string> stillAssetPath)
    : assetPath_(std::move(assetPath)), size_(size) {
  set_size_request(size, size);
  if (!stillAssetPath) stillAssetPath = EmojiCatalog::stillAssetFromLottieAsset(assetPath_);
  // No still to look for, or a cached answer: decided at once, without a frame of the fallback.
  if (!stillAssetPath) {
    stillTested_ = true;
    return;
  }
  if (const auto* hit = cachedEmojiStill(*stillAssetPath)) {
    if (*hit) still_ = decodeStill(**hit, size_ * 2);
    stillTested_ = true;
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
  if (bytes) still_ = decodeStill(*bytes, size_ * 2);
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
  if (!lottie_) lottie_ = std::make_unique<EmojiLottie>(assetPath_);
  lottie_->paint(cr->cobj(), x, y, side, lottie_->restProgress(), get_scale_factor());
  return true;
}

}  // namespace vantrel
