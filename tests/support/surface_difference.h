#pragma once
// Where two drawings of the same size first differ, pixel by pixel.
#include <cairo.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

namespace testsupport {

// "x,y: AAAAAAAA the usual way, BBBBBBBB from within" at the first pixel where they differ, or ""
// when they agree everywhere; `painted` tells whether `usual` has any pixel drawn.
inline std::string surfaceDifference(cairo_surface_t* usual, cairo_surface_t* inner, bool* painted = nullptr) {
  cairo_surface_flush(usual);
  cairo_surface_flush(inner);
  const int width = cairo_image_surface_get_width(usual), height = cairo_image_surface_get_height(usual);
  if (width != cairo_image_surface_get_width(inner) || height != cairo_image_surface_get_height(inner))
    return "the two drawings differ in size";
  const int strideA = cairo_image_surface_get_stride(usual), strideB = cairo_image_surface_get_stride(inner);
  const unsigned char* a = cairo_image_surface_get_data(usual);
  const unsigned char* b = cairo_image_surface_get_data(inner);
  bool any = false;
  std::string where;
  for (int y = 0; y < height && where.empty(); ++y) {
    for (int x = 0; x < width; ++x) {
      std::uint32_t pa = 0, pb = 0;
      std::memcpy(&pa, a + y * strideA + 4 * x, 4);
      std::memcpy(&pb, b + y * strideB + 4 * x, 4);
      any |= pa != 0;
      if (pa != pb) {
        char text[96];
        std::snprintf(text, sizeof text, "%d,%d: %08x the usual way, %08x from within", x, y, pa, pb);
        where = text;
        break;
      }
    }
  }
  if (painted) *painted = any || !where.empty();
  return where;
}

}  // namespace testsupport
