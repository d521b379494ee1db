/*
 * Pure geometry and naming helpers for the board, holding no state. The canvas layout and the
 * placement screen both fit their frame with fitAspect and differ only in margins. Positions leave
 * here as fractions of the frame, so they do not depend on the window size.
 */
#include "application/core/whiteboard/board_layout.h"

#include <algorithm>

namespace vantrel {

// Example: 1000 x 500 at aspect 1 would need height 1000, so height limits it: 500 x 500 at x =
// 250. The negated test also turns away a NaN aspect.
BoardRect fitAspect(double width, double height, double aspect) {
  if (!(aspect > 0) || width <= 0 || height <= 0) return {0, 0, 0, 0};
  double w, h;
  if (width / aspect > height) {
    h = height;
    w = aspect * height;
  } else {
    w = width;
    h = width / aspect;
  }
  return {(width - w) / 2, (height - h) / 2, w, h};
}

BoardLayout BoardLayout::compute(double availableWidth, double availableHeight, double windowWidth,
                                 double windowHeight, const BoardViewport& reference) {
  BoardLayout l;
  l.referenceViewport = reference;
  const double aspect = reference.height > 0 ? reference.width / reference.height : 0;
  l.frame = fitAspect(availableWidth, availableHeight, aspect);
  // Compares areas with a 5% margin: against a 1000 x 600 reference the window must exceed 630000.
  l.largerThanReference = windowWidth * windowHeight > reference.width * reference.height * 1.05;
  return l;
}

std::optional<BoardPoint> BoardLayout::normalizeFrameTouch(double x, double y, double frameWidth, double frameHeight) {
  if (frameWidth <= 0 || frameHeight <= 0) return std::nullopt;
  if (x < 0 || y < 0 || x > frameWidth || y > frameHeight) return std::nullopt;
  return BoardPoint{x / frameWidth, y / frameHeight};
}

BoardRect boardPlacementFrame(double availableWidth, double availableHeight, const BoardViewport& reference) {
  const double aspect = reference.height > 0 ? reference.width / reference.height : 0;
  BoardRect r = fitAspect(availableWidth - 32, availableHeight - 16, aspect);
  // Half of the 32 and 16 taken off above, which centres the frame in the whole area.
  r.x += 16;
  r.y += 8;
  return r;
}

}  // namespace vantrel

namespace vantrel {

std::optional<std::string> boardLayerPictureUrl(const std::string& baseUrl, const std::string& mediaUrl) {
  if (mediaUrl.rfind("http://", 0) == 0 || mediaUrl.rfind("https://", 0) == 0) return mediaUrl;
  // "//host/x" would name another host under the base URL's scheme.
  if (mediaUrl.size() >= 2 && mediaUrl[0] == '/' && mediaUrl[1] != '/' && mediaUrl[1] != '\\' && !baseUrl.empty())
    return baseUrl + mediaUrl;
  return std::nullopt;
}

}  // namespace vantrel

namespace vantrel {

double clampBoardPlacementScale(double scale) {
  return std::clamp(scale, kBoardPlacementMinScale, kBoardPlacementMaxScale);
}

BoardImagePlacement boardPlacementFor(double fw, double fh, double iw, double ih, double scale, double ox, double oy) {
  if (fw <= 0 || fh <= 0 || iw <= 0 || ih <= 0) return {};
  // Example: a 100 x 100 picture in a 400 x 200 frame at scale 1 gives fit 2 and a 200 x 200 box
  // at left 100, so x = 0.25 and width = 0.5. Offsets use the frame's units.
  const double fit = std::min(fw / iw, fh / ih);
  const double dw = iw * fit * scale, dh = ih * fit * scale;
  const double left = fw / 2 - dw / 2 + ox, top = fh / 2 - dh / 2 + oy;
  return {left / fw, top / fh, dw / fw, dh / fh};
}

std::string boardImageUploadName(std::string_view head) {
  auto starts = [&](std::string_view magic) { return head.substr(0, magic.size()) == magic; };
  if (starts("\xFF\xD8\xFF")) return "board_image.jpg";
  if (starts("GIF8")) return "board_image.gif";
  // RIFF is a container that other formats share, so bytes 8 to 11 must name WEBP. The length test
  // comes first because substr(8, 4) throws on a shorter head.
  if (head.size() >= 12 && starts("RIFF") && head.substr(8, 4) == "WEBP") return "board_image.webp";
  return "board_image.png";
}

}  // namespace vantrel
