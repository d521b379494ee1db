#pragma once

// Pictures of a visual code as a screen photo shows it, made from the raster: warps, blur,
// JPEG recompression, noise, glare, contrast. Shared by the tests and the benchmark.

#include <array>
#include <cstdint>
#include <random>
#include <vector>

#include "packages/brennic_visual_code/grey_image.h"

namespace brennic_visual_code::pictures {

std::vector<uint8_t> randomBlob(std::mt19937& rng);  // 77 bytes, transfer format byte first
GreyImage rasterGrey(const std::vector<uint8_t>& blob, int size);
// Draws `src` into a width x height picture of grey `background` so that its corners
// (top-left, top-right, bottom-right, bottom-left) land on `quad`; bilinear sampling.
GreyImage warp(const GreyImage& src, int width, int height, const std::array<std::array<double, 2>, 4>& quad,
               uint8_t background);
GreyImage rotate(const GreyImage& src, double degrees, uint8_t background = 255);
GreyImage scale(const GreyImage& src, double factor);
GreyImage mirror(const GreyImage& src);
GreyImage blur(const GreyImage& src, double sigma);
GreyImage jpeg(const GreyImage& src, int quality);
GreyImage noise(const GreyImage& src, double sigma, std::mt19937& rng);
// A bright veil over a disc of the picture (centre and radius as fractions of the side).
GreyImage glare(const GreyImage& src, double cx, double cy, double radius, double strength);
GreyImage contrast(const GreyImage& src, int ink, int paper);
// A 4000 x 3000 photo: a shaded, textured background, with the code covering `share` of it
// when `withCode`.
GreyImage photo12mp(const std::vector<uint8_t>& blob, bool withCode, double share, std::mt19937& rng);

// A width x height photo of a busy scene (a shaded texture under discs and boxes of every grey and
// size, some the size of the code's markers) with the code covering `share` of it, half of the
// pictures inside the screen's dark frame, half straight over the clutter.
GreyImage busyPhoto(const std::vector<uint8_t>& blob, int width, int height, double share, std::mt19937& rng);

}  // namespace brennic_visual_code::pictures
