/*
 * Pins down the data side of the visual code without drawing a picture: the slot layout, the error
 * correction and the payload bits. A 77-byte message gains 24 parity bytes to become a 101-byte
 * word, and the encoder turns that word into 808 bits for a layout of 899 slots. Random cases use
 * fixed generator seeds, and the exact damage limit of twelve bytes is tried both on raw words and
 * on bits.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <random>
#include <stdexcept>

#include "packages/brennic_visual_code/reed_solomon.h"
#include "packages/brennic_visual_code/visual_code_encoder.h"
#include "packages/brennic_visual_code/visual_code_format.h"

using namespace brennic_visual_code;

namespace {
constexpr double kPi = 3.14159265358979323846;

std::vector<uint8_t> randomBytes(std::mt19937& rng, size_t n) {
  std::vector<uint8_t> out(n);
  for (auto& b : out) b = static_cast<uint8_t>(rng() & 0xff);
  return out;
}

// Alters `count` distinct bytes (each to a different value).
void corrupt(std::vector<uint8_t>& word, int count, std::mt19937& rng, std::vector<int> forced = {}) {
  // The shuffled index list gives distinct positions, so `count` may not exceed the word's length.
  // Forced positions move to the front, so `count` must be at least their number for them to be
  // hit, and each must be a valid index because the result of find goes straight to erase.
  std::vector<int> positions(word.size());
  for (size_t i = 0; i < positions.size(); ++i) positions[i] = static_cast<int>(i);
  std::shuffle(positions.begin(), positions.end(), rng);
  for (int p : forced) {
    positions.erase(std::find(positions.begin(), positions.end(), p));
    positions.insert(positions.begin(), p);
  }
  // The mask lies in 1..255 and is never 0, so XOR changes the byte for certain.
  for (int i = 0; i < count; ++i) word[positions[i]] ^= static_cast<uint8_t>(1 + rng() % 255);
}
}  // namespace

TEST(VisualCodeFormat, SlotsPerRing) {
  const auto& slots = VisualCodeFormat::buildSlots();
  ASSERT_EQ(slots.size(), 899u);
  std::vector<int> perRing;
  double last = -1;
  for (const auto& s : slots) {
    // Counts a new ring whenever the radius changes, which relies on a ring's slots being adjacent
    // and carrying the identical double. Starting from -1 makes the first slot open ring 0.
    if (s.radius != last) perRing.push_back(0);
    last = s.radius;
    ++perRing.back();
  }
  EXPECT_EQ(perRing, (std::vector<int>{50, 57, 63, 69, 75, 82, 88, 72, 79, 84, 88, 92}));
  // The first eleven rings hold 807 slots, so index 807 opens the last ring; likewise the first
  // seven hold 484.
  EXPECT_NEAR(slots[807].radius, 0.95, 1e-9);
  EXPECT_EQ(slots[807].angle, 0);
  EXPECT_NEAR(slots[484].radius, 0.75, 1e-9);  // first slot of ring 7
  // Ring 7 (94 positions) keeps position 0, drops 1-5 and resumes at 6.
  EXPECT_EQ(slots[484].angle, 0);
  // Position 5 lies at 5 * 360 / 94 = 19.1 degrees, within 10 degrees of the marker at 10, while
  // position 6 at 23.0 degrees is clear of it.
  EXPECT_DOUBLE_EQ(slots[485].angle, 6 * 2 * kPi / 94);
}

TEST(VisualCodeFormat, NearMarkerAcrossTheSeam) {
  // 359 degrees is 11 away from the 10-degree marker when measured through 0, so it is not near.
  const struct {
    double degrees;
    bool near;
  } cases[] = {{359, false}, {0.5, true}, {0, false}, {10, true}, {19.99, true}, {20.01, false},
               {172.5, true}, {244.5, true}, {100.5, false}, {80.5, true}};
  for (const auto& c : cases) EXPECT_EQ(VisualCodeFormat::nearMarker(c.degrees * kPi / 180), c.near) << c.degrees;
  // Exactly 10 degrees from the 10-degree marker is not near (the test is strict).
  EXPECT_FALSE(VisualCodeFormat::nearMarker(0.0));
}

TEST(VisualCodeFormat, Markers) {
  const auto specs = VisualCodeFormat::allMarkerDrawSpecs();
  EXPECT_DOUBLE_EQ(specs[0].scale, 1.34);
  EXPECT_DOUBLE_EQ(specs[3].scale, 0.85);
  EXPECT_DOUBLE_EQ(VisualCodeFormat::fourthMarkerAngleRad(), 3.1764992386296798);
  const auto p = VisualCodeFormat::codeMarkerPoints();
  EXPECT_NEAR(p[0].u, 0, 1e-12);
  EXPECT_NEAR(p[0].v, 0.84, 1e-12);
}

TEST(ReedSolomon, GeneratorAndSyndromes) {
  const ReedSolomon rs;
  // The parity of a single 1 in the last message byte is the generator's tail: 24 bytes after the
  // leading 1, with the constant term (the product of all 24 roots) non-zero.
  std::vector<uint8_t> unit(77, 0);
  unit[76] = 1;
  const auto g = rs.encode(unit);
  EXPECT_NE(g[100], 0);
  std::mt19937 rng(7);
  for (int i = 0; i < 20; ++i) {
    const auto word = rs.encode(randomBytes(rng, 77));
    ASSERT_EQ(word.size(), 101u);
    for (uint8_t s : rs.syndromes(word)) EXPECT_EQ(s, 0);
  }
  // 0x80 doubled is 0x100, and 0x100 ^ 0x11d leaves 0x1d.
  EXPECT_EQ(rs.mul(0x80, 2), 0x1d);  // reduction by 0x11d
  EXPECT_EQ(rs.mul(rs.inverse(0x53), 0x53), 1);
}

// With 24 parity bytes, 24 / 2 = 12 wrong bytes at unknown places can be corrected. A word with 13
// errors could in principle fall within reach of another codeword, which is very rare, so the
// refusals hold for these seeded words rather than for every possible one.
TEST(ReedSolomon, CorrectsTwelveBytesAndRefusesThirteen) {
  const ReedSolomon rs;
  std::mt19937 rng(11);
  for (int trial = 0; trial < 100; ++trial) {
    const auto message = randomBytes(rng, 77);
    const auto word = rs.encode(message);
    for (int errors : {1, 5, 12}) {
      auto bad = word;
      // Byte 0, byte 100 (parity) and the rest anywhere.
      corrupt(bad, errors, rng, errors == 12 ? std::vector<int>{0, 100} : std::vector<int>{});
      const auto decoded = rs.decode(bad);
      ASSERT_TRUE(decoded) << trial << " " << errors;
      EXPECT_EQ(*decoded, message);
    }
    auto bad = word;
    corrupt(bad, 13, rng);
    EXPECT_FALSE(rs.decode(bad)) << trial;
  }
  EXPECT_EQ(*rs.decode(std::vector<uint8_t>(101, 0)), std::vector<uint8_t>(77, 0));
}

TEST(VisualCodeEncoder, BitsOfThePayload) {
  const VisualCodeEncoder encoder;
  const auto zeros = encoder.encodeToBits(std::vector<uint8_t>(77, 0));
  ASSERT_EQ(zeros.size(), 808u);
  EXPECT_EQ(std::count(zeros.begin(), zeros.end(), true), 0);

  std::mt19937 rng(3);
  const auto blob = randomBytes(rng, 77);
  const auto bits = encoder.encodeToBits(blob);
  // Bits run from the top of each byte down: k = 9 is byte 1 shifted right by 6. The 616 message
  // bits come first and the parity bits follow.
  for (int k = 0; k < 616; ++k) ASSERT_EQ(bits[k], ((blob[k / 8] >> (7 - k % 8)) & 1) != 0) << k;
  EXPECT_EQ(*encoder.decodeFromBits(bits), blob);

  auto slotsWide = bits;
  slotsWide.resize(899, true);  // entries past 808 are ignored
  EXPECT_EQ(*encoder.decodeFromBits(slotsWide), blob);
  auto shortList = bits;
  shortList.pop_back();
  EXPECT_FALSE(encoder.decodeFromBits(shortList));

  // Twelve altered bytes (any bits inside them) still read; thirteen do not.
  auto damaged = bits;
  // Damages bytes 0, 7, 14 up to 84, the last two being parity. The check at 12 runs before the
  // thirteenth byte is touched. Between three and eight bits flip in a byte, yet it counts as one
  // error.
  for (int byte = 0; byte < 13; ++byte) {
    if (byte == 12) {
      EXPECT_EQ(*encoder.decodeFromBits(damaged), blob);
    }
    for (int b = 0; b < 8; b += 1 + byte % 3) damaged[8 * (byte * 7) + b] = !damaged[8 * (byte * 7) + b];
  }
  EXPECT_FALSE(encoder.decodeFromBits(damaged));
}

TEST(VisualCodeEncoder, RefusesOtherLengths) {
  const VisualCodeEncoder encoder;
  try {
    encoder.encodeToBits(std::vector<uint8_t>(76, 1));
    FAIL();
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ(e.what(), "Blob must be 77 bytes, got 76");
  }
  EXPECT_THROW(encoder.encodeToBits({}), std::invalid_argument);
}
