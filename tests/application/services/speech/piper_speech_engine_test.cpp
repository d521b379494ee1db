// The natural voice end to end over a stand-in of the speech engine's C library (same entry
// points, built in the test tree: no voice model can be had here): the kept engine for short
// texts, chunks of 280 in a worker for long ones, padding, the WAV in the private folder,
// stop during synthesis and during playback, and a player that never reports its end.
#include "application/services/speech/piper_speech_engine.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "application/core/chat/voice/wav_audio.h"
#include "application/core/read_aloud/read_aloud_piper_text.h"
#include "application/services/read_aloud/read_aloud_private_files.h"
#include "application/services/voice/audio_player.h"
#include "platform/async/async.h"
#include "platform/async/clock.h"
#include "tests/platform/socketio/pump.h"
#include "tests/support/test_env.h"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
namespace Text = vantrel::ReadAloudPiperText;

// A player that remembers what it was given and ends a clip only when told.
struct PiperTestPlayer : vantrel::AudioPlayer {
  // The engine owns its players through the `unique_ptr` that `makePlayer` returns, so what a test
  // wants to read or change afterwards lives in this shared log. The fixture keeps its own
  // reference, and every player made in one test writes to the same log.
  struct Log {
    std::vector<std::string> played;
    std::vector<std::int64_t> playedMs;
    int stops = 0;
    bool endAtOnce = true;
    std::function<void(vantrel::AudioPlayerState)> listener;
  };
  explicit PiperTestPlayer(std::shared_ptr<Log> log) : log_(std::move(log)) {}
  void play(const std::string& source, std::int64_t) override {
    log_->played.push_back(source);
    // The length has to be read now: the engine deletes the WAV after playing, so a test could not
    // measure the clip later.
    log_->playedMs.push_back(vantrel::readWavInfo(source).durationMs());
    // The end is reported from the main loop, not from inside `play()`, so the engine gets its
    // callback after `play()` has returned. The callback holds a bare pointer to the log, which
    // stays valid because the fixture holds `player_` until after `TearDown`.
    if (log_->endAtOnce)
      g_idle_add_full(G_PRIORITY_DEFAULT, +[](gpointer p) -> gboolean {
        auto* l = static_cast<Log*>(p);
        if (l->listener) l->listener(vantrel::AudioPlayerState::completed);
        return G_SOURCE_REMOVE;
      }, log_.get(), nullptr);
  }
  void pause() override {}
  void resume() override {}
  void stop() override { ++log_->stops; }
  void seek(std::int64_t) override {}
  std::optional<std::int64_t> positionMs() const override { return std::nullopt; }
  vantrel::AudioPlayerState state() const override { return vantrel::AudioPlayerState::stopped; }
  void onState(std::function<void(vantrel::AudioPlayerState)> l) override { log_->listener = std::move(l); }
  void onPosition(std::function<void(std::int64_t)>) override {}
  std::shared_ptr<Log> log_;
};

class PiperSpeechEngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(pack_ / "espeak-ng-data");
    std::ofstream(pack_ / "berta.onnx") << "model";
    std::ofstream(pack_ / "tokens.txt") << "tokens";
    vantrel::ReadAloudPrivateFiles::setRootForTesting(dir_.path() / "private");
    vantrel::setSherpaOnnxLibraryPath((testsupport::outDir() / "lib/sherpa-stand-in/libsherpa-onnx-c-api.so").string());
    g_setenv("VANTREL_STAND_IN_LOG", (dir_.path() / "calls.log").c_str(), TRUE);
    g_unsetenv("VANTREL_STAND_IN_DELAY_MS");
  }
  void TearDown() override {
    // The engine goes first, while the library path and the log variable it worked with are still
    // set. The path and the variables belong to the process, not to the fixture, so they are put
    // back for the tests that follow.
    engine_.reset();
    vantrel::setSherpaOnnxLibraryPath({});
    vantrel::ReadAloudPrivateFiles::setRootForTesting({});
    g_unsetenv("VANTREL_STAND_IN_LOG");
    g_unsetenv("VANTREL_STAND_IN_DELAY_MS");
    EXPECT_TRUE(testsupport::pumpUntilIdle());
  }
  // Each call replaces the engine, so a reference from an earlier call is no longer valid. `grace`
  // is the time allowed beyond the clip's own length before a silent player is given up on.
  vantrel::SpeechEngine& engine(std::chrono::seconds grace = 30s) {
    vantrel::PiperSpeechOptions o;
    o.makePlayer = [this] { return std::make_unique<PiperTestPlayer>(player_); };
    // Only this one Hungarian voice is installed. Requests for either gender in hu-HU are served
    // by it, while any other language finds no pack.
    o.isInstalled = [](const std::string& id) { return id == "vits-piper-hu_HU-berta-medium"; };
    o.resolvePaths = [this](const std::string& id) -> std::optional<vantrel::ReadAloudVoicePackPaths> {
      if (id != "vits-piper-hu_HU-berta-medium") return std::nullopt;
      return vantrel::ReadAloudVoicePackPaths{pack_ / "berta.onnx", pack_ / "tokens.txt", pack_ / "espeak-ng-data"};
    };
    o.completionGrace = grace;
    engine_ = vantrel::makePiperSpeechEngine(std::move(o));
    return *engine_;
  }
  std::vector<std::string> calls() {
    std::ifstream in(dir_.path() / "calls.log");
    std::vector<std::string> out;
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
  }
  std::size_t count(const std::string& prefix) {
    std::size_t n = 0;
    for (const auto& c : calls()) n += c.rfind(prefix, 0) == 0;
    return n;
  }
  // `is_empty` throws when the folder does not exist, so ask only after something has been spoken.
  bool privateFolderEmpty() { return fs::is_empty(vantrel::ReadAloudPrivateFiles::dir()); }

  // Declared first because `pack_` is built from it, and therefore removed last, after the engine
  // and the player log are gone.
  testsupport::TempDir dir_;
  fs::path pack_ = dir_.path() / "pack" / "inner";
  std::shared_ptr<PiperTestPlayer::Log> player_ = std::make_shared<PiperTestPlayer::Log>();
  std::unique_ptr<vantrel::SpeechEngine> engine_;
};

TEST(PiperTextRules, ChunksPaddingAndRates) {
  EXPECT_EQ(Text::chunkForSynthesis("   ").size(), 0u);
  const auto sizes = [](const std::vector<std::string>& chunks) {
    std::vector<std::size_t> out;
    for (const auto& c : chunks) out.push_back(Text::utf16Length(c));
    return out;
  };
  // With no sentence end or space to break at, the text is cut hard at the limit: 280 + 280 + 40 =
  // 600.
  EXPECT_EQ(sizes(Text::chunkForSynthesis(std::string(600, 'a'))), (std::vector<std::size_t>{280, 280, 40}));
  const std::string s150 = std::string(149, 'b') + ".";
  // Two sentences and their space would be 150 + 1 + 150 = 301, over 280, so each stands alone.
  EXPECT_EQ(sizes(Text::chunkForSynthesis(s150 + " " + s150 + " " + s150)), (std::vector<std::size_t>{150, 150, 150}));
  const std::string s90 = std::string(89, 'c') + ".";
  // Three sentences with two spaces make 3 * 90 + 2 = 272 and still fit; the fourth would bring it
  // to 363 and starts a new chunk.
  EXPECT_EQ(sizes(Text::chunkForSynthesis(s90 + " " + s90 + " " + s90 + " " + s90)), (std::vector<std::size_t>{272, 90}));
  // A clip of 0.3 s gets 0.22 s of silence on each side (4851 samples at 22050 per second); the
  // one-second clip below gets only 0.14 s (3087). No samples at all stay empty, so nothing
  // becomes a clip of pure silence.
  EXPECT_EQ(Text::padSamples(std::vector<float>(6615, 0.5f), 22050).size(), 6615u + 2 * 4851u);
  EXPECT_EQ(Text::padSamples(std::vector<float>(22050, 0.5f), 22050).size(), 22050u + 2 * 3087u);
  EXPECT_TRUE(Text::padSamples({}, 22050).empty());
  EXPECT_EQ(Text::speedFor("abcd"), 0.78);
  EXPECT_EQ(Text::speedFor(std::string(12, 'x')), 0.86);
  // 24 and 25 units lie on either side of a step: one more character moves the speed from 0.9 to
  // 0.95.
  EXPECT_EQ(Text::speedFor(std::string(24, 'x')), 0.9);
  EXPECT_EQ(Text::speedFor(std::string(25, 'x')), 0.95);
}

