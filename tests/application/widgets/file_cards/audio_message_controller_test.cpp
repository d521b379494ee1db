// One audio card's steps against the real GStreamer player (a clock-synced fakesink): seeking
// before playing, playing to the end and again from the start, pausing and resuming, and no seek
// while no duration is known.
#include "application/widgets/file_cards/audio_message_controller.h"

#include <gtest/gtest.h>

#include "support/gui_helpers.h"
#include "support/test_env.h"
#include "tests/application/widgets/file_cards/file_card_fixtures.h"

namespace vantrel {
namespace {

class AudioMessageControllerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    wav_ = (dir_.path() / "v.wav").string();
    filecardfixtures::writeBytes(wav_, filecardfixtures::wavBytes(900));
  }
  std::unique_ptr<AudioMessageController> make(std::optional<std::int64_t> durationMs) {
    Message m;
    m.id = "v1";
    m.type = "audio";
    m.media = MediaInfo{.url = "/api/media/file/v1", .durationMs = durationMs};
    AudioMessageController::Deps d;
    d.makePlayer = [] { return makeAudioPlayer("fakesink"); };
    d.resolveSource = [this](const Message&) -> platform::Task<std::optional<std::string>> {
      ++resolves_;
      co_return wav_;
    };
    d.changed = [this] { ++changes_; };
    d.completed = [this](const Message&) { ++completions_; };
    return std::make_unique<AudioMessageController>(m, d);
  }
  static bool wait(const std::function<bool()>& f) { return testsupport::pumpUntilDone(f, 20000); }

  testsupport::TempDir dir_;
  std::string wav_;
  int resolves_ = 0, changes_ = 0, completions_ = 0;
};

TEST_F(AudioMessageControllerTest, WithoutADurationNothingSeeksAndTheLabelIsZero) {
  auto c = make(std::nullopt);
  EXPECT_EQ(c->view().timeLabel(), "0:00");
  c->seekToRatio(0.5);
  EXPECT_EQ(c->view().positionMs, 0);
  EXPECT_EQ(c->view().progress(), 0);
  EXPECT_FALSE(c->loaded());  // nothing is fetched before a play
  EXPECT_EQ(resolves_, 0);
}

TEST_F(AudioMessageControllerTest, ASeekBeforePlayingStartsThereAndTheEndGoesBackToZero) {
  auto c = make(900);
  c->seekToRatio(0.5);
  EXPECT_EQ(c->view().positionMs, 450);
  EXPECT_EQ(c->view().timeLabel(), "0:00");  // stopped: the duration, 0.9 s
  c->toggle();
  ASSERT_TRUE(wait([&] { return c->view().playing(); }));
  EXPECT_GE(c->view().positionMs, 450);
  ASSERT_TRUE(wait([&] { return c->view().state == AudioPlayerState::completed; }));
  EXPECT_EQ(c->view().positionMs, 0);
  EXPECT_EQ(completions_, 1);
  EXPECT_EQ(c->view().progress(), 0);
  // Again: from the start, the source kept from the first time.
  c->toggle();
  ASSERT_TRUE(wait([&] { return c->view().playing(); }));
  EXPECT_LT(c->view().positionMs, 450);
  ASSERT_TRUE(wait([&] { return completions_ == 2; }));
  EXPECT_EQ(resolves_, 1);
}

TEST_F(AudioMessageControllerTest, PauseKeepsThePositionAndResumeGoesOn) {
  auto c = make(900);
  c->toggle();
  ASSERT_TRUE(wait([&] { return c->view().playing() && c->view().positionMs > 0; }));
  c->toggle();
  EXPECT_EQ(c->view().state, AudioPlayerState::paused);
  const auto at = c->view().positionMs;
  EXPECT_EQ(c->view().timeLabel(), "0:00");  // paused: the total
  EXPECT_GT(c->view().progress(), 0);         // while the bars still show the position
  c->toggle();
  EXPECT_EQ(c->view().state, AudioPlayerState::playing);
  ASSERT_TRUE(wait([&] { return c->view().state == AudioPlayerState::completed; }));
  EXPECT_GT(at, 0);
  EXPECT_EQ(completions_, 1);
}

}  // namespace
}  // namespace vantrel
