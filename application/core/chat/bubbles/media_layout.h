#pragma once
// Sizes of chat media: thumbnail tiles, decode sizes, the play button, the media frame, reply
// thumbnails, sticker decode widths and the video orientation check.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "application/core/chat/bubbles/bubble_rules.h"
#include "application/core/chat/previews/reply_thumb.h"
#include "application/core/transport/media_urls.h"
#include "application/models/chat/media_info.h"

namespace vantrel {

struct ChatMediaThumbnailLayout {
  double width = 0, height = 0;  // fit is always cover
};
ChatMediaThumbnailLayout computeChatMediaThumbnailLayout(bool compact, std::optional<double> compactWidth,
                                                         const MediaInfo* media);
// 128 on a screen whose shortest side is 600 or more, else 120.
double compactThumbnailCap(double screenShortestSide);

struct DecodeSize {
  std::optional<int> width, height;  // exactly one is set
};
DecodeSize chatMediaDecodeCacheSize(double height, double devicePixelRatio, double width);
// Network thumbnails: min(ceil(max(w, h) x max(dpr, 2)), 720) pixels wide.
int chatNetworkDecodeWidth(double width, double height, double devicePixelRatio, int maxDecodePx = 720);
// Stickers: size x dpr rounded, 64..512.
int stickerDecodeWidth(double size, double devicePixelRatio);

struct PlayOverlayStyle {
  double iconSize = 36, inset = 12;
};
PlayOverlayStyle chatVideoPlayOverlayStyle(bool compact, const MediaInfo& media);

std::optional<std::string> chatListThumbPath(const MediaInfo& media, bool thumbOnly);
MediaInfo mediaInfoWithDisplaySize(const MediaInfo& media, int height, int width);
// The corrected media when the thumbnail (w x h pixels) has the opposite orientation of the
// stated size; none when the stated size stands.
std::optional<MediaInfo> videoOrientationCorrection(const MediaInfo& media, int thumbWidth, int thumbHeight);

struct MediaFrame {
  Argb colour = 0xFFD8D8DC;
  double width = 1;
};
struct BubbleOutlineSettings;
MediaFrame mediaFrameBorder(std::optional<Argb> bubbleColour, bool carMode, const BubbleOutlineSettings& outline);

std::pair<double, double> fitMediaContainSize(double maxWidth, double maxHeight, double aspect);
std::pair<double, double> replyMediaThumbLayoutSize(std::optional<double> height, std::optional<double> width,
                                                    std::optional<double> mediaHeight,
                                                    std::optional<double> mediaWidth, bool fitMedia, double size);
bool replyHasDisplayableThumb(const MediaInfo* media, const std::optional<std::string>& thumbUrl,
                              const std::string& type);
// The play icon over a reply thumbnail: 0.42 x the shorter side limited to 24..120.
double replyThumbPlayIconSize(double boxWidth, double boxHeight);

// The badges on a video thumbnail: the quality by the short edge ("SD", "HD" above 720, "2K"
// above 1080; none without both sides) and the duration as minutes and two-digit seconds
// ("75:03"; none unless above 0).
std::optional<std::string> videoQualityShortLabel(const MediaInfo& media);
std::optional<std::string> formatVideoDurationLabel(std::optional<std::int64_t> durationMs);

}  // namespace vantrel
