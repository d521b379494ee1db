#pragma once
// Where the board frame sits: the largest rectangle of the reference viewport's aspect ratio in
// the canvas area, centred, and how a pointer position in it becomes a board point.
#include <optional>
#include <string>
#include <string_view>

#include "application/models/whiteboard/whiteboard_models.h"

namespace vantrel {

struct BoardRect {
  double x = 0, y = 0, width = 0, height = 0;
  bool operator==(const BoardRect&) const = default;
};

struct BoardLayout {
  BoardRect frame;
  // The window is clearly larger than the reference screen: the frame is outlined in orange
  // and captioned with the reference size.
  bool largerThanReference = false;
  BoardViewport referenceViewport;

  static BoardLayout compute(double availableWidth, double availableHeight, double windowWidth, double windowHeight,
                             const BoardViewport& reference);
  // A frame-relative position as a board point; none outside the frame (edges count as inside).
  static std::optional<BoardPoint> normalizeFrameTouch(double x, double y, double frameWidth, double frameHeight);
};

// The frame of `aspect` (width / height) fitted into width x height, centred.
BoardRect fitAspect(double width, double height, double aspect);

// The picture placement screen's frame: fitted into (width - 32) x (height - 16).
BoardRect boardPlacementFrame(double availableWidth, double availableHeight, const BoardViewport& reference);

}  // namespace vantrel

namespace vantrel {

// Where a layer's picture is loaded from: an absolute http(s) URL as it is, a server path
// ("/...") under the server's base URL; anything else (a bare relative text would graft onto the
// base URL's authority) is not loaded.
std::optional<std::string> boardLayerPictureUrl(const std::string& baseUrl, const std::string& mediaUrl);

}  // namespace vantrel

namespace vantrel {

// A picture's box on the board, as fractions of the frame (the layer fields of the same names).
struct BoardImagePlacement {
  double x = 0, y = 0, width = 0, height = 0;
  bool operator==(const BoardImagePlacement&) const = default;
};

inline constexpr double kBoardPlacementMinScale = 0.15;
inline constexpr double kBoardPlacementMaxScale = 8.0;
double clampBoardPlacementScale(double scale);

// The picture fitted into the frame, times `scale`, centred and moved by the offset; nothing is
// clamped, so a picture dragged partly out of the frame reaches below 0 or past 1.
BoardImagePlacement boardPlacementFor(double frameWidth, double frameHeight, double imageWidth, double imageHeight,
                                      double scale, double offsetX, double offsetY);

// The upload's file name by the file's first bytes: a JPEG, GIF or WebP keeps its own kind,
// anything else is named a PNG.
std::string boardImageUploadName(std::string_view head);

}  // namespace vantrel
