// Arbitrary grey pictures into the visual code decoder: no crash, bounded work, and any result is
// a payload the encoder could have made (77 bytes, the format byte first, re-encodable). A first
// byte 'p' makes the rest a picture file (PNG, JPEG, ...), read through the bounded decoder as a
// picked or received link picture is.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "packages/brennic_visual_code/visual_code_decoder.h"
#include "packages/brennic_visual_code/visual_code_encoder.h"

namespace {

void checkPayload(const brennic_visual_code::VisualCodeDecodeResult& result) {
  if (!result.bytes) return;
  const auto& b = *result.bytes;
  if (b.size() != 77 || b[0] != brennic_visual_code::VisualCodeDecoder::kTransferFormatByte) std::abort();
  const brennic_visual_code::VisualCodeEncoder encoder;
  if (encoder.decodeFromBits(encoder.encodeToBits(b)) != b) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const brennic_visual_code::VisualCodeDecoder decoder;
  if (size >= 1 && data[0] == 'p') {
    checkPayload(decoder.decodeDetailed(std::vector<uint8_t>(data + 1, data + size)));
    return 0;
  }
  if (size < 3) return 0;
  const int width = 1 + (data[0] | (data[1] << 8)) % 512;
  const size_t pixels = size - 2;
  const int height = static_cast<int>(pixels / static_cast<size_t>(width));
  if (height == 0) return 0;
  checkPayload(decoder.decodePixelsDetailed(data + 2, width, height, width, 1));
  return 0;
}
