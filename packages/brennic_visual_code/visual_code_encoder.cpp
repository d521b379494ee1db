/*
 * Turns a payload into the bit sequence to draw and sampled bits back into a payload, with the
 * Reed-Solomon codec in between. Both directions must keep the same bit order.
 */
#include "packages/brennic_visual_code/visual_code_encoder.h"

#include <stdexcept>
#include <string>

#include "packages/brennic_visual_code/visual_code_format.h"

namespace brennic_visual_code {

std::vector<bool> VisualCodeEncoder::encodeToBits(const std::vector<uint8_t>& blob) const {
  if (blob.size() != kPayloadBytes)
    throw std::invalid_argument("Blob must be " + std::to_string(kPayloadBytes) + " bytes, got " +
                                std::to_string(blob.size()));
  const auto word = rs_.encode(blob);
  std::vector<bool> bits;
  bits.reserve(word.size() * 8);
  for (uint8_t b : word)
    for (int i = 7; i >= 0; --i) bits.push_back(((b >> i) & 1) != 0);
  return bits;
}

std::optional<std::vector<uint8_t>> VisualCodeEncoder::decodeFromBits(const std::vector<bool>& bits) const {
  // Surplus bits are ignored; too few give an empty result, as does a word the codec cannot
  // correct.
  if (bits.size() < static_cast<size_t>(VisualCodeFormat::kDataBits)) return std::nullopt;
  std::vector<uint8_t> word(VisualCodeFormat::kDataBits / 8, 0);
  // The bits 1,0,0,0,0,0,0,1 become 0x81.
  for (size_t i = 0; i < word.size(); ++i)
    for (int j = 0; j < 8; ++j)
      if (bits[8 * i + j]) word[i] |= static_cast<uint8_t>(0x80 >> j);
  return rs_.decode(word);
}

}  // namespace brennic_visual_code
