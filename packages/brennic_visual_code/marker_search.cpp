/*
 * Finds groups of three blobs that may be the code's markers. A grey picture becomes a dark mask,
 * by one threshold or by comparison with local means from an Integral; markerCandidates collects
 * the compact blobs of the mask, and chooseTriples ranks their combinations by likeness to the
 * format's marker triangle. The mask must match the given width and height, row by row. Triples
 * refer to candidates by index, so they hold only for the same unchanged list.
 */
#include "packages/brennic_visual_code/marker_search.h"

#include <algorithm>
#include <cmath>

#include "packages/brennic_visual_code/visual_code_format.h"

namespace brennic_visual_code {
namespace {

double dist(double x0, double y0, double x1, double y1) { return std::hypot(x0 - x1, y0 - y1); }

}  // namespace

Integral::Integral(const GreyImage& img) : width(img.width), height(img.height) {
  // One extra row and column of zeros at the top and left, so a box touching those edges needs no
  // special case.
  sum.assign(static_cast<size_t>(width + 1) * (height + 1), 0);
  for (int y = 0; y < height; ++y) {
    uint64_t row = 0;
    for (int x = 0; x < width; ++x) {
      row += img.at(x, y);
      // Each entry is the sum of the pixels above and to the left, its own included: this row so
      // far plus the entry above.
      sum[static_cast<size_t>(y + 1) * (width + 1) + x + 1] = sum[static_cast<size_t>(y) * (width + 1) + x + 1] + row;
    }
  }
}

// Corners are inclusive. The box is clipped to the picture and the mean taken over the clipped
// part, so windows at the border are not darkened.
double Integral::boxMean(int x0, int y0, int x1, int y1) const {
  x0 = std::max(x0, 0);
  y0 = std::max(y0, 0);
  x1 = std::min(x1, width - 1);
  y1 = std::min(y1, height - 1);
  // A box wholly outside reads as white paper.
  if (x1 < x0 || y1 < y0) return 255;
  const size_t w = static_cast<size_t>(width) + 1;
  // Whole area minus the part above, minus the part to the left, plus the corner that was taken
  // off twice. Four reads, whatever the box size.
  const uint64_t s = sum[(y1 + 1) * w + x1 + 1] - sum[static_cast<size_t>(y0) * w + x1 + 1] -
                     sum[(y1 + 1) * w + x0] + sum[static_cast<size_t>(y0) * w + x0];
  return static_cast<double>(s) / (static_cast<double>(x1 - x0 + 1) * (y1 - y0 + 1));
}

// Works on the histogram and returns the last grey of the dark class, which is why binarizeGlobal
// compares with <=. A picture of one grey, or an empty one, gives 127.
int otsuThreshold(const GreyImage& img) {
  std::array<uint64_t, 256> h{};
  for (uint8_t v : img.px) ++h[v];
  const double n = static_cast<double>(img.px.size());
  double total = 0;
  for (int v = 0; v < 256; ++v) total += static_cast<double>(v) * h[v];
  double wB = 0, sumB = 0, best = -1;
  int threshold = 127;
  for (int v = 0; v < 256; ++v) {
    wB += h[v];
    if (wB == 0) continue;
    // All pixels are in the dark class now; going on would divide by zero for the light one.
    if (wB == n) break;
    sumB += static_cast<double>(v) * h[v];
    const double d = sumB / wB - (total - sumB) / (n - wB);
    // Between-class variance up to a constant factor: class sizes times the squared difference of
    // their means.
    const double between = wB * (n - wB) * d * d;
    if (between > best) {
      best = between;
      threshold = v;
    }
  }
  return threshold;
}

std::vector<uint8_t> binarizeGlobal(const GreyImage& img, int threshold) {
  std::vector<uint8_t> dark(img.px.size());
  for (size_t i = 0; i < dark.size(); ++i) dark[i] = img.px[i] <= threshold;
  return dark;
}

std::vector<uint8_t> binarizeAdaptive(const GreyImage& img, const Integral& integral, int halfWindow, double ratio) {
  std::vector<uint8_t> dark(img.px.size());
  for (int y = 0; y < img.height; ++y)
    for (int x = 0; x < img.width; ++x) {
      const double mean = integral.boxMean(x - halfWindow, y - halfWindow, x + halfWindow, y + halfWindow);
      // Dark means clearly below the surroundings: with mean 200 and ratio 0.1, under 180. With a
      // positive ratio an even area stays light whatever its brightness.
      dark[static_cast<size_t>(y) * img.width + x] = img.at(x, y) < mean * (1 - ratio);
    }
  return dark;
}

std::vector<Blob> markerCandidates(const std::vector<uint8_t>& dark, int width, int height, int minArea,
                                   size_t maxCount) {
  const long total = static_cast<long>(width) * height;
  // Blobs over 5% of the picture are dropped, such as a dark background: 40000 pixels at 1000 x
  // 800.
  const long maxArea = std::lround(total * 0.05);
  std::vector<uint8_t> visited(dark.size(), 0);
  std::vector<int> stack;
  std::vector<Blob> blobs;
  for (long start = 0; start < total; ++start) {
    if (!dark[start] || visited[start]) continue;
    visited[start] = 1;
    // Flood fill with its own stack, so a large blob cannot exhaust the call stack. Pixels are
    // marked when pushed, so each enters it once.
    stack.assign(1, static_cast<int>(start));
    long count = 0;
    double sx = 0, sy = 0;
    int minX = width, maxX = -1, minY = height, maxY = -1;
    while (!stack.empty()) {
      const int p = stack.back();
      stack.pop_back();
      const int x = p % width, y = p / width;
      ++count;
      sx += x;
      sy += y;
      minX = std::min(minX, x);
      maxX = std::max(maxX, x);
      minY = std::min(minY, y);
      maxY = std::max(maxY, y);
      // Diagonal neighbours count as connected.
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
          const int nx = x + dx, ny = y + dy;
          if ((dx == 0 && dy == 0) || nx < 0 || ny < 0 || nx >= width || ny >= height) continue;
          const int q = ny * width + nx;
          if (dark[q] && !visited[q]) {
            visited[q] = 1;
            stack.push_back(q);
          }
        }
    }
    // Size is checked only after the whole blob is filled, so its other pixels are not taken up
    // again as new starts.
    if (count < minArea || count > maxArea) continue;
    const double bw = maxX - minX + 1, bh = maxY - minY + 1;
    // A disc fills about 0.79 of its box; chains of merged dots and strokes fill much less.
    if (count / (bw * bh) < 0.5) continue;
    const double aspect = bw / bh;
    // A disc seen at an angle becomes an ellipse, so up to 2.5 to 1 is accepted either way.
    if (aspect < 0.4 || aspect > 2.5) continue;
    blobs.push_back({sx / count, sy / count, static_cast<int>(count)});
  }
  // Sorting comes before the cut, so the largest blobs stay. Equal areas keep scan order, which
  // makes the result repeatable.
  std::stable_sort(blobs.begin(), blobs.end(), [](const Blob& a, const Blob& b) { return a.area > b.area; });
  if (blobs.size() > maxCount) blobs.resize(maxCount);
  return blobs;
}

