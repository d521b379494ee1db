/*
 * Stateless rules for the audio player: the bars come from a hash of the message id, and the rest
 * is arithmetic on milliseconds and widths. An unknown duration has a defined answer throughout,
 * so callers can ask before it is known.
 */
#include "application/core/chat/file_cards/audio_message_rules.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace vantrel {

std::uint32_t audioWaveformSeed(const std::string& messageId) {
  std::uint32_t h = 2166136261u;
  // Reading bytes as unsigned keeps the hash the same where char is signed; the product wraps at
  // 32 bits by design.
  for (unsigned char c : messageId) {
    h ^= c;
    h *= 16777619u;
  }
  return h & 0x7FFFFFFFu;
}

std::vector<double> audioWaveformBars(const std::string& messageId) {
  std::vector<double> bars;
  bars.reserve(kAudioWaveformBars);
  std::uint64_t seed = audioWaveformSeed(messageId);
  for (int i = 0; i < kAudioWaveformBars; ++i) {
    // Computed in 64 bits, so the product cannot overflow before the mask cuts it to 31 bits.
    seed = (seed * 31 + static_cast<std::uint64_t>(i)) & 0x7FFFFFFFu;
    const double value = static_cast<double>(seed % 100);
    // A remainder of 50 gives 0.39 + 0.22 = 0.61; the offset keeps the lowest bar visible.
    bars.push_back(value / 100 * 0.78 + 0.22);
  }
  return bars;
}

double audioProgress(std::int64_t positionMs, std::optional<std::int64_t> durationMs) {
  if (!durationMs || *durationMs < 1) return 0;
  return std::clamp(static_cast<double>(positionMs) / static_cast<double>(*durationMs), 0.0, 1.0);
}

bool audioAtEnd(std::int64_t positionMs, std::optional<std::int64_t> durationMs) {
  return durationMs && *durationMs > 0 && positionMs >= *durationMs - kAudioEndToleranceMs;
}

std::optional<std::int64_t> audioSeekTargetMs(double ratio, std::optional<std::int64_t> durationMs) {
  if (!durationMs || *durationMs < 1 || !std::isfinite(ratio)) return std::nullopt;
  const auto target = static_cast<std::int64_t>(std::llround(static_cast<double>(*durationMs) * ratio));
  // A ratio outside 0..1, as from a drag past the edge, lands on the start or the end.
  return std::clamp<std::int64_t>(target, 0, *durationMs);
}

std::string formatAudioClock(std::int64_t ms) {
  // Whole seconds are cut, not rounded: 59,999 ms shows "0:59" and 3,725,000 ms shows "62:05".
  // Negative times show "0:00".
  const std::int64_t s = std::max<std::int64_t>(0, ms) / 1000;
  char buf[32];
  std::snprintf(buf, sizeof buf, "%lld:%02lld", static_cast<long long>(s / 60), static_cast<long long>(s % 60));
  return buf;
}

double audioPlayerFitWidth(double available) {
  if (!std::isfinite(available) || available <= 0) return kAudioPlayerMaxWidth;
  return std::min(available, kAudioPlayerMaxWidth);
}

// A 200 wide player leaves 76; at the full 256 the remaining 132 is capped to 130.
double audioWaveformWidth(double playerWidth) { return std::clamp(playerWidth - kAudioPlayerFixedWidth, 0.0, 130.0); }

std::optional<std::string> nextVoiceMessageId(const MessageList& newestFirst, const std::string& messageId) {
  const auto index = newestFirst.indexOf(messageId);
  // Index 0 has no newer neighbour, and subtracting 1 from it would leave the list.
  if (!index || *index == 0) return std::nullopt;
  const Message& candidate = newestFirst[*index - 1];
  if (candidate.type != "audio" || candidate.deleted || !candidate.media) return std::nullopt;
  return candidate.id;
}

}  // namespace vantrel
