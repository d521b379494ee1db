/*
 * Decides what a motionless emoji shows. One half turns Lottie JSON into a timing and the timing
 * into a rest position; the other reads a prerendered still, tests its pixels and remembers the
 * verdict by asset path. A still request looks in the cache first, then reads and decodes the file
 * in a worker, and writes the cache after the worker has returned. The cache has no lock, so the
 * worker's lambda must not touch it.
 */
#include "application/core/chat/emoji/emoji_stills.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <map>
#include <sstream>

#include <nlohmann/json.hpp>

#include "application/core/chat/emoji/emoji_catalog.h"
#include "application/core/common/text_trim.h"
#include "platform/async/worker_pool.h"
#include "platform/image/picture_decode.h"
#include "platform/json/bounded_json.h"

namespace vantrel {
namespace {

constexpr std::size_t kMinStillBytes = 2000;
constexpr int kMinSide = 32, kMinVisible = 8000, kMinBox = 96, kEdge = 24, kMinHeightAtTop = 180;
constexpr int kAlphaVisibleAbove = 12;

// Three states per path: no entry means not tested yet, an entry holding nullopt means rejected,
// and an entry with a string holds the accepted bytes.
std::map<std::string, std::optional<std::string>>& stillCache() {
  static std::map<std::string, std::optional<std::string>> cache;
  return cache;
}

}  // namespace

std::optional<LottieTiming> readLottieTiming(std::string_view json) {
  // A failed parse becomes JSON null, so broken text and a non-object root leave by the same exit.
  const auto j = platform::json::tryParse(json).value_or(nullptr);
  if (!j.is_object()) return std::nullopt;
  LottieTiming t;
  // A key of the wrong type counts as absent, so "fr": "60" as a string still gives 30.
  const auto num = [&](const char* key, double fallback) {
    const auto it = j.find(key);
    return it != j.end() && it->is_number() ? it->get<double>() : fallback;
  };
  t.startFrame = num("ip", 0);
  t.endFrame = num("op", 0);
  t.frameRate = num("fr", 30);
  if (const auto m = j.find("markers"); m != j.end() && m->is_array()) {
    for (const auto& marker : *m) {
      if (!marker.is_object()) continue;
      LottieMarker lm;
      if (const auto cm = marker.find("cm"); cm != marker.end() && cm->is_string()) lm.name = cm->get<std::string>();
      if (const auto tm = marker.find("tm"); tm != marker.end() && tm->is_number()) lm.startFrame = tm->get<double>();
      t.markers.push_back(std::move(lm));
    }
  }
  return t;
}

double emojiLottieRestProgress(const LottieTiming& timing) {
  const double length = timing.lengthInFrames();
  // Guards the division below; a composition without "op" and with "ip" at 0 ends here too.
  if (length <= 0) return 1.0;
  // With frames 10 to 70 and a "Rest" marker at 40 the result is (40 - 10) / 60 = 0.5. The clamp
  // catches markers outside the range.
  for (const auto& m : timing.markers)
    if (asciiLowered(trimmedText(m.name)) == "rest") return std::clamp((m.startFrame - timing.startFrame) / length, 0.0, 1.0);
  return 1.0;
}

bool emojiStillPixelsLookValid(int width, int height, int rowstride, int channels, const std::uint8_t* pixels) {
  if (width < kMinSide || height < kMinSide || !pixels || (channels != 3 && channels != 4)) return false;
  // The box starts inside out, so the first visible pixel sets all four sides.
  int visible = 0, left = width, top = height, right = -1, bottom = -1;
  for (int y = 0; y < height; ++y) {
    // Rows are stepped by rowstride because they may carry padding; the cast widens the product
    // beyond int.
    const std::uint8_t* row = pixels + static_cast<std::ptrdiff_t>(y) * rowstride;
    for (int x = 0; x < width; ++x) {
      const int alpha = channels == 4 ? row[x * 4 + 3] : 255;
      if (alpha <= kAlphaVisibleAbove) continue;
      ++visible;
      left = std::min(left, x);
      right = std::max(right, x);
      top = std::min(top, y);
      bottom = std::max(bottom, y);
    }
  }
  if (visible < kMinVisible) return false;
  const int boxW = right - left + 1, boxH = bottom - top + 1;
  if (boxW < kMinBox || boxH < kMinBox) return false;
  // An opaque 100 x 100 picture has 10,000 visible pixels and a large enough box, but it starts at
  // row 0 and is under 180 high, so it fails. The same picture at 200 x 200 passes.
  const bool nearEdge = left < kEdge || top < kEdge || right > width - kEdge || bottom > height - kEdge;
  if (nearEdge && top < kEdge && boxH < kMinHeightAtTop) return false;
  return true;
}

bool emojiStillBytesLookValid(const std::string& bytes) {
  if (bytes.size() < kMinStillBytes) return false;
  bool ok = false;
  if (GdkPixbuf* pb = platform::image::decodeBytes(bytes.data(), bytes.size())) {
    const int channels = gdk_pixbuf_get_n_channels(pb);
    // The pixel test reads a fourth channel as alpha, so the channel count and the alpha flag must
    // agree first. The pixels belong to the pixbuf, which is why it is released only after the
    // test.
    ok = (channels == 4) == static_cast<bool>(gdk_pixbuf_get_has_alpha(pb)) &&
         emojiStillPixelsLookValid(gdk_pixbuf_get_width(pb), gdk_pixbuf_get_height(pb), gdk_pixbuf_get_rowstride(pb),
                                   channels, gdk_pixbuf_read_pixels(pb));
    g_object_unref(pb);
  }
  return ok;
}

platform::Task<std::optional<std::string>> loadEmojiStill(std::string stillAssetPath) {
  if (const auto* hit = cachedEmojiStill(stillAssetPath)) co_return *hit;
  // The path is resolved before the worker starts, and the lambda owns its copy.
  auto read = [path = EmojiCatalog::resolveAsset(stillAssetPath)]() -> std::optional<std::string> {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::stringstream s;
    s << in.rdbuf();
    std::string bytes = s.str();
    // A rejected file and an unopenable one both yield nullopt, which is cached below, so neither
    // is tried again.
    if (!emojiStillBytesLookValid(bytes)) return std::nullopt;
    return bytes;
  };
  auto result = co_await platform::runInWorker(std::move(read));
  // Two thumbs that started together store the same answer.
  stillCache()[stillAssetPath] = result;
  co_return result;
}

const std::optional<std::string>* cachedEmojiStill(const std::string& stillAssetPath) {
  const auto& cache = stillCache();
  // Uses find, since operator[] would insert an empty entry that reads as a rejection. Map nodes
  // do not move, so the pointer survives later inserts, but not the reset.
  const auto it = cache.find(stillAssetPath);
  return it == cache.end() ? nullptr : &it->second;
}

void resetEmojiStillCacheForTesting() { stillCache().clear(); }

}  // namespace vantrel
