/*
 * Converts pictures to 8-bit grey, shrinks them and writes RGBA pixels as PNG. Decoding goes
 * through greyFromPixels, whose empty result marks input it cannot take. The results own their
 * pixels, so source buffers may be freed afterwards.
 */
#include "packages/brennic_visual_code/grey_image.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <algorithm>
#include <cmath>

#include "platform/image/pixbuf_decode.h"

namespace brennic_visual_code {

GreyImage greyFromPixels(const uint8_t* data, int width, int height, int stride, int channels) {
  GreyImage g;
  // Missing pixels, an empty size or another channel count gives an image of width 0, which
  // decodePictureToGrey checks for.
  if (!data || width <= 0 || height <= 0 || (channels != 1 && channels != 3 && channels != 4)) return g;
  g.width = width;
  g.height = height;
  g.px.resize(static_cast<size_t>(width) * height);
  for (int y = 0; y < height; ++y) {
    // Rows are found by stride, which may be larger than width * channels when rows are padded.
    const uint8_t* row = data + static_cast<size_t>(y) * stride;
    for (int x = 0; x < width; ++x) {
      const uint8_t* p = row + static_cast<size_t>(x) * channels;
      uint8_t v;
      if (channels == 1) {
        v = p[0];
      } else if (channels == 4 && p[3] == 0) {
        v = 255;
      } else {
        // The weights add up to 1, so white stays 255; pure red gives 76.
        const double l = 0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2];
        v = static_cast<uint8_t>(std::clamp<long>(std::lround(l), 0, 255));
      }
      g.px[static_cast<size_t>(y) * width + x] = v;
    }
  }
  return g;
}

std::optional<GreyImage> decodePictureToGrey(const std::vector<uint8_t>& bytes) {
  if (bytes.empty()) return std::nullopt;
  // Through the bounded decoder: a picked file or the vault's picture may name gigapixels.
  GdkPixbuf* pixbuf = platform::image::decodeBytes(bytes.data(), bytes.size());
  if (!pixbuf) return std::nullopt;
  std::optional<GreyImage> out;
  // greyFromPixels reads one byte per sample, so other depths yield nothing.
  if (gdk_pixbuf_get_bits_per_sample(pixbuf) == 8) {
    GreyImage g = greyFromPixels(gdk_pixbuf_read_pixels(pixbuf), gdk_pixbuf_get_width(pixbuf),
                                 gdk_pixbuf_get_height(pixbuf), gdk_pixbuf_get_rowstride(pixbuf),
                                 gdk_pixbuf_get_n_channels(pixbuf));
    if (g.width > 0) out = std::move(g);
  }
  // The grey copy is complete by now; the pixels read above belong to the pixbuf.
  g_object_unref(pixbuf);
  return out;
}

GreyImage shrink(const GreyImage& src, int factor) {
  if (factor <= 1) return src;
  GreyImage g;
  // Rounds down, so leftover columns and rows at the far edges are dropped: width 103 by 4 gives
  // 25 and leaves out 3 columns. A side shorter than factor still gives one pixel, averaged over
  // what exists.
  g.width = std::max(1, src.width / factor);
  g.height = std::max(1, src.height / factor);
  g.px.resize(static_cast<size_t>(g.width) * g.height);
  for (int y = 0; y < g.height; ++y) {
    for (int x = 0; x < g.width; ++x) {
      unsigned sum = 0, n = 0;
      for (int dy = 0; dy < factor && y * factor + dy < src.height; ++dy)
        for (int dx = 0; dx < factor && x * factor + dx < src.width; ++dx, ++n)
          sum += src.at(x * factor + dx, y * factor + dy);
      // Adding n / 2 rounds to nearest: a sum of 10 over 4 pixels gives 3, not 2.
      g.px[static_cast<size_t>(y) * g.width + x] = static_cast<uint8_t>((sum + n / 2) / std::max(1u, n));
    }
  }
  return g;
}

std::vector<uint8_t> encodePng(const std::vector<uint8_t>& rgba, int width, int height) {
  // The pixbuf only borrows the bytes: rgba must hold width * height * 4 of them without row
  // padding and stay unchanged until the unref.
  GdkPixbuf* pixbuf = gdk_pixbuf_new_from_data(rgba.data(), GDK_COLORSPACE_RGB, TRUE, 8, width, height,
                                               width * 4, nullptr, nullptr);
  gchar* buffer = nullptr;
  gsize length = 0;
  std::vector<uint8_t> out;
  // If encoding fails, out stays empty.
  if (gdk_pixbuf_save_to_buffer(pixbuf, &buffer, &length, "png", nullptr, nullptr))
    out.assign(reinterpret_cast<uint8_t*>(buffer), reinterpret_cast<uint8_t*>(buffer) + length);
  g_free(buffer);
  g_object_unref(pixbuf);
  return out;
}

}  // namespace brennic_visual_code
