#pragma once
// Where an image sits in the box that shows it: its pixel size fitted whole ("contain") and
// centred, and the mapping of a touch in the box to fractions of the image.
#include <optional>
#include <string>

namespace vantrel {

struct MediaRect {
  double left = 0, top = 0, width = 0, height = 0;
  double right() const { return left + width; }
  double bottom() const { return top + height; }
};

struct MediaPoint {
  double x = 0, y = 0;
  bool operator==(const MediaPoint&) const = default;
};

struct MediaImageLayout {
  int imageWidth = 0;
  int imageHeight = 0;
  MediaRect imageRect;

  // The image fitted whole into boxW x boxH and centred; an empty rectangle for a size of 0.
  static MediaImageLayout fit(int imageWidth, int imageHeight, double boxW, double boxH);
  // The point as fractions of the image rectangle (left and top edges inside, right and bottom
  // outside); none outside it.
  std::optional<MediaPoint> normalizeTouch(MediaPoint p) const;
};

}  // namespace vantrel
