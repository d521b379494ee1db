#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace brennic_visual_code {

// Systematic Reed-Solomon code over GF(2^8) (polynomial 0x11d, generator 2) with 24 parity
// bytes: corrects up to 12 wrong bytes anywhere in the codeword. Immutable once built.
class ReedSolomon {
 public:
  static constexpr int kParity = 24;
  using Poly = std::vector<uint8_t>;

  ReedSolomon();

  std::vector<uint8_t> encode(const std::vector<uint8_t>& message) const;
  // The first n - parity bytes after correction, or nothing when the word cannot be corrected.
  std::optional<std::vector<uint8_t>> decode(const std::vector<uint8_t>& codeword, int parity = kParity) const;

  Poly syndromes(const std::vector<uint8_t>& codeword, int parity = kParity) const;

  uint8_t mul(uint8_t a, uint8_t b) const;
  uint8_t div(uint8_t y, uint8_t z) const;
  uint8_t inverse(uint8_t x) const;
  uint8_t pow(int k) const;

 private:
  Poly polyScale(const Poly& p, uint8_t x) const;
  Poly polyAdd(const Poly& p, const Poly& q) const;
  Poly polyMul(const Poly& p, const Poly& q) const;
  uint8_t polyEval(const Poly& p, uint8_t x) const;

  std::array<uint8_t, 512> exp_{};
  std::array<uint8_t, 256> log_{};
  Poly generator_;
};

}  // namespace brennic_visual_code
