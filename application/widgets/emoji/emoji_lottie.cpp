#include "application/widgets/emoji/emoji_lottie.h"

#include <rlottie_capi.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

#include "application/core/chat/emoji/emoji_catalog.h"

namespace vantrel {

EmojiLottie::EmojiLottie(const std::string& assetPath) {
  const std::string path = EmojiCatalog::resolveAsset(assetPath);
  std::ifstream in(path, std::ios::binary);
  if (!in) return;
  std::stringstream s;
  s << in.rdbuf();
  const std::string json = s.str();
  auto timing = readLottieTiming(json);
  if (!timing) return;
  timing_ = *timing;
  // The key keeps rlottie's own cache off: each player owns its composition.
  anim_ = lottie_animation_from_data(json.c_str(), "", "");
  if (anim_) frames_ = lottie_animation_get_totalframe(anim_);
}

EmojiLottie::~EmojiLottie() {
  if (cached_) cairo_surface_destroy(cached_);
  if (anim_) lottie_animation_destroy(anim_);
}

void EmojiLottie::paint(cairo_t* cr, double x, double y, double side, double progress, int scale) {
  if (!anim_ || frames_ == 0 || side <= 0) return;
  const int px = std::max(1, static_cast<int>(std::lround(side * std::max(1, scale))));
  const auto frame = static_cast<std::size_t>(std::clamp(progress, 0.0, 1.0) * static_cast<double>(frames_ - 1) + 0.5);
  if (!cached_ || cachedFrame_ != frame || cachedSide_ != px) {
    if (cached_) cairo_surface_destroy(cached_);
    cached_ = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, px, px);
    cairo_surface_flush(cached_);
    // rlottie writes premultiplied BGRA rows, which is cairo's ARGB32 on little-endian hosts.
    lottie_animation_render(anim_, frame, reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(cached_)),
                            static_cast<std::size_t>(px), static_cast<std::size_t>(px),
                            static_cast<std::size_t>(cairo_image_surface_get_stride(cached_)));
    cairo_surface_mark_dirty(cached_);
    cachedFrame_ = frame;
    cachedSide_ = px;
  }
  cairo_save(cr);
  cairo_translate(cr, x, y);
  cairo_scale(cr, side / px, side / px);
  cairo_set_source_surface(cr, cached_, 0, 0);
  cairo_paint(cr);
  cairo_restore(cr);
}

}  // namespace vantrel
