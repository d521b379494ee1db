#include "packages/brennic_visual_code/visual_code_decoder.h"

#include <algorithm>
#include <cmath>

#include "packages/brennic_visual_code/marker_search.h"

namespace brennic_visual_code {
namespace {

// The marker search runs on a picture of at most this side, the sampling on one of at most twice it.
constexpr int kSearchSide = 1024;
constexpr int kSampleSide = 2048;
constexpr size_t kCandidates = 12;
constexpr size_t kTriples = 16;
// Reed-Solomon attempts per way of telling ink from paper: a hard perspective reads within about
// 300, and a picture that is no code stops here, so its time stays bounded (four passes at most).
// One budget for all passes let a busy background spend it on the passes that cannot see the
// code before the one that can.
constexpr int kAttemptBudget = 800;

int shrinkFactor(const GreyImage& g, int side) {
  const int m = std::max(g.width, g.height);
  return std::max(1, (m + side - 1) / side);
}

std::string summary(const Blob& b) {
  return "a=" + std::to_string(b.area) + " @" + std::to_string(std::lround(b.x)) + "," +
         std::to_string(std::lround(b.y));
}

// A blob fitted as a marker must have about the marker's size under that fit: ink dots of the
// data rings are a quarter of it, so a triple of dots never reaches sampling.
bool markerSized(const Blob& b, double unit, double scale, double searchToSample) {
  const double radius = std::sqrt(b.area / 3.14159265358979) * searchToSample;
  const double expected = 0.072 * unit * scale;
  return radius > 0.45 * expected && radius < 2.6 * expected;
}

}  // namespace

struct VisualCodeDecoder::Attempt {
  const Integral* sample = nullptr;
  double factor = 1;  // sampling pixels per search pixel
  const std::vector<Blob>* candidates = nullptr;
  VisualCodeDecodeDiagnostics* diagnostics = nullptr;
  int passAttempts = 0;
  std::optional<std::vector<uint8_t>> bytes;
};

VisualCodeDecoder::VisualCodeDecoder(uint8_t formatByte) : formatByte_(formatByte) {}

bool VisualCodeDecoder::plausible(const std::vector<uint8_t>& bytes) const {
  if (bytes.size() != VisualCodeEncoder::kPayloadBytes || bytes[0] != formatByte_) return false;
  return std::any_of(bytes.begin(), bytes.end(), [](uint8_t b) { return b != 0; });
}

bool VisualCodeDecoder::tryFit(Attempt& a, const CodeFit& fit, double scale) const {
  for (bool refine : {false, true}) {
    if (a.passAttempts >= kAttemptBudget) return false;
    const auto values = sampler_.sample(*a.sample, fit, scale, refine);
    for (bool local : {true, false}) {
      if (!local && refine) continue;
      ++a.diagnostics->rsAttempts;
      ++a.passAttempts;
      auto bytes = encoder_.decodeFromBits(local ? sampler_.localBits(values) : sampler_.globalBits(values));
      if (bytes && plausible(*bytes)) {
        a.bytes = std::move(bytes);
        return true;
      }
    }
  }
  return false;
}

bool VisualCodeDecoder::tryTriple(Attempt& a, const std::array<Blob, 3>& triple) const {
  static constexpr int kOrders[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 0, 2}, {1, 2, 0}, {2, 0, 1}, {2, 1, 0}};
  const auto code = VisualCodeFormat::codeMarkerPoints();
  const auto specs = VisualCodeFormat::allMarkerDrawSpecs();
  const CodePoint fourth = VisualCodeFormat::fourthMarkerPoint();
  const double f = a.factor;
  auto toSample = [f](const Blob& b) { return CodePoint{(b.x + 0.5) * f - 0.5, (b.y + 0.5) * f - 0.5}; };
  for (const auto& order : kOrders) {
    const std::array<Blob, 3> assigned = {triple[order[0]], triple[order[1]], triple[order[2]]};
    const std::array<CodePoint, 3> picture = {toSample(assigned[0]), toSample(assigned[1]), toSample(assigned[2])};
    const auto affine = solveAffine(code, picture);
    if (!affine) continue;
    const double unit = affine->unitScale();
    bool sized = unit > 0;
    for (int m = 0; m < 3 && sized; ++m) sized = markerSized(assigned[m], unit, specs[m].scale, f);
    if (!sized) continue;
    // The fourth marker: the marker-sized candidates nearest to where the affine fit puts it.
    // Strong perspective moves it far from that guess, so a few are tried, nearest first; only the
    // largest blobs qualify, as magnified data dots near the camera can match a far marker's size.
    const CodePoint predicted = affine->map(fourth.u, fourth.v);
    std::vector<std::pair<double, CodePoint>> fourths;
    for (const Blob& b : *a.candidates) {
      const CodePoint p = toSample(b);
      bool isMarker = false;
      for (const CodePoint& q : picture) isMarker = isMarker || std::hypot(p.u - q.u, p.v - q.v) < 0.1 * unit;
      if (isMarker || !markerSized(b, unit, specs[3].scale, f)) continue;
      const double d = std::hypot(p.u - predicted.u, p.v - predicted.v);
      if (d < 1.2 * unit) fourths.push_back({d, p});
    }
    std::sort(fourths.begin(), fourths.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
    if (fourths.size() > 3) fourths.resize(3);
    for (const auto& [d, p] : fourths) {
      const auto homography = solveHomography({code[0], code[1], code[2], fourth}, {picture[0], picture[1], picture[2], p});
      if (!homography) continue;
      // The perspective fit must keep the code's size near the affine one's, or the guess was wrong.
      const double ratio = homography->unitScale() / unit;
      if (ratio > 0.4 && ratio < 2.5 && tryFit(a, *homography, 1.0)) return true;
    }
    for (double scale : {1.0, 0.96, 1.04})
      if (tryFit(a, *affine, scale)) return true;
  }
  return false;
}

VisualCodeDecodeResult VisualCodeDecoder::decodeLuminanceDetailed(const GreyImage& grey) const {
  VisualCodeDecodeResult result;
  auto& diag = result.diagnostics;
  if (grey.width <= 0 || grey.height <= 0 || grey.px.size() != static_cast<size_t>(grey.width) * grey.height) {
    diag.stage = "blobs";
    return result;
  }
  const int sampleFactor = shrinkFactor(grey, kSampleSide);
  const int searchFactor = std::max(sampleFactor, shrinkFactor(grey, kSearchSide));
  const GreyImage sampled = shrink(grey, sampleFactor);
  const GreyImage search = searchFactor == sampleFactor ? sampled : shrink(grey, searchFactor);
  const Integral sampleIntegral(sampled);
  const Integral searchIntegral = searchFactor == sampleFactor ? sampleIntegral : Integral(search);

  diag.threshold = otsuThreshold(search);
  diag.stage = "blobs";
  Attempt attempt;
  attempt.sample = &sampleIntegral;
  attempt.factor = static_cast<double>(searchFactor) / sampleFactor;
  attempt.diagnostics = &diag;

  // Over the ways of telling ink from paper: the global threshold first (it keeps a busy
  // background's objects apart from the code's white disc), then local ones (glare, shading, low
  // contrast), coarse to fine. Each pass is bounded by the candidate and triple caps and its own
  // attempt budget.
  const int half = std::max(8, static_cast<int>(0.1 * std::max(search.width, search.height)));
  const int minArea = std::max(6, static_cast<int>(search.width * static_cast<double>(search.height) * 0.00002));
  for (int pass = 0; pass < 4; ++pass) {
    attempt.passAttempts = 0;
    std::vector<uint8_t> dark;
    if (pass == 0) dark = binarizeGlobal(search, diag.threshold);
    else if (pass == 1) dark = binarizeAdaptive(search, searchIntegral, half, 0.15);
    else if (pass == 2) dark = binarizeAdaptive(search, searchIntegral, half, 0.30);
    else dark = binarizeAdaptive(search, searchIntegral, half / 3, 0.08);
    const auto candidates = markerCandidates(dark, search.width, search.height, minArea, kCandidates);
    diag.blobCount = static_cast<int>(candidates.size());
    diag.blobSummary.clear();
    for (size_t i = 0; i < candidates.size() && i < 6; ++i) diag.blobSummary.push_back(summary(candidates[i]));
    if (candidates.size() < 3) continue;
    const auto triples = chooseTriples(candidates, kTriples);
    diag.tripleCount = static_cast<int>(triples.size());
    diag.stage = "rs_fail";
    attempt.candidates = &candidates;
    for (const Triple& t : triples) {
      if (tryTriple(attempt, {candidates[t.index[0]], candidates[t.index[1]], candidates[t.index[2]]})) {
        diag.stage = "ok";
        result.bytes = std::move(attempt.bytes);
        return result;
      }
      if (!diag.bestTripleError || t.shapeError < *diag.bestTripleError) diag.bestTripleError = t.shapeError;
    }
  }
  return result;
}

VisualCodeDecodeResult VisualCodeDecoder::decodePixelsDetailed(const uint8_t* data, int width, int height,
                                                               int stride, int channels) const {
  const auto start = std::chrono::steady_clock::now();
  const GreyImage grey = greyFromPixels(data, width, height, stride, channels);
  VisualCodeDecodeResult result = decodeLuminanceDetailed(grey);
  result.diagnostics.imageWidth = grey.width;
  result.diagnostics.imageHeight = grey.height;
  result.diagnostics.elapsedMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                                     std::chrono::steady_clock::now() - start).count();
  return result;
}

VisualCodeDecodeResult VisualCodeDecoder::decodeDetailed(const std::vector<uint8_t>& pictureBytes) const {
  const auto start = std::chrono::steady_clock::now();
  const auto grey = decodePictureToGrey(pictureBytes);
  VisualCodeDecodeResult result;
  if (!grey) {
    result.diagnostics.stage = "no_image";
  } else {
    result = decodeLuminanceDetailed(*grey);
    result.diagnostics.imageWidth = grey->width;
    result.diagnostics.imageHeight = grey->height;
  }
  result.diagnostics.crop = "full";
  result.diagnostics.elapsedMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                                     std::chrono::steady_clock::now() - start).count();
  return result;
}

std::optional<std::vector<uint8_t>> VisualCodeDecoder::decode(const std::vector<uint8_t>& pictureBytes) const {
  return decodeDetailed(pictureBytes).bytes;
}

}  // namespace brennic_visual_code
