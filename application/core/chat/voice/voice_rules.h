#pragma once
// The voice recording sheet's pure rules: the pull controller's geometry, the level of an
// amplitude sample, the live and review wave data, the strip painter's bar layout, durations
// as text and the upload name.
#include <cstdint>
#include <string>
#include <vector>

namespace vantrel {

enum class VoiceSheetPhase { closed, dragging, open, recording, review };

// Sheet height for a pull distance: 0 up to 92, a 34 strip up to 138, then 3.88 per point to 228.
double mapVoicePullToHeight(double pull);
double voiceSheetHeight(VoiceSheetPhase phase, double pull);
double voicePullHintOpacity(VoiceSheetPhase phase, double pull);

// A recorder sample in dBFS to a level in 0.08..1 (-45 dBFS and below give 0.08).
double voiceLevelFromDbfs(double dbfs);
// Appends to the live levels, keeping the 54 newest.
void appendLiveVoiceLevel(std::vector<double>& live, double level);
// 56 review bars (fewer than two levels: 56 x 0.15).
std::vector<double> downsampleWaveformBars(const std::vector<double>& levels);
// The trim strip's least selection: 1000 ms, or the whole recording when it is shorter.
std::int64_t voiceTrimMinimumMs(std::int64_t durationMs);
// "m:ss", minutes not wrapped at 60.
std::string formatVoiceDuration(std::int64_t ms);
std::string voiceMessageUploadFileName(const std::string& path);

// The painter's layout of one strip (`_VoiceWavePainter`).
struct VoiceWaveBar {
  double x = 0, y = 0, width = 0, height = 0;
  bool glow = false;
};
struct VoiceWaveLayout {
  std::vector<VoiceWaveBar> bars;  // oldest first; empty while idle
  std::vector<VoiceWaveBar> dots;  // the idle row before the first level
};
VoiceWaveLayout layoutVoiceWave(const std::vector<double>& levels, double width, double height);
inline constexpr double kVoiceWaveBarPitch = 6.5;
inline constexpr double kVoiceWaveBarWidth = 3.5;
inline constexpr double kVoiceWaveCornerRadius = 3;
inline constexpr int kVoiceWaveGlowBars = 6;

}  // namespace vantrel
