#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "packages/brennic_visual_code/bit_sampler.h"
#include "packages/brennic_visual_code/grey_image.h"
#include "packages/brennic_visual_code/visual_code_encoder.h"

namespace brennic_visual_code {

struct VisualCodeDecodeDiagnostics {
  std::string stage = "init";  // init, no_image, blobs, rs_fail, ok
  std::string crop = "full";
  int rotationIndex = 0;
  int imageWidth = 0;
  int imageHeight = 0;
  int threshold = 0;
  int blobCount = 0;
  std::vector<std::string> blobSummary;
  int tripleCount = 0;
  std::optional<double> bestTripleError;
  int rsAttempts = 0;
  long elapsedMs = 0;
};

struct VisualCodeDecodeResult {
  std::optional<std::vector<uint8_t>> bytes;
  VisualCodeDecodeDiagnostics diagnostics;
};

// Reads a visual code from a picture. Pure: no shared state, so it may run on any worker; each
// job may build its own decoder. A result counts only when it is a plausible payload: never the
// all-zero word, and its first byte is the payload's format byte.
class VisualCodeDecoder {
 public:
  static constexpr uint8_t kTransferFormatByte = 0x01;

  explicit VisualCodeDecoder(uint8_t formatByte = kTransferFormatByte);

  std::optional<std::vector<uint8_t>> decode(const std::vector<uint8_t>& pictureBytes) const;
  VisualCodeDecodeResult decodeDetailed(const std::vector<uint8_t>& pictureBytes) const;
  // Packed 8-bit pixels of 1 (grey), 3 (RGB) or 4 (RGBA) channels.
  VisualCodeDecodeResult decodePixelsDetailed(const uint8_t* data, int width, int height, int stride,
                                              int channels) const;
  VisualCodeDecodeResult decodeLuminanceDetailed(const GreyImage& grey) const;

 private:
  struct Attempt;
  bool plausible(const std::vector<uint8_t>& bytes) const;
  bool tryTriple(Attempt& a, const std::array<Blob, 3>& triple) const;
  bool tryFit(Attempt& a, const CodeFit& fit, double scale) const;

  uint8_t formatByte_;
  VisualCodeEncoder encoder_;
  BitSampler sampler_;
};

}  // namespace brennic_visual_code
