#pragma once

#include <array>
#include <optional>
#include <vector>

#include "packages/brennic_visual_code/marker_search.h"
#include "packages/brennic_visual_code/visual_code_format.h"

namespace brennic_visual_code {

// Code point -> picture point: x = (h0 u + h1 v + h2) / w, y = (h3 u + h4 v + h5) / w,
// w = h6 u + h7 v + 1 (h6 = h7 = 0 for an affine fit).
struct CodeFit {
  std::array<double, 8> h{};

  CodePoint map(double u, double v) const;
  // Picture pixels per code radius around the centre (the square root of the Jacobian there).
  double unitScale() const;
};

std::optional<CodeFit> solveAffine(const std::array<CodePoint, 3>& code, const std::array<CodePoint, 3>& picture);
std::optional<CodeFit> solveHomography(const std::array<CodePoint, 4>& code, const std::array<CodePoint, 4>& picture);

// Reads the data slots through a fit: the mean grey of a small window per slot.
class BitSampler {
 public:
  BitSampler();

  // `refine`: each window moves to the darkest spot within a fraction of a ring step, which
  // absorbs the error of a fit that is only roughly right.
  std::vector<double> sample(const Integral& picture, const CodeFit& fit, double scale, bool refine) const;
  // Dark is 1. Local: each slot against the darkest and lightest of its neighbours on the code,
  // so glare or shading over part of the code moves the split with it.
  std::vector<bool> localBits(const std::vector<double>& values) const;
  std::vector<bool> globalBits(const std::vector<double>& values) const;

 private:
  std::vector<VisualCodeSlot> slots_;
  std::vector<std::vector<int>> neighbours_;
};

}  // namespace brennic_visual_code
