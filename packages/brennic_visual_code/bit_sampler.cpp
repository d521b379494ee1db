/*
 * Solves the mapping from code coordinates to picture pixels and reads the data bits through it.
 * Three or four marker pairs give a CodeFit, sample maps each slot through it to a grey value, and
 * localBits or globalBits turns the values into bits in slot order. The neighbour lists hold slot
 * indexes, so localBits needs a vector with one value per slot, as sample returns it.
 */
#include "packages/brennic_visual_code/bit_sampler.h"

#include <algorithm>
#include <cmath>

namespace brennic_visual_code {
namespace {

constexpr int kNeighbours = 20;

double det3(const double m[3][3]) {
  return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) - m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
         m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
}

// Cramer's rule: column c is replaced by the right-hand side and the determinants divided. The
// caller must have ruled out a det of zero.
std::array<double, 3> solve3(const double m[3][3], const double rhs[3], double det) {
  std::array<double, 3> out{};
  for (int c = 0; c < 3; ++c) {
    double t[3][3];
    for (int r = 0; r < 3; ++r)
      for (int k = 0; k < 3; ++k) t[r][k] = k == c ? rhs[r] : m[r][k];
    out[c] = det3(t) / det;
  }
  return out;
}

// Gauss-Jordan elimination in place: b ends as the solution and a is used up.
bool solveLinear(std::array<std::array<double, 8>, 8>& a, std::array<double, 8>& b) {
  for (int i = 0; i < 8; ++i) {
    int pivot = i;
    for (int j = i + 1; j < 8; ++j)
      if (std::fabs(a[j][i]) > std::fabs(a[pivot][i])) pivot = j;
    // The largest entry left in the column is practically zero, so the equations do not fix a
    // single solution, as when two code points coincide.
    if (std::fabs(a[pivot][i]) < 1e-12) return false;
    std::swap(a[pivot], a[i]);
    std::swap(b[pivot], b[i]);
    for (int j = 0; j < 8; ++j) {
      if (j == i || a[j][i] == 0) continue;
      const double f = a[j][i] / a[i][i];
      // Columns before i are already zero in row i, so the work starts at i.
      for (int k = i; k < 8; ++k) a[j][k] -= f * a[i][k];
      b[j] -= f * b[i];
    }
  }
  for (int j = 0; j < 8; ++j) b[j] /= a[j][j];
  return true;
}

// Otsu's method: picks the grey that best separates two classes and returns the last grey of the
// dark one. Of equal splits the first wins, so values of 10 and 200 give 10. With a single grey
// nothing is compared and 127 stays.
int otsuOf(const std::vector<double>& values) {
  std::array<double, 256> h{};
  for (double v : values) h[std::clamp(static_cast<int>(v), 0, 255)] += 1;
  const double n = static_cast<double>(values.size());
  double total = 0;
  for (int v = 0; v < 256; ++v) total += v * h[v];
  double wB = 0, sumB = 0, best = -1;
  int t = 127;
  for (int v = 0; v < 256; ++v) {
    wB += h[v];
    if (wB == 0) continue;
    if (wB == n) break;
    sumB += v * h[v];
    const double d = sumB / wB - (total - sumB) / (n - wB);
    const double between = wB * (n - wB) * d * d;
    if (between > best) {
      best = between;
      t = v;
    }
  }
  return t;
}

}  // namespace

CodePoint CodeFit::map(double u, double v) const {
  const double w = h[6] * u + h[7] * v + 1;
  // Close to the horizon of the perspective the division would blow up.
  if (std::fabs(w) < 1e-9) return {0, 0};
  return {(h[0] * u + h[1] * v + h[2]) / w, (h[3] * u + h[4] * v + h[5]) / w};
}

double CodeFit::unitScale() const {
  const CodePoint o = map(0, 0), du = map(0.05, 0), dv = map(0, 0.05);
  // Area of the small parallelogram that two steps of 0.05 span in the picture. With 100 px per
  // radius it is 25, and its root 5 over 0.05 gives 100 again.
  const double cross = (du.u - o.u) * (dv.v - o.v) - (du.v - o.v) * (dv.u - o.u);
  return std::sqrt(std::fabs(cross)) / 0.05;
}

std::optional<CodeFit> solveAffine(const std::array<CodePoint, 3>& code, const std::array<CodePoint, 3>& picture) {
  double m[3][3];
  for (int i = 0; i < 3; ++i) {
    m[i][0] = code[i].u;
    m[i][1] = code[i].v;
    m[i][2] = 1;
  }
  const double det = det3(m);
  // Three code points on one line have no area and fix no affine map.
  if (det == 0 || std::fabs(det) < 1e-9) return std::nullopt;
  const double xs[3] = {picture[0].u, picture[1].u, picture[2].u};
  const double ys[3] = {picture[0].v, picture[1].v, picture[2].v};
  const auto abc = solve3(m, xs, det);
  const auto def = solve3(m, ys, det);
  CodeFit fit;
  fit.h = {abc[0], abc[1], abc[2], def[0], def[1], def[2], 0, 0};
  return fit;
}

std::optional<CodeFit> solveHomography(const std::array<CodePoint, 4>& code, const std::array<CodePoint, 4>& picture) {
  std::array<std::array<double, 8>, 8> a{};
  std::array<double, 8> b{};
  for (int i = 0; i < 4; ++i) {
    const double u = code[i].u, v = code[i].v, x = picture[i].u, y = picture[i].v;
    // Multiplying x = (...) / w by w and moving the h6 and h7 terms to the left makes the equation
    // linear; the constant 1 in w leaves x on the right. The next row does the same for y.
    a[2 * i] = {u, v, 1, 0, 0, 0, -u * x, -v * x};
    b[2 * i] = x;
    a[2 * i + 1] = {0, 0, 0, u, v, 1, -u * y, -v * y};
    b[2 * i + 1] = y;
  }
  if (!solveLinear(a, b)) return std::nullopt;
  CodeFit fit;
  fit.h = b;
  return fit;
}

