#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "packages/brennic_visual_code/grey_image.h"

namespace brennic_visual_code {

// One dark connected region: mean column and row, pixel count.
struct Blob {
  double x = 0;
  double y = 0;
  int area = 0;
};

struct Triple {
  std::array<int, 3> index{};
  double shapeError = 0;
};

// Summed-area table with one extra row and column of zeros.
struct Integral {
  int width = 0;
  int height = 0;
  std::vector<uint64_t> sum;

  explicit Integral(const GreyImage& img);
  // Mean grey over the box [x0, x1] x [y0, y1], cut to the picture; 255 when nothing is inside.
  double boxMean(int x0, int y0, int x1, int y1) const;
};

int otsuThreshold(const GreyImage& img);
// Dark pixels: a global threshold (dark when <= t) or, for `ratio` > 0, darker than
// (1 - ratio) x the mean of a square window of half side `halfWindow` around the pixel.
std::vector<uint8_t> binarizeGlobal(const GreyImage& img, int threshold);
std::vector<uint8_t> binarizeAdaptive(const GreyImage& img, const Integral& integral, int halfWindow, double ratio);
// Round, compact regions of at least minArea pixels, largest first, at most maxCount.
std::vector<Blob> markerCandidates(const std::vector<uint8_t>& dark, int width, int height, int minArea,
                                   size_t maxCount);
// The three distances of a triangle over the largest, ascending.
std::array<double, 3> sortedSides(const Blob& a, const Blob& b, const Blob& c);
std::array<double, 3> referenceShape();
// Triples of candidates ranked by their likeness to the locating markers (shape, then size).
std::vector<Triple> chooseTriples(const std::vector<Blob>& candidates, size_t keep);

}  // namespace brennic_visual_code
