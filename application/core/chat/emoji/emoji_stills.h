#pragma once
// The rules behind an emoji that should not move: the rest frame of its Lottie composition and
// the quality test of its prerendered still, plus the process-wide still cache (bytes, or the
// remembered rejection, by asset path; entries are never dropped).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/async/task.h"

namespace vantrel {

struct LottieMarker {
  std::string name;
  double startFrame = 0;
};

// What the players need of a composition, read from its JSON: "ip", "op", "fr" and "markers"
// ("cm" name, "tm" start frame).
struct LottieTiming {
  double startFrame = 0;
  double endFrame = 0;
  double frameRate = 30;
  std::vector<LottieMarker> markers;
  double lengthInFrames() const { return endFrame - startFrame; }
  double durationSeconds() const { return frameRate > 0 ? lengthInFrames() / frameRate : 0; }
};
std::optional<LottieTiming> readLottieTiming(std::string_view json);

// The start of the first marker named "rest" (trimmed, any case) as a progress 0..1; 1.0 (the
// end) without one or for an empty composition.
double emojiLottieRestProgress(const LottieTiming& timing);

// The still test on decoded pixels (`channels` 4 with alpha last; 3 means fully opaque): at least
// 32 x 32, 8,000 pixels with alpha above 12, a visible box of 96 x 96 or more, and a box that
// touches the top margin of 24 px must be 180 px high.
bool emojiStillPixelsLookValid(int width, int height, int rowstride, int channels, const std::uint8_t* pixels);
// The same on PNG bytes: fewer than 2,000 bytes fail without decoding; so does any decode error.
// Blocking; any thread.
bool emojiStillBytesLookValid(const std::string& bytes);

// The bytes of a still asset ("assets/emoji/..."), read and tested once per process; nothing when
// it is missing, unreadable or fails the test. Main thread.
platform::Task<std::optional<std::string>> loadEmojiStill(std::string stillAssetPath);
// The cached answer, when the still was tested already.
const std::optional<std::string>* cachedEmojiStill(const std::string& stillAssetPath);
void resetEmojiStillCacheForTesting();

}  // namespace vantrel
