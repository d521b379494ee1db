#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace brennic_visual_code {

// 8-bit grey picture, row by row, 0 = black.
struct GreyImage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> px;

  uint8_t at(int x, int y) const { return px[static_cast<size_t>(y) * width + x]; }
};

// Grey from packed 8-bit pixels of 1, 3 or 4 channels (the fourth being alpha: clear is white).
GreyImage greyFromPixels(const uint8_t* data, int width, int height, int stride, int channels);
// Decodes a picture file (PNG, JPEG, ...) to grey; nothing when the bytes are no picture.
std::optional<GreyImage> decodePictureToGrey(const std::vector<uint8_t>& bytes);
// Area-average shrink by an integer factor (>= 1).
GreyImage shrink(const GreyImage& src, int factor);
std::vector<uint8_t> encodePng(const std::vector<uint8_t>& rgba, int width, int height);

}  // namespace brennic_visual_code
