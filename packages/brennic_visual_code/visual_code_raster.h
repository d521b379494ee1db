#pragma once

#include <cstdint>
#include <vector>

namespace brennic_visual_code {

// Pixel sizes of a raster of side S (code radius R = 0.45 S).
struct RasterMetrics {
  double centre = 0;
  double codeRadius = 0;
  int paperRadius = 0;
  int oneDotRadius = 0;
  int zeroDotRadius = 0;
  int markerRadius[4] = {0, 0, 0, 0};
};

class VisualCodeRaster {
 public:
  static RasterMetrics metrics(int size);
  // S x S 8-bit RGBA, corners outside the paper disc fully clear. Only bits 0..807 are read.
  static std::vector<uint8_t> rgba(const std::vector<bool>& bits, int size);
  static std::vector<uint8_t> png(const std::vector<bool>& bits, int size);
};

// Encodes and rasters a 77-byte payload; the body of the raster worker. Throws the encoder's
// argument error for a payload of another length.
std::vector<uint8_t> rasterVisualCodePng(const std::vector<uint8_t>& blob, int size = 1024);

}  // namespace brennic_visual_code
