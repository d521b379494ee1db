#include "application/widgets/emoji/emoji_lottie.h"
#include "application/widgets/emoji/lottie_calls.h"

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
  // The key keeps rlottie's own cache off: each player owns its composition. Image assets (the
  // packs' animations play their stills) resolve against the file's folder.
  const std::string folder = path.substr(0, path.rfind('/') + 1);
  if (!rlottie::available()) return;  // logged once when it was looked for
  anim_ = rlottie::lottie_animation_from_data(json.c_str(), "", folder.c_str());
  if (anim_) {
    frames_ = rlottie::lottie_animation_get_totalframe(anim_);
    std::size_t w = 0, h = 0;
    rlottie::lottie_animation_get_size(anim_, &w, &h);
    nativeSide_ = static_cast<int>(std::max(w, h));
  }
}

namespace {

cairo_surface_t* renderFrame(Lottie_Animation_S* anim, std::size_t frame, int px) {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, px, px);
  cairo_surface_flush(s);
  // rlottie writes premultiplied BGRA rows, which is cairo's ARGB32 on little-endian hosts.
  rlottie::lottie_animation_render(anim, frame, reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(s)),
                          static_cast<std::size_t>(px), static_cast<std::size_t>(px),
                          static_cast<std::size_t>(cairo_image_surface_get_stride(s)));
  cairo_surface_mark_dirty(s);
  return s;
}

}  // namespace

EmojiLottie::~EmojiLottie() {
  if (cached_) cairo_surface_destroy(cached_);
  if (anim_) rlottie::lottie_animation_destroy(anim_);
}

void EmojiLottie::paint(cairo_t* cr, double x, double y, double side, double progress, int scale) {
  if (!anim_ || frames_ == 0 || side <= 0) return;
  const int px = std::max(1, static_cast<int>(std::lround(side * std::max(1, scale))));
  const auto frame = static_cast<std::size_t>(std::clamp(progress, 0.0, 1.0) * static_cast<double>(frames_ - 1) + 0.5);
  if (!cached_ || cachedFrame_ != frame || cachedSide_ != px) {
    if (cached_) cairo_surface_destroy(cached_);
    // rlottie samples image layers (the packs' stills) without filtering, which a small emoji
    // shows as noise: the frame is drawn at up to four times the size, at most the composition's
    // own, and brought down by cairo's filter. Only the small frame is kept.
    const int big = std::max(px, std::min(4 * px, nativeSide_));
    cached_ = renderFrame(anim_, frame, big);
    if (big != px) {
      cairo_surface_t* small = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, px, px);
      cairo_t* down = cairo_create(small);
      cairo_scale(down, static_cast<double>(px) / big, static_cast<double>(px) / big);
      cairo_set_source_surface(down, cached_, 0, 0);
      cairo_pattern_set_filter(cairo_get_source(down), CAIRO_FILTER_GOOD);
      cairo_paint(down);
      cairo_destroy(down);
      cairo_surface_destroy(cached_);
      cached_ = small;
    }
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
