/*
 * Draws visual codes, spoils the pictures in controlled ways and requires the decoder to return
 * the exact blob or nothing. Pictures enter as encoded files, as grey images or as raw pixels, and
 * the diagnostics name the stage a reading reached. Refusal matters as much as reading here: a
 * wrong blob fails a test outright, while the corpus of spoiled pictures tolerates a small share
 * of unread ones. Blobs that should be read start with byte 1, since a valid word with another
 * first byte is refused.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>

#include "packages/brennic_visual_code/visual_code_decoder.h"
#include "packages/brennic_visual_code/visual_code_encoder.h"
#include "packages/brennic_visual_code/visual_code_raster.h"
#include "tests/packages/brennic_visual_code/code_pictures.h"

using namespace brennic_visual_code;
namespace pic = brennic_visual_code::pictures;

namespace {

// Takes two digits at a time and stops at the terminator, so an odd last digit would be dropped
// silently; the caller therefore checks for 77 bytes.
std::vector<uint8_t> fromHex(const char* hex) {
  std::vector<uint8_t> out;
  for (const char* p = hex; p[0] && p[1]; p += 2) out.push_back(static_cast<uint8_t>(std::stoi(std::string(p, 2), nullptr, 16)));
  return out;
}

// Starts from bits instead of a blob, so a test can draw a damaged word that the encoder would
// never produce. The row stride is in bytes: four channels per pixel.
GreyImage rasterOfBits(const std::vector<bool>& bits, int size) {
  const auto rgba = VisualCodeRaster::rgba(bits, size);
  return greyFromPixels(rgba.data(), size, size, size * 4, 4);
}

}  // namespace

// Besides two mixed blobs, this covers the extremes after the format byte: nearly all zeros, hence
// mostly small dots, and all ones, hence mostly large ones. It goes through PNG, so the file
// decoding is exercised too.
TEST(VisualCodeDecoder, FixedBlobsReadAtFullCrop) {
  const char* blobs[] = {
      "016ee9f7b8e80f1256b043851c5618b875e165754046b3a2ce1caa8e4e2ed3c6e07e4f1ae5f57"
      "6b074492810301af4caa783781cc4d5485f65a8bb61f271f5b358f8669a31d821c7c1279740cc",
      "0175eb799f7861f0f9da755b6faa445c8fe0a4d231057d29c0b8856183f2ab505cb12d1fc1dc0"
      "adcecf54acc6fbc1b7e86d40ca40bac8629c2181210c810f342ba35ced2021ad1d46e1dcf8194",
      "01000000000000000000000000000000000000000000000000000000000000000000000000000"
      "00000000000000000000000000000000000000000000000000000000000000000000000000080",
      "01fffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff"
      "fffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff",
  };
  const VisualCodeDecoder decoder;
  for (const char* hex : blobs) {
    const auto blob = fromHex(hex);
    ASSERT_EQ(blob.size(), 77u) << hex;
    const auto result = decoder.decodeDetailed(rasterVisualCodePng(blob, 1024));
    ASSERT_TRUE(result.bytes) << hex << " stage " << result.diagnostics.stage;
    EXPECT_EQ(*result.bytes, blob);
    EXPECT_EQ(result.diagnostics.stage, "ok");
    EXPECT_EQ(result.diagnostics.crop, "full");
    EXPECT_EQ(result.diagnostics.imageWidth, 1024);
  }
}

// The fault this guards against: dots fitted as markers sample a few 1-bits, and the code
// "corrects" them to the all-zero word, which a caller would take for a blob.
TEST(VisualCodeDecoder, NeverReadsAnImplausibleWord) {
  const VisualCodeDecoder decoder;
  const VisualCodeEncoder encoder;
  // The all-zero code, and a code that is the zero word with 12 damaged bytes.
  auto nearZero = encoder.encodeToBits(std::vector<uint8_t>(77, 0));
  // Sets one bit in each of bytes 0, 8, 16 up to 88: twelve wrong bytes, exactly what the error
  // correction can still undo.
  for (int byte = 0; byte < 12; ++byte) nearZero[8 * (byte * 8) + 3] = true;
  // Shows that the bit decoder alone accepts this word as zeros, so the refusal below has to come
  // from the picture decoder.
  ASSERT_EQ(*encoder.decodeFromBits(nearZero), std::vector<uint8_t>(77, 0));
  for (const auto& bits : {encoder.encodeToBits(std::vector<uint8_t>(77, 0)), nearZero}) {
    const auto result = decoder.decodeLuminanceDetailed(rasterOfBits(bits, 1024));
    EXPECT_FALSE(result.bytes);
    // An implausible word ends in the same stage as a failed correction, so callers cannot tell
    // the two apart by stage.
    EXPECT_EQ(result.diagnostics.stage, "rs_fail");
  }
  // A valid code whose first byte is not the transfer format byte.
  std::vector<uint8_t> other(77, 0x33);
  // The parity is computed after this change and matches, which leaves the first byte as the
  // reason for refusal.
  other[0] = 0x02;
  EXPECT_FALSE(decoder.decodeLuminanceDetailed(rasterOfBits(encoder.encodeToBits(other), 1024)).bytes);
  // The centre of a code holds only data dots: nothing may be read from them.
  std::mt19937 rng(5);
  for (int i = 0; i < 6; ++i) {
    const GreyImage full = pic::rasterGrey(pic::randomBlob(rng), 1024);
    // The crop reaches about 368 pixels from the centre, while the top marker's centre sits 0.84 *
    // 460.8 = 387 pixels out, so that marker is cut through and its centre lost.
    const int side = 737, left = (1024 - side) / 2;
    GreyImage crop{side, side, std::vector<uint8_t>(static_cast<size_t>(side) * side)};
    for (int y = 0; y < side; ++y)
      for (int x = 0; x < side; ++x) crop.px[static_cast<size_t>(y) * side + x] = full.at(left + x, left + y);
    EXPECT_FALSE(decoder.decodeLuminanceDetailed(crop).bytes) << i;
  }
}

TEST(VisualCodeDecoder, StagesOfFailure) {
  const VisualCodeDecoder decoder;
  const auto garbage = decoder.decodeDetailed({'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e'});
  EXPECT_FALSE(garbage.bytes);
  EXPECT_EQ(garbage.diagnostics.stage, "no_image");
  // The crop is named even when no picture could be decoded.
  EXPECT_EQ(garbage.diagnostics.crop, "full");
  EXPECT_FALSE(decoder.decode({}));

  GreyImage white{300, 200, std::vector<uint8_t>(300 * 200, 255)};
  const auto blank = decoder.decodeLuminanceDetailed(white);
  EXPECT_EQ(blank.diagnostics.stage, "blobs");
  // A uniform picture still yields a defined threshold, and white lies above it, so no dark region
  // is found and the search ends at the blob stage.
  EXPECT_EQ(blank.diagnostics.threshold, 127);
  EXPECT_EQ(blank.diagnostics.blobCount, 0);

  // Entirely black and very small; just the absence of a result is required, not a particular
  // stage.
  GreyImage tiny{50, 40, std::vector<uint8_t>(50 * 40, 0)};
  EXPECT_FALSE(decoder.decodeLuminanceDetailed(tiny).bytes);
  // RGB pixels straight from a camera buffer.
  std::vector<uint8_t> blob(77, 0xc3);
  // Without the format byte the decoder would refuse the blob, however well the pixels were read.
  blob[0] = 1;
  const GreyImage g = pic::rasterGrey(blob, 700);
  std::vector<uint8_t> rgb(g.px.size() * 3);
  for (size_t i = 0; i < g.px.size(); ++i) rgb[3 * i] = rgb[3 * i + 1] = rgb[3 * i + 2] = g.px[i];
  // The fourth argument is the row length in bytes, not pixels, and the last is the channel count.
  const auto fromRgb = decoder.decodePixelsDetailed(rgb.data(), 700, 700, 700 * 3, 3);
  ASSERT_TRUE(fromRgb.bytes);
  EXPECT_EQ(*fromRgb.bytes, blob);
  EXPECT_GT(fromRgb.diagnostics.rsAttempts, 0);
}

class VisualCodeRandomBlobs : public ::testing::TestWithParam<int> {};

TEST_P(VisualCodeRandomBlobs, EveryBlobReadsBackExactly) {
  const VisualCodeDecoder decoder;
  // The size also feeds the seed, so the two sizes run through different blobs.
  std::mt19937 rng(1000 + GetParam());
  int read = 0;
  for (int i = 0; i < 200; ++i) {
    const auto blob = pic::randomBlob(rng);
    const auto result = decoder.decodeLuminanceDetailed(pic::rasterGrey(blob, GetParam()));
    // A fatal assertion, because the next line dereferences the result; the message names the
    // stage that gave up.
    ASSERT_TRUE(result.bytes) << i << " stage " << result.diagnostics.stage;
    ASSERT_EQ(*result.bytes, blob) << i;
    ++read;
  }
  EXPECT_EQ(read, 200);
}

INSTANTIATE_TEST_SUITE_P(DisplaySizes, VisualCodeRandomBlobs, ::testing::Values(640, 1024));

// The pixel sizes follow from the display rule: 220 at 1x gives 550 and is raised to 640, 280 at
// 1x gives 700, and 280 at 3x gives 2100 and is capped at 1600.
TEST(VisualCodeDecoder, EveryDisplaySizeReads) {
  const VisualCodeDecoder decoder;
  std::mt19937 rng(77);
  // The on-screen sizes (280, 220, 230 logical px at 1x to 3x, times 2.5, within 640..1600).
  for (int size : {640, 700, 825, 1024, 1200, 1400, 1600}) {
    for (int i = 0; i < 3; ++i) {
      const auto blob = pic::randomBlob(rng);
      const auto result = decoder.decode(rasterVisualCodePng(blob, size));
      ASSERT_TRUE(result) << size;
      EXPECT_EQ(*result, blob) << size;
    }
  }
}

// One way of spoiling a picture. `make` receives the generator that has just produced the blob, so
// its random angles or noise continue the same sequence, and changing how much it draws changes
// the blobs that follow.
struct Condition {
  const char* name;
  int count;
  std::function<GreyImage(const std::vector<uint8_t>&, std::mt19937&)> make;
};

class VisualCodeCorpus : public ::testing::TestWithParam<Condition> {};

TEST_P(VisualCodeCorpus, ReadsAtLeast95PercentAndNothingWrong) {
  const Condition& c = GetParam();
  const VisualCodeDecoder decoder;
  // Seeding from the name keeps a condition's pictures the same when the table is reordered. The
  // value of std::hash depends on the standard library, so another platform may see different
  // pictures.
  std::mt19937 rng(std::hash<std::string>{}(c.name) & 0xffff);
  int read = 0, wrong = 0;
  for (int i = 0; i < c.count; ++i) {
    const auto blob = pic::randomBlob(rng);
    const auto result = decoder.decodeLuminanceDetailed(c.make(blob, rng));
    // An unread picture lowers the rate but is not wrong; only a returned blob that differs counts
    // as that.
    if (!result.bytes) continue;
    (*result.bytes == blob ? read : wrong) += 1;
  }
  std::printf("[ corpus   ] %-14s %d/%d read (%.0f %%), %d wrong\n", c.name, read, c.count, 100.0 * read / c.count,
              wrong);
  EXPECT_EQ(wrong, 0);
  // Integer form of 95 %. With 20 pictures one miss is allowed (1900 >= 1900) and with 40 two, but
  // with 4, 5 or 6 every picture must read: 5 of 6 gives 500 against 570.
  EXPECT_GE(read * 100, c.count * 95);
}

namespace {
using Quad = std::array<std::array<double, 2>, 4>;
double uniform(std::mt19937& rng, double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng); }

// Far edge half the near one, on a random side of the code.
GreyImage perspective(const GreyImage& code, std::mt19937& rng) {
  // Corners follow the order warp expects: top-left, top-right, bottom-right, bottom-left. For s =
  // 1024 the first quad squeezes the top edge to 256..768, half the bottom edge; the others do the
  // same to the right, bottom and left edges.
  const double s = code.width;
  const Quad quads[4] = {{{{s / 4, 0}, {3 * s / 4, 0}, {s, s}, {0, s}}},
                         {{{0, 0}, {s, s / 4}, {s, 3 * s / 4}, {0, s}}},
                         {{{0, 0}, {s, 0}, {3 * s / 4, s}, {s / 4, s}}},
                         {{{0, s / 4}, {s, 0}, {s, s}, {0, 3 * s / 4}}}};
  return pic::warp(code, code.width, code.height, quads[rng() % 4], 255);
}

// Large pictures get small counts to limit the running time. The names become test name suffixes,
// so they must be unique and hold only letters, digits and underscores.
const Condition kConditions[] = {
    {"clean_640", 20, [](const auto& b, auto&) { return pic::rasterGrey(b, 640); }},
    {"clean_1600", 6, [](const auto& b, auto&) { return pic::rasterGrey(b, 1600); }},
    {"rotation", 20, [](const auto& b, auto& r) { return pic::rotate(pic::rasterGrey(b, 800), uniform(r, 0, 360)); }},
    {"scale", 20, [](const auto& b, auto& r) { return pic::scale(pic::rasterGrey(b, 1024), uniform(r, 0.4, 1.6)); }},
    {"blur_sigma5", 20, [](const auto& b, auto&) { return pic::blur(pic::rasterGrey(b, 1024), 5); }},
    {"jpeg_q60", 20, [](const auto& b, auto&) { return pic::jpeg(pic::rasterGrey(b, 1024), 60); }},
    {"jpeg_q15", 20, [](const auto& b, auto&) { return pic::jpeg(pic::rasterGrey(b, 1024), 15); }},
    {"noise_sigma20", 20, [](const auto& b, auto& r) { return pic::noise(pic::rasterGrey(b, 1024), 20, r); }},
    {"perspective", 20, [](const auto& b, auto& r) { return perspective(pic::rasterGrey(b, 1024), r); }},
    {"glare", 20,
     [](const auto& b, auto& r) {
       // The order in which the two centre coordinates are drawn is up to the compiler, which does
       // not matter for their range as both use 0.3 to 0.7.
       return pic::glare(pic::rasterGrey(b, 1024), uniform(r, 0.3, 0.7), uniform(r, 0.3, 0.7), 0.25, 0.7);
     }},
    {"low_contrast", 20, [](const auto& b, auto&) { return pic::contrast(pic::rasterGrey(b, 1024), 100, 160); }},
    {"mirror", 20,
     [](const auto& b, auto& r) { return pic::mirror(pic::rotate(pic::rasterGrey(b, 800), uniform(r, 0, 360))); }},
    {"photo_12mp", 4, [](const auto& b, auto& r) { return pic::photo12mp(b, true, 0.2, r); }},
    {"busy_background", 40, [](const auto& b, auto& r) { return pic::busyPhoto(b, 1600, 1200, uniform(r, 0.15, 0.4), r); }},
    {"busy_12mp", 5, [](const auto& b, auto& r) { return pic::busyPhoto(b, 4000, 3000, 0.2, r); }},
};
}  // namespace

INSTANTIATE_TEST_SUITE_P(Conditions, VisualCodeCorpus, ::testing::ValuesIn(kConditions),
                         [](const auto& info) { return std::string(info.param.name); });

// The blob is empty because no code is drawn. The stage is left open, as clutter may get past the
// early ones before the search gives up.
TEST(VisualCodeDecoder, PhotoWithoutCodeFindsNothing) {
  const VisualCodeDecoder decoder;
  std::mt19937 rng(9);
  const auto result = decoder.decodeLuminanceDetailed(pic::photo12mp({}, false, 0, rng));
  EXPECT_FALSE(result.bytes);
  EXPECT_NE(result.diagnostics.stage, "ok");
}
