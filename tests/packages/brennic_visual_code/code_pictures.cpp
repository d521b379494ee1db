/*
 * Makes the test pictures for the visual code reader: a code is drawn to grey, then passed through
 * distortions that imitate a camera, a scaler or a bad screen. Each step takes a picture by const
 * reference and returns a new one, so they chain in any order. Rotation and scaling only work out
 * a target quad and leave the resampling to one shared warp. Randomness comes solely from the
 * caller's generator, so the same seed and the same order of calls repeat a picture. The two photo
 * makers build a backdrop, paste a code into it and add noise last.
 */
#include "tests/packages/brennic_visual_code/code_pictures.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <algorithm>
#include <cmath>

#include "packages/brennic_visual_code/bit_sampler.h"
#include "packages/brennic_visual_code/visual_code_encoder.h"
#include "packages/brennic_visual_code/visual_code_raster.h"

namespace brennic_visual_code::pictures {
namespace {

// Clamps while the value is still a long, because narrowing first would wrap: -3.2 becomes 0 and
// 260.7 becomes 255, not 253 and 5.
uint8_t clampByte(double v) { return static_cast<uint8_t>(std::clamp(std::lround(v), 0L, 255L)); }

// Pixel centres sit on whole coordinates, so the picture spans -0.5 to width - 0.5. Points in the
// outer half pixel are clamped to the edge pixel, and anything further out gets the outside value.
double bilinear(const GreyImage& g, double x, double y, double outside) {
  if (x < -0.5 || y < -0.5 || x > g.width - 0.5 || y > g.height - 0.5) return outside;
  x = std::clamp(x, 0.0, g.width - 1.0);
  y = std::clamp(y, 0.0, g.height - 1.0);
  const int x0 = static_cast<int>(x), y0 = static_cast<int>(y);
  // On the last column or row both neighbours are the same pixel, which keeps the reads in range.
  const int x1 = std::min(x0 + 1, g.width - 1), y1 = std::min(y0 + 1, g.height - 1);
  const double fx = x - x0, fy = y - y0;
  return (g.at(x0, y0) * (1 - fx) + g.at(x1, y0) * fx) * (1 - fy) + (g.at(x0, y1) * (1 - fx) + g.at(x1, y1) * fx) * fy;
}

}  // namespace

// Random bytes except the first, which is fixed after the fill; the generator still advances once
// for every byte, including that one.
std::vector<uint8_t> randomBlob(std::mt19937& rng) {
  std::vector<uint8_t> blob(VisualCodeEncoder::kPayloadBytes);
  for (auto& b : blob) b = static_cast<uint8_t>(rng() & 0xff);
  blob[0] = 0x01;
  return blob;
}

GreyImage rasterGrey(const std::vector<uint8_t>& blob, int size) {
  const VisualCodeEncoder encoder;
  const auto rgba = VisualCodeRaster::rgba(encoder.encodeToBits(blob), size);
  return greyFromPixels(rgba.data(), size, size, size * 4, 4);
}

// The quad gives where the source's corners land, in the order top left, top right, bottom right,
// bottom left. It must not be degenerate, since the solved mapping is used directly.
GreyImage warp(const GreyImage& src, int width, int height, const std::array<std::array<double, 2>, 4>& quad,
               uint8_t background) {
  // Inverse mapping: picture point -> source point, through the homography of the quad.
  const std::array<CodePoint, 4> dst = {CodePoint{quad[0][0], quad[0][1]}, {quad[1][0], quad[1][1]},
                                        {quad[2][0], quad[2][1]}, {quad[3][0], quad[3][1]}};
  const double w = src.width, h = src.height;
  // The outer edges of the border pixels, not their centres, matching the span that the bilinear
  // lookup accepts.
  const std::array<CodePoint, 4> corners = {CodePoint{-0.5, -0.5}, {w - 0.5, -0.5}, {w - 0.5, h - 0.5}, {-0.5, h - 0.5}};
  // Solved from picture to source, so every output pixel is computed exactly once and an enlarged
  // code has no holes.
  const auto inverse = solveHomography(dst, corners);
  GreyImage out{width, height, std::vector<uint8_t>(static_cast<size_t>(width) * height, background)};
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const CodePoint p = inverse->map(x, y);
      out.px[static_cast<size_t>(y) * width + x] = clampByte(bilinear(src, p.u, p.v, background));
    }
  return out;
}

