/*
 * Draws the code as RGBA pixels and can wrap them as a PNG. Sizes derive from the picture side
 * through metrics, and positions come from the shared format geometry. Painting order matters,
 * since later shapes overwrite earlier ones: paper disc, dots, blank centre band, then markers.
 */
#include "packages/brennic_visual_code/visual_code_raster.h"

#include <algorithm>
#include <cmath>

#include "packages/brennic_visual_code/grey_image.h"
#include "packages/brennic_visual_code/visual_code_encoder.h"
#include "packages/brennic_visual_code/visual_code_format.h"

namespace brennic_visual_code {
namespace {

constexpr uint8_t kInk[4] = {0, 0, 0, 255};
constexpr uint8_t kPaper[4] = {255, 255, 255, 255};

int rnd(double x) { return static_cast<int>(std::lround(x)); }

struct Canvas {
  int size;
  std::vector<uint8_t> px;

  void set(int x, int y, const uint8_t* c) {
    // Clips shapes that cross the border, which happens in tiny pictures where the minimum radii
    // outgrow the canvas.
    if (x < 0 || y < 0 || x >= size || y >= size) return;
    std::copy(c, c + 4, &px[(static_cast<size_t>(y) * size + x) * 4]);
  }
  void disc(int cx, int cy, int r, const uint8_t* c) {
    for (int y = cy - r; y <= cy + r; ++y)
      for (int x = cx - r; x <= cx + r; ++x)
        if ((x - cx) * (x - cx) + (y - cy) * (y - cy) < r * r) set(x, y, c);
  }
  void rect(int x1, int y1, int x2, int y2, const uint8_t* c) {
    for (int y = y1; y <= y2; ++y)
      for (int x = x1; x <= x2; ++x) set(x, y, c);
  }
};

}  // namespace

// For size 1000 the code radius is 450, which gives dots of 9 and 3 pixels and marker radii of 43,
// 32, 32 and 28. The minimums keep each shape visible in small pictures.
RasterMetrics VisualCodeRaster::metrics(int size) {
  RasterMetrics m;
  m.centre = size / 2.0;
  m.codeRadius = 0.45 * size;
  m.paperRadius = std::max(1, rnd(m.codeRadius));
  m.oneDotRadius = std::max(2, rnd(0.019 * m.codeRadius));
  m.zeroDotRadius = std::max(1, rnd(0.006 * m.codeRadius));
  const auto specs = VisualCodeFormat::allMarkerDrawSpecs();
  for (int i = 0; i < 4; ++i) m.markerRadius[i] = std::max(6, rnd(0.072 * m.codeRadius * specs[i].scale));
  return m;
}

std::vector<uint8_t> VisualCodeRaster::rgba(const std::vector<bool>& bits, int size) {
  size = std::max(1, size);
  const RasterMetrics m = metrics(size);
  const double c = m.centre;
  const double r = m.codeRadius;
  // Zero bytes mean alpha 0, so everything outside the paper disc stays transparent.
  Canvas canvas{size, std::vector<uint8_t>(static_cast<size_t>(size) * size * 4, 0)};
  canvas.disc(rnd(c), rnd(c), m.paperRadius, kPaper);
  const auto& slots = VisualCodeFormat::buildSlots();
  for (size_t k = 0; k < slots.size(); ++k) {
    // Slots beyond the data bits, or beyond a short bits vector, are drawn as zero dots.
    const bool one = k < static_cast<size_t>(VisualCodeFormat::kDataBits) && k < bits.size() && bits[k];
    const auto& s = slots[k];
    // The sine is subtracted because pixel rows grow downwards while code angles grow upwards.
    canvas.disc(rnd(c + r * s.radius * std::cos(s.angle)), rnd(c - r * s.radius * std::sin(s.angle)),
                one ? m.oneDotRadius : m.zeroDotRadius, kInk);
  }
  const int cap = rnd(0.085 * r);
  canvas.rect(rnd(c - 0.34 * r), rnd(c - 0.085 * r), rnd(c + 0.34 * r), rnd(c + 0.085 * r), kPaper);
  canvas.disc(rnd(c - 0.34 * r + 0.085 * r), rnd(c), cap, kPaper);
  canvas.disc(rnd(c + 0.34 * r - 0.085 * r), rnd(c), cap, kPaper);
  const auto specs = VisualCodeFormat::allMarkerDrawSpecs();
  for (int i = 0; i < 4; ++i) {
    const auto& s = specs[i];
    canvas.disc(rnd(c + s.radius * r * std::cos(s.angle)), rnd(c - s.radius * r * std::sin(s.angle)),
                m.markerRadius[i], kInk);
  }
  return std::move(canvas.px);
}

std::vector<uint8_t> VisualCodeRaster::png(const std::vector<bool>& bits, int size) {
  // Repeats the clamp in rgba so that the dimensions given to encodePng match the buffer.
  size = std::max(1, size);
  return encodePng(rgba(bits, size), size, size);
}

std::vector<uint8_t> rasterVisualCodePng(const std::vector<uint8_t>& blob, int size) {
  // encodeToBits throws for a blob of the wrong length, before anything is drawn.
  const VisualCodeEncoder encoder;
  return VisualCodeRaster::png(encoder.encodeToBits(blob), size);
}

}  // namespace brennic_visual_code