BitSampler::BitSampler() {
  const auto& all = VisualCodeFormat::buildSlots();
  slots_.assign(all.begin(), all.begin() + VisualCodeFormat::kDataBits);
  const int n = static_cast<int>(slots_.size());
  neighbours_.resize(n);
  std::vector<std::pair<double, int>> d(n);
  for (int i = 0; i < n; ++i) {
    const double ui = slots_[i].radius * std::cos(slots_[i].angle), vi = slots_[i].radius * std::sin(slots_[i].angle);
    for (int j = 0; j < n; ++j) {
      const double uj = slots_[j].radius * std::cos(slots_[j].angle), vj = slots_[j].radius * std::sin(slots_[j].angle);
      d[j] = {std::hypot(ui - uj, vi - vj), j};
    }
    // One more than kNeighbours because the slot itself, at distance 0, is among them. There must
    // be more than kNeighbours slots.
    std::partial_sort(d.begin(), d.begin() + kNeighbours + 1, d.end());
    for (int k = 0; k <= kNeighbours; ++k) neighbours_[i].push_back(d[k].second);  // itself included
  }
}

std::vector<double> BitSampler::sample(const Integral& picture, const CodeFit& fit, double scale, bool refine) const {
  // A slot that is skipped below keeps 255 and so reads as light.
  std::vector<double> values(slots_.size(), 255);
  for (size_t i = 0; i < slots_.size(); ++i) {
    const auto& s = slots_[i];
    const double u = scale * s.radius * std::cos(s.angle), v = scale * s.radius * std::sin(s.angle);
    const CodePoint p = fit.map(u, v);
    // Local pixel size of a ring step, so perspective shrinks the windows with the code.
    const CodePoint q = fit.map(u + 0.05 * std::cos(s.angle), v + 0.05 * std::sin(s.angle));
    const double step = std::hypot(q.u - p.u, q.v - p.v);
    // A fit that folds the code (a wrong fourth marker) can blow a slot up to any size; such a
    // slot reads as paper, and the window work stays bounded.
    if (!std::isfinite(step) || step > 0.25 * std::max(picture.width, picture.height) || !std::isfinite(p.u) ||
        !std::isfinite(p.v) || std::fabs(p.u) > 1e6 || std::fabs(p.v) > 1e6)
      continue;
    // Half the window's side, growing with the local scale: a step of 5 px gives 1, a 3 x 3
    // window, and a step of 40 px gives 7, a 15 x 15 window.
    const int r = std::max(0, static_cast<int>(std::lround(0.019 * step / 0.05 * 0.45)));
    const int px = static_cast<int>(std::lround(p.u)), py = static_cast<int>(std::lround(p.v));
    if (!refine) {
      values[i] = picture.boxMean(px - r, py - r, px + r, py + r);
      continue;
    }
    // A fifth of the step, held within 1..6 px, so the search area stays small: 20 px gives 4.
    const int search = std::clamp(static_cast<int>(std::lround(0.2 * step)), 1, 6);
    double best = 256;
    for (int dy = -search; dy <= search; ++dy)
      for (int dx = -search; dx <= search; ++dx) {
        // Keeps the offsets within a disc, so no direction reaches further than another.
        if (dx * dx + dy * dy > search * search) continue;
        best = std::min(best, picture.boxMean(px + dx - r, py + dy - r, px + dx + r, py + dy + r));
      }
    values[i] = best;
  }
  return values;
}

std::vector<bool> BitSampler::localBits(const std::vector<double>& values) const {
  std::vector<double> sorted = values;
  std::sort(sorted.begin(), sorted.end());
  // The range between the 5th and 95th percentile, so a few extreme slots do not set it. values
  // must not be empty.
  const double spread = sorted[sorted.size() * 95 / 100] - sorted[sorted.size() * 5 / 100];
  const int global = otsuOf(values);
  std::vector<bool> bits(values.size());
  std::vector<double> local;
  for (size_t i = 0; i < values.size(); ++i) {
    local.clear();
    for (int j : neighbours_[i]) local.push_back(values[j]);
    std::sort(local.begin(), local.end());
    // Averaging three values at each end softens a single misread slot.
    const double lo = (local[0] + local[1] + local[2]) / 3;
    const size_t n = local.size();
    const double hi = (local[n - 1] + local[n - 2] + local[n - 3]) / 3;
    // Neighbours of nearly one grey hold no contrast to split, so the split of the whole code
    // serves there. With spread 200, lo 60 and hi 180 split at 120, while lo 180 and hi 220 differ
    // by less than 60 and fall back.
    const double split = hi - lo < 0.3 * spread ? global : (lo + hi) / 2;
    bits[i] = values[i] < split;
  }
  return bits;
}

std::vector<bool> BitSampler::globalBits(const std::vector<double>& values) const {
  const int t = otsuOf(values);
  std::vector<bool> bits(values.size());
  // The threshold itself counts as dark, since otsuOf returns the last grey of the dark class.
  for (size_t i = 0; i < values.size(); ++i) bits[i] = values[i] <= t;
  return bits;
}

}  // namespace brennic_visual_code