// Turns about the centre, clockwise on screen for positive angles because y points down.
GreyImage rotate(const GreyImage& src, double degrees, uint8_t background) {
  const double a = degrees * 3.14159265358979 / 180, c = std::cos(a), s = std::sin(a);
  const double cx = src.width / 2.0, cy = src.height / 2.0;
  // The square is large enough for the turned picture: 100 x 100 at 45 degrees needs 141.4, so 142
  // pixels a side. The uncovered corners take the background.
  const int side = static_cast<int>(std::ceil((std::fabs(c) + std::fabs(s)) * std::max(src.width, src.height)));
  std::array<std::array<double, 2>, 4> quad;
  const double xs[4] = {-cx, cx, cx, -cx}, ys[4] = {-cy, -cy, cy, cy};
  for (int i = 0; i < 4; ++i) quad[i] = {side / 2.0 + c * xs[i] - s * ys[i], side / 2.0 + s * xs[i] + c * ys[i]};
  return warp(src, side, side, quad, background);
}

// A factor of 0.3 first shrinks by the whole number 3, then the warp covers the rest to the exact
// size. From 0.5 up, bilinear sampling alone does the work.
GreyImage scale(const GreyImage& src, double factor) {
  const int w = std::max(1, static_cast<int>(std::lround(src.width * factor)));
  const int h = std::max(1, static_cast<int>(std::lround(src.height * factor)));
  // Area average when shrinking, so the picture is what a camera or a scaler delivers.
  const GreyImage base = factor < 0.5 ? shrink(src, static_cast<int>(1 / factor / 1.0)) : src;
  // The quad is the whole output, so the white background never shows.
  return warp(base, w, h, {{{-0.5, -0.5}, {w - 0.5, -0.5}, {w - 0.5, h - 0.5}, {-0.5, h - 0.5}}}, 255);
}

GreyImage mirror(const GreyImage& src) {
  GreyImage out = src;
  for (int y = 0; y < src.height; ++y)
    for (int x = 0; x < src.width; ++x) out.px[static_cast<size_t>(y) * src.width + x] = src.at(src.width - 1 - x, y);
  return out;
}

namespace {

// One running-sum box pass along rows (or columns), edges clamped.
void boxPass(std::vector<double>& v, int width, int height, int radius, bool rows) {
  const int len = rows ? width : height, lines = rows ? height : width;
  // A copy of the line, because results are written back into v while the window still needs the
  // old values.
  std::vector<double> line(len);
  for (int l = 0; l < lines; ++l) {
    auto at = [&](int i) -> double& { return rows ? v[static_cast<size_t>(l) * width + i] : v[static_cast<size_t>(i) * width + l]; };
    for (int i = 0; i < len; ++i) line[i] = at(i);
    double sum = 0;
    // Fills the window as it stands one step before index 0, so the loop below can treat the first
    // pixel like the others. With radius 1 this is three times line[0]; the first step then gives
    // two of line[0] plus line[1].
    for (int i = -radius - 1; i < radius; ++i) sum += line[std::clamp(i, 0, len - 1)];
    for (int i = 0; i < len; ++i) {
      sum += line[std::min(i + radius, len - 1)] - line[std::max(i - radius - 1, 0)];
      at(i) = sum / (2 * radius + 1);
    }
  }
}

}  // namespace