// Dividing by the longest side and sorting makes the result independent of size, rotation and the
// order of the points: sides 3, 4, 5 give 0.6, 0.8, 1. Three coinciding points give zeros.
std::array<double, 3> sortedSides(const Blob& a, const Blob& b, const Blob& c) {
  std::array<double, 3> s = {dist(a.x, a.y, b.x, b.y), dist(b.x, b.y, c.x, c.y), dist(c.x, c.y, a.x, a.y)};
  const double m = std::max({s[0], s[1], s[2]});
  if (m == 0) return {0, 0, 0};
  for (double& v : s) v /= m;
  std::sort(s.begin(), s.end());
  return s;
}

std::array<double, 3> referenceShape() {
  const auto p = VisualCodeFormat::codeMarkerPoints();
  // The area is 0 because sortedSides reads only the centres.
  return sortedSides({p[0].u, p[0].v, 0}, {p[1].u, p[1].v, 0}, {p[2].u, p[2].v, 0});
}

std::vector<Triple> chooseTriples(const std::vector<Blob>& candidates, size_t keep) {
  const auto ref = referenceShape();
  std::vector<Triple> triples;
  const int n = static_cast<int>(candidates.size());
  double largest = 1;
  for (const Blob& b : candidates) largest = std::max(largest, static_cast<double>(b.area));
  // i < j < k takes each set of three once. The count grows with the cube of the candidates, 1140
  // for 20, so the list should be kept short beforehand.
  for (int i = 0; i < n; ++i)
    for (int j = i + 1; j < n; ++j)
      for (int k = j + 1; k < n; ++k) {
        const auto s = sortedSides(candidates[i], candidates[j], candidates[k]);
        // Zero for a triangle similar to the reference, mirrored ones included, as side lengths do
        // not tell them apart.
        double e = std::fabs(s[0] - ref[0]) + std::fabs(s[1] - ref[1]) + std::fabs(s[2] - ref[2]);
        // Markers differ in area by at most 1.8 x, and perspective adds a few times that; a triple
        // mixing a marker with a data dot is pushed back.
        const double big = std::max({candidates[i].area, candidates[j].area, candidates[k].area});
        const double small = std::min({candidates[i].area, candidates[j].area, candidates[k].area});
        if (big > 12 * small) continue;
        // A mild penalty, at most about 0.05 at the limit of 12. Areas must be above zero here.
        e += 0.02 * std::log(big / small);
        // Perspective bends the shape more than data dots grow: the markers are the largest blobs.
        const double median = candidates[i].area + candidates[j].area + candidates[k].area - big - small;
        e += 0.1 * std::log(largest / median);
        triples.push_back({{i, j, k}, e});
      }
  // Best match first, so the cut to keep drops the worst ones.
  std::stable_sort(triples.begin(), triples.end(),
                   [](const Triple& a, const Triple& b) { return a.shapeError < b.shapeError; });
  if (triples.size() > keep) triples.resize(keep);
  return triples;
}

}  // namespace brennic_visual_code
