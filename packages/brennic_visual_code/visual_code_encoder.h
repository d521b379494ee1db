#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "packages/brennic_visual_code/reed_solomon.h"

namespace brennic_visual_code {

// 77 payload bytes <-> the 808 drawn bits: RS(101, 77), byte 0 first, most significant bit first.
class VisualCodeEncoder {
 public:
  static constexpr size_t kPayloadBytes = 77;

  // Throws std::invalid_argument for a payload of another length.
  std::vector<bool> encodeToBits(const std::vector<uint8_t>& blob) const;
  std::optional<std::vector<uint8_t>> decodeFromBits(const std::vector<bool>& bits) const;
  const ReedSolomon& codec() const { return rs_; }

 private:
  ReedSolomon rs_;
};

}  // namespace brennic_visual_code
