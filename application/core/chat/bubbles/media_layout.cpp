/*
 * Turns a media item's stated pixel size and the space a chat offers into the sizes, styles and
 * labels its tile is drawn with. The functions hold no state and can be called in any order. A
 * width to height ratio from 0.85 to 1.2 counts as square; the tile layout, the compact play
 * button and the orientation check all test bounds of that band, so a change to one bound touches
 * the others. Missing or non-positive sizes lead to a square tile, a default style or no value.
 */
#include "application/core/chat/bubbles/media_layout.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "application/core/chat/bubbles/bubble_outline_settings.h"
#include "application/core/common/text_trim.h"

namespace vantrel {
namespace {
// The ratio calculations divide by the height, so they run only after this check passes.
bool positiveSize(const MediaInfo& m) { return m.width && m.height && *m.width > 0 && *m.height > 0; }
}  // namespace

double compactThumbnailCap(double screenShortestSide) { return screenShortestSide >= 600 ? 128 : 120; }

ChatMediaThumbnailLayout computeChatMediaThumbnailLayout(bool compact, std::optional<double> compactWidth,
                                                         const MediaInfo* media) {
  double width = 300;
  const double cap = compactWidth.value_or(120);
  if (compact) width = std::min(222.0, cap);
  const bool sized = media && positiveSize(*media);
  const double ratio = sized ? static_cast<double>(*media->width) / static_cast<double>(*media->height) : 1;
  // A wide picture gets 1.4 times the compact width, as its height shrinks with the ratio: with a
  // cap of 120, 1920x1080 becomes 168 wide and 94.5 high.
  if (compact && sized && ratio > 1.2) width = std::min(width * 1.4, cap * 1.4);
  if (!media || !media->width || !media->height || *media->width < 1 || *media->height < 1) return {width, width};
  if (ratio >= 0.85 && ratio <= 1.2) return {width, width};
  // Beyond 16:9 the tile stops getting flatter: 4000x1000 is laid out as 300 x 168.75, not 300 x
  // 75.
  if (ratio > 1.2) return {width, width / std::min(ratio, 16.0 / 9.0)};
  // Likewise no tile is taller than 9:16, so at width 300 the height stays within about 533.
  return {width, width / std::max(ratio, 9.0 / 16.0)};
}

// Only the larger side is set, and a tie goes to the width. A 300 x 168.75 tile at ratio 1 is
// scaled by the minimum of 2 to 600 x 338, which gives width 600. Clamping before the cast keeps
// large products within int.
DecodeSize chatMediaDecodeCacheSize(double height, double devicePixelRatio, double width) {
  const double r = devicePixelRatio >= 2 ? devicePixelRatio : 2;
  const int w = static_cast<int>(std::clamp(std::round(width * r), 1.0, 4096.0));
  const int h = static_cast<int>(std::clamp(std::round(height * r), 1.0, 4096.0));
  if (w >= h) return {.width = w, .height = std::nullopt};
  return {.width = std::nullopt, .height = h};
}

// The longer side decides even for a portrait tile, whose height then becomes the decode width.
int chatNetworkDecodeWidth(double width, double height, double devicePixelRatio, int maxDecodePx) {
  const double r = devicePixelRatio >= 2 ? devicePixelRatio : 2;
  return std::min(static_cast<int>(std::ceil(std::max(width, height) * r)), maxDecodePx);
}

// The pixel ratio has no minimum of 2 here, unlike for the other decode sizes.
int stickerDecodeWidth(double size, double devicePixelRatio) {
  return static_cast<int>(std::clamp(std::round(size * devicePixelRatio), 64.0, 512.0));
}

PlayOverlayStyle chatVideoPlayOverlayStyle(bool compact, const MediaInfo& media) {
  if (!compact) return {36, 12};
  if (positiveSize(media) && static_cast<double>(*media.width) / static_cast<double>(*media.height) > 1.2) return {20, 6};
  return {22, 7};
}

std::optional<std::string> chatListThumbPath(const MediaInfo& media, bool thumbOnly) {
  // A thumbnail path of whitespace alone counts as missing, so the full url can still step in
  // unless thumbOnly forbids it.
  if (media.thumbUrl) {
    std::string t = trimmedText(*media.thumbUrl);
    if (!t.empty()) return t;
  }
  if (thumbOnly) return std::nullopt;
  std::string u = trimmedText(media.url);
  if (!u.empty()) return u;
  return std::nullopt;
}

MediaInfo mediaInfoWithDisplaySize(const MediaInfo& media, int height, int width) {
  MediaInfo out = media;
  out.width = width;
  out.height = height;
  return out;
}

// Sizes are replaced only when one shape is clearly wide and the other clearly tall: stated
// 1920x1080 with a 180x320 thumbnail gives 180x320. The result carries the thumbnail's own pixels,
// not the stated sides swapped.
std::optional<MediaInfo> videoOrientationCorrection(const MediaInfo& media, int w, int h) {
  if (!positiveSize(media) || w <= 0 || h <= 0) return std::nullopt;
  const double thumb = static_cast<double>(w) / h;
  const double stated = static_cast<double>(*media.width) / static_cast<double>(*media.height);
  if ((stated > 1.2 && thumb < 0.85) || (stated < 0.85 && thumb > 1.2)) return mediaInfoWithDisplaySize(media, h, w);
  return std::nullopt;
}

MediaFrame mediaFrameBorder(std::optional<Argb> bubbleColour, bool carMode, const BubbleOutlineSettings& outline) {
  // Car mode is tested first, so it overrides the outline settings; the bubble colour has no
  // effect outside it.
  if (carMode) return {bubbleColour.value_or(0xFFD8D8DC), 5};
  if (!outline.enabled) return {0xFFD8D8DC, 1};
  return {bubbleOutlineColourArgb(outline.color), outline.width};
}

std::pair<double, double> fitMediaContainSize(double maxWidth, double maxHeight, double aspect) {
  if (maxWidth <= 0 || maxHeight <= 0 || aspect <= 0) return {maxWidth, maxHeight};
  // The width is filled unless that makes the box too high: in 100x100, aspect 2 gives 100x50 and
  // aspect 0.5 gives 50x100.
  if (maxWidth / aspect > maxHeight) return {maxHeight * aspect, maxHeight};
  return {maxWidth, maxWidth / aspect};
}

std::pair<double, double> replyMediaThumbLayoutSize(std::optional<double> height, std::optional<double> width,
                                                    std::optional<double> mediaHeight,
                                                    std::optional<double> mediaWidth, bool fitMedia, double size) {
  const double w = width.value_or(size), h = height.value_or(size);
  // Without fitting, the thumbnail is a square on the shorter side; with fitting but no media size
  // it fills the whole box.
  if (!fitMedia) return {std::min(w, h), std::min(w, h)};
  if (mediaWidth && mediaHeight && *mediaWidth > 0 && *mediaHeight > 0)
    return fitMediaContainSize(w, h, *mediaWidth / *mediaHeight);
  return {w, h};
}

bool replyHasDisplayableThumb(const MediaInfo* media, const std::optional<std::string>& thumbUrl,
                              const std::string& type) {
  if (!replyTypeHasThumb(type)) return false;
  if (media && media->encryptedFile) return true;  // decrypted for the thumbnail
  return thumbUrl && !thumbUrl->empty();
}

double replyThumbPlayIconSize(double boxWidth, double boxHeight) {
  return std::clamp(std::min(boxWidth, boxHeight), 24.0, 120.0) * 0.42;
}

std::optional<std::string> videoQualityShortLabel(const MediaInfo& media) {
  if (!media.width || !media.height || *media.width < 1 || *media.height < 1) return std::nullopt;
  const auto shortEdge = std::min(*media.width, *media.height);
  // The bounds are strict: 1920x1080 has a short edge of 1080 and reads HD, while 1280x720 reads
  // SD. Portrait clips get the same label.
  if (shortEdge > 1080) return "2K";
  if (shortEdge > 720) return "HD";
  return "SD";
}

std::optional<std::string> formatVideoDurationLabel(std::optional<std::int64_t> durationMs) {
  if (!durationMs || *durationMs <= 0) return std::nullopt;
  // Rounding comes before the hour test, so 3,599,500 ms becomes 3600 seconds and reads 1:00:00. A
  // clip of 400 ms reads 0:00.
  const auto seconds = static_cast<long long>(std::llround(*durationMs / 1000.0));
  char buf[32];
  // Past an hour the hours stay: a 62-minute clip reads 1:02:05, never 62:05 or 02:05.
  if (seconds >= 3600) std::snprintf(buf, sizeof buf, "%lld:%02lld:%02lld", seconds / 3600, seconds / 60 % 60, seconds % 60);
  else std::snprintf(buf, sizeof buf, "%lld:%02lld", seconds / 60, seconds % 60);
  return std::string(buf);
}

}  // namespace vantrel