TEST_F(PiperSpeechEngineTest, AShortTextUsesTheKeptEngineAndALongOneAWorkerInChunks) {
  auto& e = engine();
  const std::string short79(79, 's');
  EXPECT_TRUE(platform::blockOn(e.speakAs(short79, "hu-HU", vantrel::PiperVoiceGender::female), 20s));
  EXPECT_TRUE(platform::blockOn(e.speakAs("Szia", "hu-HU", vantrel::PiperVoiceGender::male), 20s));
  EXPECT_EQ(count("create"), 1u) << "the kept engine serves both";
  const std::string long600(600, 'l');
  EXPECT_TRUE(platform::blockOn(e.speakAs(long600, "hu-HU", vantrel::PiperVoiceGender::female), 20s));
  EXPECT_EQ(count("create"), 2u) << "the worker makes its own engine";
  std::vector<std::size_t> workerChunks;
  for (const auto& c : calls())
    if (c.rfind("generate", 0) == 0) {
      EXPECT_NE(c.find(" worker "), std::string::npos) << "never synthesised on the interface thread";
      // The text is what follows the last space, which works only because these texts contain
      // none. For "generate 0.78 worker Szia" the last space is at 20 of 25 characters: 25 - 20 -
      // 1 = 4.
      workerChunks.push_back(c.size() - c.rfind(' ') - 1);
    }
  EXPECT_EQ(workerChunks, (std::vector<std::size_t>{79, 4, 280, 280, 40}));
  // Each clip played padded: 4 bytes give 400 samples, 0.22 s of silence on each side.
  ASSERT_EQ(player_->playedMs.size(), 3u);
  // Index 1 is "Szia": 400 + 9702 = 10102 samples, about 458 ms. The 2 ms of tolerance covers
  // rounding to whole milliseconds.
  EXPECT_NEAR(static_cast<double>(player_->playedMs[1]), (400 + 2 * 4851) * 1000.0 / 22050, 2);
  for (const auto& f : player_->played) {
    EXPECT_EQ(fs::path(f).parent_path(), vantrel::ReadAloudPrivateFiles::dir());
    EXPECT_FALSE(fs::exists(f)) << "deleted after playing";
  }
  // The kept engine outlives its texts and is destroyed only on this call; the other "destroy"
  // belongs to the worker's engine.
  e.releaseIdleEngine();
  EXPECT_EQ(count("destroy"), 2u);
}