// Three box passes per direction whose variances add up to sigma squared: a Gaussian to within
// a few per cent, at a cost that does not grow with sigma.
GreyImage blur(const GreyImage& src, double sigma) {
  // The box width that three equal passes would need. Widths must be odd to stay centred, so the
  // nearest odd one below and the next one up are mixed, and m passes use the smaller. For sigma 2
  // the ideal is 4.12, the widths are 3 and 5, and m rounds from 1.5 to 2, giving 3, 3, 5. Sigma 0
  // gives three passes of width 1, which change nothing.
  const double ideal = std::sqrt(12 * sigma * sigma / 3 + 1);
  int lower = static_cast<int>(std::floor(ideal));
  if (lower % 2 == 0) --lower;
  const int upper = lower + 2;
  const int m = static_cast<int>(std::lround((12 * sigma * sigma - 3.0 * lower * lower - 4.0 * 3 * lower - 3 * 3) /
                                             (-4.0 * lower - 4)));
  // Kept in doubles through all passes, so rounding happens once, at the end.
  std::vector<double> v(src.px.begin(), src.px.end());
  for (int pass = 0; pass < 3; ++pass) {
    const int radius = ((pass < m ? lower : upper) - 1) / 2;
    boxPass(v, src.width, src.height, radius, true);
    boxPass(v, src.width, src.height, radius, false);
  }
  GreyImage out = src;
  for (size_t i = 0; i < v.size(); ++i) out.px[i] = clampByte(v[i]);
  return out;
}

GreyImage jpeg(const GreyImage& src, int quality) {
  std::vector<uint8_t> rgb(src.px.size() * 3);
  for (size_t i = 0; i < src.px.size(); ++i) rgb[3 * i] = rgb[3 * i + 1] = rgb[3 * i + 2] = src.px[i];
  // The pixbuf borrows the rgb buffer without copying it, so rgb has to outlive it.
  GdkPixbuf* pixbuf = gdk_pixbuf_new_from_data(rgb.data(), GDK_COLORSPACE_RGB, FALSE, 8, src.width, src.height,
                                               src.width * 3, nullptr, nullptr);
  gchar* buffer = nullptr;
  gsize length = 0;
  const std::string q = std::to_string(quality);
  gdk_pixbuf_save_to_buffer(pixbuf, &buffer, &length, "jpeg", nullptr, "quality", q.c_str(), nullptr);
  g_object_unref(pixbuf);
  // Copied into a vector so that the GLib buffer can be released before decoding.
  const std::vector<uint8_t> bytes(reinterpret_cast<uint8_t*>(buffer), reinterpret_cast<uint8_t*>(buffer) + length);
  g_free(buffer);
  return *decodePictureToGrey(bytes);
}

GreyImage noise(const GreyImage& src, double sigma, std::mt19937& rng) {
  std::normal_distribution<double> n(0, sigma);
  GreyImage out = src;
  for (auto& v : out.px) v = clampByte(v + n(rng));
  return out;
}

// The centre is given as fractions of width and height, the radius as a fraction of the longer
// side.
GreyImage glare(const GreyImage& src, double cx, double cy, double radius, double strength) {
  GreyImage out = src;
  const double side = std::max(src.width, src.height);
  for (int y = 0; y < src.height; ++y)
    for (int x = 0; x < src.width; ++x) {
      const double d = std::hypot(x - cx * src.width, y - cy * src.height) / (radius * side);
      if (d >= 1) continue;
      // Fades from full strength at the centre to nothing at the rim. With strength 0.8, halfway
      // out a is 0.6, and a grey of 100 becomes 193.
      const double a = strength * (1 - d * d);
      auto& v = out.px[static_cast<size_t>(y) * src.width + x];
      v = clampByte(v * (1 - a) + 255 * a);
    }
  return out;
}

// Maps black to ink and white to paper, linearly between: with 60 and 180, a grey of 128 becomes
// 120. Ink above paper inverts the picture.
GreyImage contrast(const GreyImage& src, int ink, int paper) {
  GreyImage out = src;
  for (auto& v : out.px) v = clampByte(ink + (paper - ink) * v / 255.0);
  return out;
}

