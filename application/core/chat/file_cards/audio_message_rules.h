#pragma once
// Rules of the audio message player that need no player: the decorative waveform, progress and
// seek arithmetic, the time label, the player's width and the voice message that plays next.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "application/core/chat/message_list.h"

namespace vantrel {

inline constexpr int kAudioWaveformBars = 28;
inline constexpr double kAudioPlayerFixedWidth = 124;  // button, save, gaps and time label
inline constexpr double kAudioPlayerMaxWidth = 256;
inline constexpr std::int64_t kAudioEndToleranceMs = 80;

// 28 heights in 0.22..0.9922 seeded by the id (the same id gives the same bars everywhere).
std::vector<double> audioWaveformBars(const std::string& messageId);
// A non-negative 31-bit hash of the id's bytes (FNV-1a, masked): stable across runs and builds.
std::uint32_t audioWaveformSeed(const std::string& messageId);

// position / duration clamped to 0..1 in whole milliseconds; 0 without a duration of >= 1 ms.
double audioProgress(std::int64_t positionMs, std::optional<std::int64_t> durationMs);
// The duration is known and the position is within 80 ms of it (or past it).
bool audioAtEnd(std::int64_t positionMs, std::optional<std::int64_t> durationMs);
// The seek target for a ratio of the waveform, or none while no duration of >= 1 ms is known.
std::optional<std::int64_t> audioSeekTargetMs(double ratio, std::optional<std::int64_t> durationMs);
// "m:ss" (minutes not capped at 59).
std::string formatAudioClock(std::int64_t ms);
// 256 for an unbounded, non-finite or non-positive width; else the smaller of it and 256.
double audioPlayerFitWidth(double available);
// The waveform's share of a player of width w: w - 124 clamped to 0..130.
double audioWaveformWidth(double playerWidth);

// The directly newer message (the list is newest first) when it is a live voice message with
// media; none for the newest message, an unknown id or any other neighbour.
std::optional<std::string> nextVoiceMessageId(const MessageList& newestFirst, const std::string& messageId);

}  // namespace vantrel
