// The read-aloud queue with the real espeak-ng voice: items are synthesised in order into WAV
// files (or played on a null sink in real time), appends join a running reading without
// duplicates, a replace starts over, and a stop ends the utterance and empties the queue.
#include "application/core/read_aloud/read_aloud_service.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "application/core/chat/voice/wav_audio.h"
#include "application/services/speech/speech_engine.h"
#include "application/services/voice/audio_player.h"
#include "platform/async/async.h"
#include "platform/state/state.h"
#include "tests/platform/socketio/pump.h"
#include "tests/support/test_env.h"

namespace {

using namespace std::chrono_literals;
using testsupport::pumpUntil;
namespace fs = std::filesystem;

vantrel::ReadAloudSpeechItem item(std::string id, std::string text, std::string lang = "en-US", bool intro = false) {
  return {std::move(id), std::move(text), std::move(lang), intro, "peer"};
}

class ReadAloudServiceTest : public ::testing::Test {
 protected:
  void useEngine(bool playback) {
    vantrel::setReadAloudVoice([this, playback] {
      return vantrel::makeEspeakSpeechEngine({.sink = "fakesink", .keepWavDir = dir_.path().string(), .playback = playback});
    });
  }
  void TearDown() override {
    container_.dispose();
    vantrel::setReadAloudVoice(previousVoice_);
    EXPECT_TRUE(testsupport::pumpUntilIdle());
  }
  vantrel::ReadAloudService& service() { return platform::state::notifierOf(container_, vantrel::readAloudServiceProvider); }
  const vantrel::ReadAloudState& state() { return container_.read(vantrel::readAloudServiceProvider); }
  // The utterances written, oldest first, with their lengths in ms.
  std::vector<std::int64_t> spokenLengths() {
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(dir_.path())) files.push_back(e.path());
    // Named "vnx_speech_<pid>_<serial>.wav": in the order spoken.
    auto serial = [](const fs::path& p) { return std::stoi(p.stem().string().substr(p.stem().string().rfind('_') + 1)); };
    std::sort(files.begin(), files.end(), [&](const fs::path& a, const fs::path& b) { return serial(a) < serial(b); });
    std::vector<std::int64_t> out;
    for (const auto& f : files) out.push_back(vantrel::readWavInfo(f.string()).durationMs());
    return out;
  }

  testsupport::TempDir dir_;
  vantrel::ReadAloudVoice previousVoice_ = vantrel::readAloudVoice();
  platform::state::ProviderContainer container_;
};

TEST_F(ReadAloudServiceTest, ReadsTheQueueInOrderAndTellsWhatIsSpokenNow) {
  useEngine(false);
  std::vector<std::optional<std::string>> speaking;
  auto sub = container_.listen(vantrel::readAloudSpeakingMessageIdProvider,
                               [&](const auto*, const std::optional<std::string>& id) { speaking.push_back(id); });
  std::vector<bool> busy;
  auto sub2 = container_.listen(vantrel::readAloudServiceProvider,
                                [&](const auto*, const vantrel::ReadAloudState& s) { busy.push_back(s.isSpeaking); });
  auto reading = service().replaceQueue({item("m1__intro", "Anna says:", "en-US", true), item("m1", "Hello there"),
                                         item("m2", "Szia, hogy vagy?", "hu-HU")});
  platform::blockOn(std::move(reading), 30s);
  // An intro keeps the speaking id; each body sets it; the end clears it.
  EXPECT_EQ(speaking, (std::vector<std::optional<std::string>>{"m1", "m2", std::nullopt}));
  EXPECT_FALSE(state().isSpeaking);
  EXPECT_EQ(state().queueLength, 0);
  EXPECT_EQ(service().lastSpokenSenderId(), std::optional<std::string>("peer"));
  const auto lengths = spokenLengths();
  ASSERT_EQ(lengths.size(), 3u);
  for (auto ms : lengths) EXPECT_GT(ms, 300);
  EXPECT_NE(std::find(busy.begin(), busy.end(), true), busy.end());
}

TEST_F(ReadAloudServiceTest, AppendsJoinTheRunningReadingWithoutDuplicatesAndStopEmptiesIt) {
  useEngine(true);  // played on a null sink in real time, so the reading lasts
  auto first = service().appendSequential({item("a", "This sentence takes a little while to say out loud."),
                                           item("b", "And a second one.")});
  ASSERT_TRUE(pumpUntil([&] { return state().currentMessageId == std::optional<std::string>("a"); }, 20s));
  // Already queued or being spoken: nothing is added, and the call returns at once.
  auto again = service().appendSequential({item("a", "again"), item("b", "again"), item("c", "Third.")});
  EXPECT_TRUE(again.isDone());
  EXPECT_EQ(service().queued().size(), 2u);
  EXPECT_EQ(service().queued().back().id, "c");
  EXPECT_EQ(state().queueLength, 2);
  service().stop();
  EXPECT_FALSE(state().isSpeaking);
  EXPECT_TRUE(service().queued().empty());
  EXPECT_EQ(container_.read(vantrel::readAloudSpeakingMessageIdProvider), std::nullopt);
  platform::blockOn(std::move(first), 10s);
  // The stopped loop published nothing after the stop.
  EXPECT_FALSE(state().isSpeaking);
  EXPECT_EQ(container_.read(vantrel::readAloudSpeakingMessageIdProvider), std::nullopt);
}

TEST_F(ReadAloudServiceTest, AReplaceDuringAReadingStartsOverWithTheNewItems) {
  useEngine(true);
  auto first = service().replaceQueue({item("old", "An older message that is long enough to be cut off halfway."),
                                       item("old2", "Never read.")});
  ASSERT_TRUE(pumpUntil([&] { return state().currentMessageId == std::optional<std::string>("old"); }, 20s));
  std::vector<std::string> ids;
  auto sub = container_.listen(vantrel::readAloudSpeakingMessageIdProvider, [&](const auto*, const auto& id) {
    if (id) ids.push_back(*id);
  });
  auto second = service().replaceQueue({item("new", "New.")});
  platform::blockOn(std::move(second), 20s);
  platform::blockOn(std::move(first), 10s);
  // The old loop hands over once it has seen the change; only the new item is spoken.
  ASSERT_TRUE(pumpUntil([&] { return !ids.empty() && !state().isSpeaking; }, 20s));
  EXPECT_EQ(ids, (std::vector<std::string>{"new"}));
  EXPECT_EQ(service().lastSpokenSenderId(), std::optional<std::string>("peer"));
  EXPECT_FALSE(state().isSpeaking);
}

TEST_F(ReadAloudServiceTest, TheVoiceIsReady) {
  useEngine(false);
  EXPECT_TRUE(platform::blockOn(service().warmUp(), 10s));
  // An empty replace leaves everything as it was.
  auto none = service().replaceQueue({});
  EXPECT_TRUE(none.isDone());
  EXPECT_FALSE(state().isSpeaking);
}

}  // namespace