// A smooth 4000 x 3000 backdrop, optionally with a code covering the given share of its area.
GreyImage photo12mp(const std::vector<uint8_t>& blob, bool withCode, double share, std::mt19937& rng) {
  const int w = 4000, h = 3000;
  GreyImage out{w, h, std::vector<uint8_t>(static_cast<size_t>(w) * h)};
  std::uniform_real_distribution<double> u(0, 1);
  const double phase = u(rng) * 6.28;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      out.px[static_cast<size_t>(y) * w + x] =
          clampByte(120 + 50 * std::sin(x / 700.0 + phase) * std::cos(y / 900.0) + 25 * std::sin((x + y) / 37.0));
  if (withCode) {
    // A share of 0.1 gives a side of 1095. The side must not exceed the height of 3000, so the
    // share can be at most 0.75.
    const int side = static_cast<int>(std::sqrt(share * w * h));
    const GreyImage code = rasterGrey(blob, side);
    const int left = static_cast<int>(u(rng) * (w - side)), top = static_cast<int>(u(rng) * (h - side));
    for (int y = 0; y < side; ++y)
      for (int x = 0; x < side; ++x) {
        const uint8_t v = code.at(x, y);
        // The screen's dark frame around the code disc.
        out.px[static_cast<size_t>(top + y) * w + left + x] = v == 255 && std::hypot(x - side / 2.0, y - side / 2.0) > 0.45 * side ? 40 : v;
      }
  }
  return noise(out, 6, rng);
}

GreyImage busyPhoto(const std::vector<uint8_t>& blob, int w, int h, double share, std::mt19937& rng) {
  GreyImage out{w, h, std::vector<uint8_t>(static_cast<size_t>(w) * h)};
  std::uniform_real_distribution<double> u(0, 1);
  const double phase = u(rng) * 6.28, side = std::max(w, h);
  // Shading, a woven texture and a fine grain, as a table cloth, a sofa or leaves give.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      out.px[static_cast<size_t>(y) * w + x] =
          clampByte(130 + 55 * std::sin(x / (0.2 * side) + phase) * std::cos(y / (0.25 * side)) +
                    28 * std::sin(x / 5.0) * std::sin(y / 7.0) + 18 * std::sin((x - 2 * y) / 3.1));
  // Objects: boxes and round things of every grey and size, a few as dark and round as markers.
  for (int n = 0; n < 70; ++n) {
    // Multiplying two draws favours small objects; radii run from 0.4 to 6.4 per cent of the
    // longer side.
    const double cx = u(rng) * w, cy = u(rng) * h, r = side * (0.004 + 0.06 * u(rng) * u(rng));
    // Three in ten are nearly black (0 to 50), the rest 60 to 255.
    const uint8_t grey = clampByte(u(rng) < 0.3 ? 50 * u(rng) : 60 + 195 * u(rng));
    const bool disc = n % 2 == 0;
    const double rw = disc ? r : r * (0.5 + 1.5 * u(rng)), rh = disc ? r : r * (0.5 + 1.5 * u(rng));
    // Clipped to the picture, since an object near the border may reach past it.
    for (int y = std::max(0, int(cy - rh)); y < std::min(h, int(cy + rh) + 1); ++y)
      for (int x = std::max(0, int(cx - rw)); x < std::min(w, int(cx + rw) + 1); ++x)
        if (!disc || std::hypot(x - cx, y - cy) <= r) out.px[static_cast<size_t>(y) * w + x] = grey;
  }
  // The share must leave the side no longer than the shorter edge, or the paste below would leave
  // the picture.
  const int codeSide = static_cast<int>(std::sqrt(share * w * h));
  const GreyImage code = rasterGrey(blob, codeSide);
  const int left = static_cast<int>(u(rng) * (w - codeSide)), top = static_cast<int>(u(rng) * (h - codeSide));
  const bool framed = u(rng) < 0.5;
  for (int y = 0; y < codeSide; ++y)
    for (int x = 0; x < codeSide; ++x) {
      const uint8_t v = code.at(x, y);
      // Beyond 45 per cent of the side from the centre, so 90 pixels for a side of 200.
      const bool outside = std::hypot(x - codeSide / 2.0, y - codeSide / 2.0) > 0.45 * codeSide;
      // Framed: the screen's dark edge around the code disc; else the clutter shows up to the disc.
      if (v == 255 && outside && !framed) continue;
      out.px[static_cast<size_t>(top + y) * w + left + x] = v == 255 && outside ? 40 : v;
    }
  // Added after pasting, so code and clutter carry the same grain.
  return noise(out, 6, rng);
}

}  // namespace brennic_visual_code::pictures
