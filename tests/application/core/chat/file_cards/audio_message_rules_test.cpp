#include "application/core/chat/file_cards/audio_message_rules.h"

#include <gtest/gtest.h>

#include <limits>

#include "application/core/chat/file_cards/apk_download_progress.h"
#include "application/core/chat/file_cards/voice_auto_play.h"
#include "platform/state/state.h"

namespace vantrel {
namespace {

TEST(AudioWaveformBars, AreStableBoundedAndSeededByTheId) {
  const auto a = audioWaveformBars("m-1");
  ASSERT_EQ(a.size(), 28u);
  EXPECT_EQ(a, audioWaveformBars("m-1"));
  EXPECT_NE(a, audioWaveformBars("m-2"));
  for (double b : a) {
    EXPECT_GE(b, 0.22);
    EXPECT_LE(b, 0.9922 + 1e-9);
  }
  EXPECT_LT(audioWaveformSeed(std::string(500, 'x')), 1u << 31);
  // The recurrence itself: seed' = (seed * 31 + i) & 0x7FFFFFFF, bar = (seed' mod 100) / 100 * 0.78 + 0.22.
  const std::uint64_t s0 = (static_cast<std::uint64_t>(audioWaveformSeed("m-1")) * 31) & 0x7FFFFFFF;
  EXPECT_DOUBLE_EQ(a[0], static_cast<double>(s0 % 100) / 100 * 0.78 + 0.22);
}

TEST(AudioProgress, Table) {
  struct Case {
    std::int64_t pos;
    std::optional<std::int64_t> dur;
    double progress;
    bool atEnd;
  };
  const Case cases[] = {
      {0, std::nullopt, 0, false},  // no duration: nothing played
      {500, 0, 0, false},
      {500, 1000, 0.5, false},
      {2000, 1000, 1, true},     // clamped
      {-5, 1000, 0, false},
      {919, 1000, 0.919, false},  // 81 ms short of the end
      {920, 1000, 0.92, true},    // within 80 ms
  };
  for (const auto& c : cases) {
    EXPECT_DOUBLE_EQ(audioProgress(c.pos, c.dur), c.progress) << c.pos;
    EXPECT_EQ(audioAtEnd(c.pos, c.dur), c.atEnd) << c.pos;
  }
}

TEST(AudioSeekTarget, RoundsClampsAndNeedsADuration) {
  EXPECT_EQ(audioSeekTargetMs(0.5, std::nullopt), std::nullopt);
  EXPECT_EQ(audioSeekTargetMs(0.5, 0), std::nullopt);
  EXPECT_EQ(audioSeekTargetMs(0.5, 1001), 501);
  EXPECT_EQ(audioSeekTargetMs(1.7, 1000), 1000);
  EXPECT_EQ(audioSeekTargetMs(-1, 1000), 0);
  EXPECT_EQ(audioSeekTargetMs(std::numeric_limits<double>::quiet_NaN(), 1000), std::nullopt);
}

TEST(AudioClock, MinutesAreNotCapped) {
  EXPECT_EQ(formatAudioClock(0), "0:00");
  EXPECT_EQ(formatAudioClock(7999), "0:07");
  EXPECT_EQ(formatAudioClock(750000), "12:30");
  EXPECT_EQ(formatAudioClock(3600000 + 5000), "60:05");
}

TEST(AudioPlayerWidth, FitsTheAvailableWidth) {
  EXPECT_EQ(audioPlayerFitWidth(std::numeric_limits<double>::infinity()), 256);
  EXPECT_EQ(audioPlayerFitWidth(0), 256);
  EXPECT_EQ(audioPlayerFitWidth(std::nan("")), 256);
  EXPECT_EQ(audioPlayerFitWidth(200), 200);
  EXPECT_EQ(audioPlayerFitWidth(900), 256);
  EXPECT_EQ(audioWaveformWidth(100), 0);   // below 124: no waveform
  EXPECT_EQ(audioWaveformWidth(200), 76);
  EXPECT_EQ(audioWaveformWidth(256), 130);
}

Message msg(std::string id, std::string type, bool media = true, bool deleted = false) {
  Message m;
  m.id = std::move(id);
  m.type = std::move(type);
  if (media) m.media = MediaInfo{.url = "/api/media/file/" + m.id};
  m.deleted = deleted;
  return m;
}

TEST(NextVoiceMessage, OnlyTheDirectlyNewerLiveVoiceMessage) {
  // Newest first.
  const auto list = MessageList::fromMessages({msg("v4", "audio"), msg("t3", "text"), msg("v2", "audio"),
                                               msg("v1", "audio"), msg("d0", "audio", true, true),
                                               msg("f", "file"), msg("x", "audio"), msg("n", "audio", false),
                                               msg("y", "audio")});
  EXPECT_EQ(nextVoiceMessageId(list, "v1"), "v2");
  EXPECT_EQ(nextVoiceMessageId(list, "v2"), std::nullopt);  // a text between stops the chain
  EXPECT_EQ(nextVoiceMessageId(list, "v4"), std::nullopt);  // the newest
  EXPECT_EQ(nextVoiceMessageId(list, "f"), std::nullopt);   // deleted neighbour
  EXPECT_EQ(nextVoiceMessageId(list, "x"), std::nullopt);   // a file audio is no voice message
  EXPECT_EQ(nextVoiceMessageId(list, "y"), std::nullopt);   // a voice message without media
  EXPECT_EQ(nextVoiceMessageId(list, "unknown"), std::nullopt);
}

TEST(VoiceAutoPlay, ClearOnlyDropsItsOwnId) {
  platform::state::ProviderContainer c;
  auto& ctl = platform::state::notifierOf(c, voiceAutoPlayProvider);
  ctl.set("v2");
  ctl.clear("v9");
  EXPECT_EQ(c.read(voiceAutoPlayProvider), "v2");
  ctl.clear("v2");
  EXPECT_EQ(c.read(voiceAutoPlayProvider), std::nullopt);
}

TEST(ApkDownloadProgress, BeginsOnceQuantisesAndEnds) {
  platform::state::ProviderContainer c;
  auto& p = platform::state::notifierOf(c, apkDownloadProgressProvider);
  int publishes = 0;
  auto sub = c.listen(apkDownloadProgressProvider, [&](const ApkDownloadProgress*, const ApkDownloadProgress&) { ++publishes; });
  EXPECT_TRUE(p.tryBegin("k"));
  EXPECT_FALSE(p.tryBegin("k"));
  p.setProgress("k", 1.004);
  EXPECT_EQ(c.read(apkDownloadProgressProvider).at("k"), 1.0);
  const int before = publishes;
  p.setProgress("k", 0.9999);  // rounds to the stored 1.0: no new map
  EXPECT_EQ(publishes, before);
  p.setProgress("other", 0.5);  // not running: ignored
  EXPECT_FALSE(p.isActive("other"));
  p.end("k");
  EXPECT_FALSE(p.isActive("k"));
  EXPECT_TRUE(c.read(apkDownloadProgressProvider).empty());
}

}  // namespace
}  // namespace vantrel
