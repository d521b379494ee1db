// The GStreamer player against a real pipeline: a generated WAV played into a clock-synced
// fakesink, so positions advance in real time without a sound device.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <vector>

#include "application/services/voice/audio_player.h"
#include "support/gui_helpers.h"
#include "support/test_env.h"

namespace vantrel {
namespace {

// Generates a short sine tone as a WAV file and plays it through the audio player, recording what
// its callbacks report. The fixture keeps the history of states and positions plus the latest
// duration, and the tests pump the main loop until that history shows the awaited event. Because
// playback runs in real time, checks on times use tolerances instead of exact values.
void writeWav(const std::filesystem::path& path, int ms) {
  const int rate = 8000;
  // For 1500 ms this gives 8000 * 1500 / 1000 = 12000 frames, one 16-bit sample each as the sound
  // is mono.
  const int frames = rate * ms / 1000;
  std::vector<std::int16_t> samples(static_cast<std::size_t>(frames));
  for (int i = 0; i < frames; ++i) samples[static_cast<std::size_t>(i)] = static_cast<std::int16_t>(8000 * std::sin(i * 0.2));
  auto u32 = [](std::ofstream& o, std::uint32_t v) { o.write(reinterpret_cast<const char*>(&v), 4); };
  auto u16 = [](std::ofstream& o, std::uint16_t v) { o.write(reinterpret_cast<const char*>(&v), 2); };
  std::ofstream o(path, std::ios::binary);
  const std::uint32_t data = static_cast<std::uint32_t>(frames * 2);
  // The RIFF size leaves out its own field and the tag before it, so it is 36 header bytes plus
  // the samples: 24036 for 24000 bytes of data.
  o.write("RIFF", 4), u32(o, 36 + data), o.write("WAVEfmt ", 8), u32(o, 16), u16(o, 1), u16(o, 1);
  u32(o, rate), u32(o, rate * 2), u16(o, 2), u16(o, 16), o.write("data", 4), u32(o, data);
  o.write(reinterpret_cast<const char*>(samples.data()), data);
}

class GstAudioPlayerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    wav_ = dir_.path() / "voice.wav";
    writeWav(wav_, 1500);
    player_ = makeAudioPlayer("fakesink");
    // The callbacks are attached before any test calls play, so the first state and position are
    // recorded too.
    player_->onState([this](AudioPlayerState s) { states_.push_back(s); });
    player_->onPosition([this](std::int64_t ms) { positions_.push_back(ms); });
    player_->onDuration([this](std::int64_t ms) { duration_ = ms; });
  }
  // Searches the whole history, so a state that has already been left, such as playing after
  // completion, still counts.
  bool saw(AudioPlayerState s) const { return std::find(states_.begin(), states_.end(), s) != states_.end(); }

  testsupport::TempDir dir_;
  std::filesystem::path wav_;
  std::unique_ptr<AudioPlayer> player_;
  std::vector<AudioPlayerState> states_;
  std::vector<std::int64_t> positions_;
  std::optional<std::int64_t> duration_;
};

TEST_F(GstAudioPlayerTest, PlaysToTheEndReportingDurationAndPositions) {
  player_->play(wav_.string(), 0);
  ASSERT_TRUE(testsupport::pumpUntilDone([&] { return saw(AudioPlayerState::completed); }, 20000));
  ASSERT_TRUE(duration_);
  EXPECT_NEAR(static_cast<double>(*duration_), 1500, 30);
  EXPECT_EQ(player_->durationMs(), duration_);
  EXPECT_TRUE(saw(AudioPlayerState::playing));
  ASSERT_FALSE(positions_.empty());
  EXPECT_TRUE(std::is_sorted(positions_.begin(), positions_.end()));
  // The bound is the 1500 ms length plus the same 30 ms tolerance as the duration check.
  EXPECT_LE(positions_.back(), 1530);
  EXPECT_EQ(player_->state(), AudioPlayerState::completed);
}

TEST_F(GstAudioPlayerTest, StartsAtTheGivenPosition) {
  player_->play(wav_.string(), 1000);
  ASSERT_TRUE(testsupport::pumpUntilDone([&] { return !positions_.empty(); }, 20000));
  // Looks at the very first report: a player that began at 0 and then jumped would fail here.
  EXPECT_GE(positions_.front(), 1000);
  ASSERT_TRUE(testsupport::pumpUntilDone([&] { return saw(AudioPlayerState::completed); }, 20000));
}

TEST_F(GstAudioPlayerTest, PauseSeekAndResume) {
  player_->play(wav_.string(), 0);
  ASSERT_TRUE(testsupport::pumpUntilDone([&] { return !positions_.empty(); }, 20000));
  player_->pause();
  EXPECT_EQ(player_->state(), AudioPlayerState::paused);
  player_->seek(1200);
  // The position may be empty, which counts as 0 and keeps the wait going. 1150 leaves 50 ms of
  // slack below the seek target.
  ASSERT_TRUE(testsupport::pumpUntilDone([&] { return player_->positionMs().value_or(0) >= 1150; }, 20000));
  // Drops the reports from before the resume; otherwise front() below would still be one from the
  // start of the file.
  positions_.clear();
  player_->resume();
  EXPECT_EQ(player_->state(), AudioPlayerState::playing);
  ASSERT_TRUE(testsupport::pumpUntilDone([&] { return !positions_.empty(); }, 20000));
  EXPECT_GE(positions_.front(), 1150);
  ASSERT_TRUE(testsupport::pumpUntilDone([&] { return saw(AudioPlayerState::completed); }, 20000));
  player_->stop();
  EXPECT_EQ(player_->state(), AudioPlayerState::stopped);
  EXPECT_FALSE(player_->positionMs());
}

}  // namespace
}  // namespace vantrel
