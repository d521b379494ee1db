/*
 * Pins the numbers behind voice recording in a chat: how a pull becomes a sheet height, how levels
 * become waveform bars, and how durations and upload names are written. The pull controller keeps
 * the phase, the distance and an idle timer together and tells its listeners about updates; its
 * sheet height follows from the first two.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "application/core/chat/voice/voice_pull_controller.h"
#include "application/core/chat/voice/voice_rules.h"

namespace vantrel {
namespace {

TEST(VoiceRules, PullMapping) {
  // Nothing shows up to 92, then the sheet jumps to 34 and holds until 138. From there it grows
  // evenly to 228 at 188: a pull of 150 gives 34 + 12/50 x 194 = 80.56.
  const std::vector<std::pair<double, double>> heights = {{0, 0}, {92, 0}, {92.5, 34}, {138, 34}, {150, 80.56}, {188, 228}, {400, 228}};
  for (auto [pull, h] : heights) EXPECT_NEAR(mapVoicePullToHeight(pull), h, 1e-9) << pull;
  // The hint fades in between 92 and 138, so halfway, at 115, it has half of 0.95. It is gone when
  // the sheet reaches full height.
  const std::vector<std::pair<double, double>> hints = {{91, 0}, {92, 0}, {115, 0.475}, {138, 0.95}, {150, 0.95}, {188, 0}};
  for (auto [pull, o] : hints) EXPECT_NEAR(voicePullHintOpacity(VoiceSheetPhase::dragging, pull), o, 1e-9) << pull;
  for (auto p : {VoiceSheetPhase::closed, VoiceSheetPhase::open, VoiceSheetPhase::recording, VoiceSheetPhase::review})
    EXPECT_EQ(voicePullHintOpacity(p, 120), 0);
  EXPECT_EQ(voiceSheetHeight(VoiceSheetPhase::open, 0), 228);
  EXPECT_EQ(voiceSheetHeight(VoiceSheetPhase::review, 50), 228);
  EXPECT_EQ(voiceSheetHeight(VoiceSheetPhase::closed, 300), 0);
}

TEST(VoiceRules, PullControllerNotifiesAndCancelsTheIdleTimer) {
  VoiceRecordPullController c;
  int calls = 0;
  c.addListener([&] { ++calls; });
  c.setPhase(VoiceSheetPhase::dragging);
  c.setPullDistance(150);
  // An hour is far longer than the test runs, so the timer can stop only by being cancelled.
  // Setting dragging again keeps it; leaving dragging cancels it.
  c.armDragIdleTimer(std::chrono::hours(1), [] {});
  c.setPhase(VoiceSheetPhase::dragging);
  EXPECT_TRUE(c.dragIdleTimerActive());
  EXPECT_NEAR(c.sheetHeight(), 80.56, 1e-9);
  c.setPhase(VoiceSheetPhase::recording);
  EXPECT_FALSE(c.dragIdleTimerActive());
  EXPECT_EQ(c.pullDistance(), 150);  // setPhase leaves the distance
  c.snapOpen();
  EXPECT_EQ(c.pullDistance(), 0);
  c.snapClose();
  c.snapClose();  // also without a change
  // Three setPhase calls, one setPullDistance, one snapOpen and two snapClose make seven; arming
  // the timer notifies nobody.
  EXPECT_EQ(calls, 7);
  EXPECT_EQ(c.phase(), VoiceSheetPhase::closed);
}

TEST(VoiceRules, LevelsBarsAndDurations) {
  EXPECT_DOUBLE_EQ(voiceLevelFromDbfs(-60), 0.08);
  EXPECT_DOUBLE_EQ(voiceLevelFromDbfs(0), 1.0);
  // A line from -45 dB at 0 to 0 dB at 1 fits these values; -60 would fall below zero and gets the
  // floor of 0.08.
  EXPECT_DOUBLE_EQ(voiceLevelFromDbfs(-22.5), 0.5);
  std::vector<double> live;
  for (int i = 0; i < 60; ++i) appendLiveVoiceLevel(live, i);
  ASSERT_EQ(live.size(), 54u);
  // The window keeps the newest 54 levels, so of 0 to 59 the first six are dropped.
  EXPECT_EQ(live.front(), 6);
  EXPECT_EQ(downsampleWaveformBars({}), std::vector<double>(56, 0.15));
  EXPECT_EQ(downsampleWaveformBars({0.5}), std::vector<double>{0.5});
  EXPECT_EQ(downsampleWaveformBars({0.2, 0.3}), (std::vector<double>{0.2, 0.3}));
  std::vector<double> many(112, 0.01);
  // 112 levels fall into 56 pairs, and index 3 lies in pair 1. The bar takes the pair's peak, not
  // its mean, so a short sound stays visible; quiet pairs are raised to 0.08.
  many[3] = 0.9;
  const auto bars = downsampleWaveformBars(many);
  ASSERT_EQ(bars.size(), 56u);
  EXPECT_EQ(bars[1], 0.9);
  EXPECT_EQ(bars[0], 0.08);
  // A clip shorter than a second may keep its full length as the minimum, but a length of 0 still
  // gives 1000.
  EXPECT_EQ(voiceTrimMinimumMs(800), 800);
  EXPECT_EQ(voiceTrimMinimumMs(5000), 1000);
  EXPECT_EQ(voiceTrimMinimumMs(0), 1000);
  for (auto [ms, text] : std::vector<std::pair<long long, std::string>>{{0, "0:00"}, {65'400, "1:05"}, {4'500'000, "75:00"}})
    EXPECT_EQ(formatVoiceDuration(ms), text);
  EXPECT_EQ(voiceMessageUploadFileName("/tmp/voice_1.WAV"), "voice-message.wav");
  EXPECT_EQ(voiceMessageUploadFileName("/tmp/voice_1.m4a"), "voice-message.m4a");
}

TEST(VoiceRules, WaveLayout) {
  // 100 wide holds floor(103 / 6.5) = 15 bars: the 15 newest of 40 levels.
  std::vector<double> levels(40);
  for (int i = 0; i < 40; ++i) levels[i] = i / 40.0;
  auto l = layoutVoiceWave(levels, 100, 48);
  ASSERT_EQ(l.bars.size(), 15u);
  // Bars are packed against the right edge at a pitch of 6.5: the first starts at 4, the last at
  // 95 and ends at 98.5.
  EXPECT_NEAR(l.bars.front().x, 100 - 15 * 6.5 + 1.5, 1e-9);
  EXPECT_NEAR(l.bars.back().x + l.bars.back().width, 100 - 1.5, 1e-9);
  EXPECT_NEAR(l.bars.back().height, 39 / 40.0 * 48 * 0.92, 1e-9);
  int glow = 0;
  for (const auto& b : l.bars) glow += b.glow;
  // The glow marks the six newest bars, so with three bars, as below, all of them glow.
  EXPECT_EQ(glow, 6);
  EXPECT_TRUE(l.bars.back().glow);
  EXPECT_FALSE(l.bars.front().glow);
  // A level of 0 is drawn as 0.06 of the height (at least 3); above 1 as 1; bars centred.
  l = layoutVoiceWave({0, 5, 0.5}, 100, 48);
  ASSERT_EQ(l.bars.size(), 3u);
  EXPECT_NEAR(l.bars[0].height, 3.0, 1e-9);  // 0.06 x 48 x 0.92 = 2.65 < 3
  EXPECT_NEAR(l.bars[1].height, 48 * 0.92, 1e-9);
  EXPECT_NEAR(l.bars[2].y + l.bars[2].height / 2, 24, 1e-9);
  for (const auto& b : l.bars) EXPECT_TRUE(b.glow);
  l = layoutVoiceWave({}, 20, 48);
  EXPECT_TRUE(l.bars.empty());
  ASSERT_EQ(l.dots.size(), 4u);  // x = 0, 6.5, 13, 19.5
  EXPECT_NEAR(l.dots.back().x, 19.5, 1e-9);
  EXPECT_TRUE(layoutVoiceWave({0.5}, 0, 48).bars.empty());
}

}  // namespace
}  // namespace vantrel