TEST_F(PiperSpeechEngineTest, AStopDuringSynthesisPlaysNothingAndDuringPlaybackEndsAtOnce) {
  auto& e = engine();
  // With the engine made beforehand, the delay set next falls on the generation, which is the step
  // this stop has to interrupt.
  ASSERT_TRUE(platform::blockOn(e.warmUpFor("hu-HU", vantrel::PiperVoiceGender::female), 20s));
  g_setenv("VANTREL_STAND_IN_DELAY_MS", "300", TRUE);
  auto speaking = e.speakAs("Hosszabb mondat", "hu-HU", vantrel::PiperVoiceGender::female);
  e.stop();
  EXPECT_FALSE(platform::blockOn(std::move(speaking), 20s));
  EXPECT_TRUE(player_->played.empty());
  g_unsetenv("VANTREL_STAND_IN_DELAY_MS");
  // The clip must not end by itself, or there would be no playback left for the second stop to cut
  // short.
  player_->endAtOnce = false;
  auto playing = e.speakAs("Mondat", "hu-HU", vantrel::PiperVoiceGender::female);
  ASSERT_TRUE(testsupport::pumpUntil([&] { return player_->played.size() == 1; }, 20s));
  e.stop();
  EXPECT_FALSE(platform::blockOn(std::move(playing), 5s));
  EXPECT_FALSE(fs::exists(player_->played[0]));
  // Covers both halves: neither the text stopped in synthesis nor the clip stopped in playback
  // leaves a file.
  EXPECT_TRUE(privateFolderEmpty());
}

TEST_F(PiperSpeechEngineTest, APlayerThatNeverReportsItsEndReleasesTheItemAfterTheLimit) {
  platform::ScopedFakeClock clock;
  auto& e = engine();
  player_->endAtOnce = false;
  auto playing = e.speakAs("Szia", "hu-HU", vantrel::PiperVoiceGender::female);
  ASSERT_TRUE(testsupport::pumpUntil([&] { return player_->played.size() == 1; }, 20s));
  // 400 samples are under a second: the limit is 1 s plus 30 s.
  clock.advance(30s);
  // One second short of the limit the item is still held; the next advance reaches 31 s. It then
  // finishes as spoken, not as failed, although the player never reported an end.
  EXPECT_FALSE(playing.isDone());
  clock.advance(1s);
  EXPECT_TRUE(platform::blockOn(std::move(playing), 5s));
}

TEST_F(PiperSpeechEngineTest, WithoutTheLibraryOrAPackItCannotSpeak) {
  auto& e = engine();
  EXPECT_FALSE(platform::blockOn(e.speakAs("Hello", "en-US", vantrel::PiperVoiceGender::female), 20s)) << "no English pack";
  // The Hungarian pack is installed, so from here the library is the only thing lacking. No engine
  // was made for the English request, so none is kept that could still answer.
  vantrel::setSherpaOnnxLibraryPath((dir_.path() / "missing.so").string());
  EXPECT_FALSE(platform::blockOn(e.speakAs("Szia", "hu-HU", vantrel::PiperVoiceGender::female), 20s));
  EXPECT_FALSE(platform::blockOn(e.warmUp(), 20s));
  EXPECT_TRUE(player_->played.empty());
}

}  // namespace

namespace {

// The real engine library, when scripts/install-deps fetched it: it opens by its name, and a
// pack whose model is no voice is refused, so the service reads with the system voice.
TEST(PiperRealLibraryTest, TheEngineLibraryRefusesAPackWithoutAVoiceModel) {
  const auto lib = testsupport::outDir() / "lib/sherpa-onnx/libsherpa-onnx-c-api.so";
  if (!std::filesystem::exists(lib)) GTEST_SKIP() << "the engine library was not fetched (scripts/install-deps)";
  vantrel::setSherpaOnnxLibraryPath(lib.string());
  ASSERT_NE(vantrel::sherpaOnnxApi(), nullptr);
  testsupport::TempDir dir;
  std::filesystem::create_directories(dir.path() / "espeak-ng-data");
  std::ofstream(dir.path() / "voice.onnx") << "not a model";
  std::ofstream(dir.path() / "tokens.txt") << "_ 0\n";
  // Called directly, without an engine or player, to show that a refused model surfaces as an
  // exception and not as empty audio.
  EXPECT_THROW(vantrel::piperGenerate({{dir.path() / "voice.onnx", dir.path() / "tokens.txt", dir.path() / "espeak-ng-data"},
                                       {"Szia"},
                                       1.0}),
               std::exception);
  vantrel::setSherpaOnnxLibraryPath({});
}

}  // namespace
