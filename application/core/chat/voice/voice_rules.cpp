/*
 * Pure calculations behind the voice sheet: its height and hint while pulled, the level and
 * waveform data, and the text and names for a recording. A dBFS sample becomes a level through
 * voiceLevelFromDbfs, appendLiveVoiceLevel keeps the recent ones, and layoutVoiceWave turns levels
 * into bar rectangles. No state is kept between calls.
 */
#include "application/core/chat/voice/voice_rules.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "application/core/common/text_trim.h"

namespace vantrel {

double mapVoicePullToHeight(double pull) {
  if (pull <= 92) return 0;
  if (pull <= 138) return 34;
  // A pull of 150 gives 34 + 12 * 3.88 = 80.56; the full 228 is reached at 188.
  return std::clamp(34 + (pull - 138) * 3.88, 34.0, 228.0);
}

double voiceSheetHeight(VoiceSheetPhase phase, double pull) {
  switch (phase) {
    case VoiceSheetPhase::open:
    case VoiceSheetPhase::recording:
    case VoiceSheetPhase::review: return 228;
    case VoiceSheetPhase::dragging: return mapVoicePullToHeight(pull);
    case VoiceSheetPhase::closed: break;
  }
  return 0;
}

double voicePullHintOpacity(VoiceSheetPhase phase, double pull) {
  if (phase != VoiceSheetPhase::dragging) return 0;
  // The hint ends at 188, where the sheet has reached full height. Before that it fades in: a pull
  // of 115 gives 0.5 * 0.95 = 0.475.
  if (pull < 92 || pull >= 188) return 0;
  if (pull > 138) return 0.95;
  return std::clamp((pull - 92) / 46, 0.0, 1.0) * 0.95;
}

double voiceLevelFromDbfs(double dbfs) {
  // NaN fails every comparison, so the clamp below would not catch it.
  if (std::isnan(dbfs)) return 0.08;
  return std::clamp((dbfs + 45) / 45, 0.08, 1.0);
}

void appendLiveVoiceLevel(std::vector<double>& live, double level) {
  live.push_back(level);
  if (live.size() > 54) live.erase(live.begin(), live.end() - 54);
}

std::vector<double> downsampleWaveformBars(const std::vector<double>& levels) {
  constexpr std::size_t kBars = 56;
  const std::size_t n = levels.size();
  if (n == 0) return std::vector<double>(kBars, 0.15);
  if (n <= kBars) return levels;
  std::vector<double> out(kBars);
  for (std::size_t i = 0; i < kBars; ++i) {
    // The start rounds down and the end rounds up, so no level is skipped and neighbouring bars
    // may share one. With 100 levels, bar 0 takes 0 to 1 and bar 1 takes 1 to 3. Taking the
    // maximum keeps short peaks visible.
    const std::size_t from = i * n / kBars;
    const std::size_t to = std::min(n, ((i + 1) * n + kBars - 1) / kBars);
    double m = 0;
    for (std::size_t k = from; k < to; ++k) m = std::max(m, levels[k]);
    out[i] = std::clamp(m, 0.08, 1.0);
  }
  return out;
}

std::int64_t voiceTrimMinimumMs(std::int64_t durationMs) {
  if (durationMs <= 0) return 1000;
  return std::min<std::int64_t>(1000, durationMs);
}

std::string formatVoiceDuration(std::int64_t ms) {
  if (ms < 0) ms = 0;
  const std::int64_t s = ms / 1000;
  const std::int64_t sec = s % 60;
  return std::to_string(s / 60) + ":" + (sec < 10 ? "0" : "") + std::to_string(sec);
}

std::string voiceMessageUploadFileName(const std::string& path) {
  std::string lower = asciiLowered(path);
  return lower.size() >= 4 && lower.compare(lower.size() - 4, 4, ".wav") == 0 ? "voice-message.wav"
                                                                                : "voice-message.m4a";
}

VoiceWaveLayout layoutVoiceWave(const std::vector<double>& levels, double width, double height) {
  VoiceWaveLayout out;
  if (width <= 0) return out;
  const double mid = height / 2;
  if (levels.empty()) {
    for (double x = 0; x < width; x += kVoiceWaveBarPitch) out.dots.push_back({x, mid - 2, 3.5, 4, false});
    return out;
  }
  // The last bar needs no 3 point gap after it, hence the + 3. A width of 100 fits floor(103 /
  // 6.5) = 15 bars; left is then 4 and the last bar ends at 98.5.
  const auto fit = static_cast<std::size_t>(std::floor((width + 3) / kVoiceWaveBarPitch));
  const std::size_t n = std::min(fit, levels.size());
  // When not all levels fit, the oldest are left out.
  const std::size_t first = levels.size() - n;
  const double left = width - static_cast<double>(n) * kVoiceWaveBarPitch + 1.5;
  for (std::size_t k = 0; k < n; ++k) {
    const double level = std::clamp(levels[first + k], 0.06, 1.0);
    const double h = std::max(level * height * 0.92, 3.0);
    // Bars are centred on the middle line, and n - k counts from the newest bar, so the last six
    // glow.
    out.bars.push_back({left + static_cast<double>(k) * kVoiceWaveBarPitch, mid - h / 2, kVoiceWaveBarWidth, h,
                        n - k <= static_cast<std::size_t>(kVoiceWaveGlowBars)});
  }
  return out;
}

}  // namespace vantrel
