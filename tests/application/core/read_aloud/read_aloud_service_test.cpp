// The read-aloud queue with the real espeak-ng voice: items are synthesised in order into WAV
// files (or played on a null sink in real time), appends join a running reading without
// duplicates, a replace starts over, and a stop ends the utterance and empties the queue.
#include "application/core/read_aloud/read_aloud_service.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <filesystem>
#include <set>

#include "application/core/shell/app_notices.h"
#include "platform/async/completer.h"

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

// Two fixtures exercise the same service. The first uses a real speech engine, either writing
// files without playback or playing in real time so that a test can step in while an item is
// spoken. The second uses scripted voices that log what they are asked to say, so choices between
// voices can be checked exactly. Tests queue items, keep the returned task, pump the main loop
// until the state they need is reached, and block on the task before ending. The voice factories
// are global, so both fixtures put the earlier ones back.
vantrel::ReadAloudSpeechItem item(std::string id, std::string text, std::string lang = "en-US", bool intro = false) {
  return {std::move(id), std::move(text), std::move(lang), intro, "peer"};
}

class ReadAloudServiceTest : public ::testing::Test {
 protected:
  // The factory runs later, when the service needs a voice, and writes each utterance into dir_,
  // where spokenLengths() finds it.
  void useEngine(bool playback) {
    auto replaced = vantrel::setReadAloudVoice([this, playback] {
      return vantrel::makeEspeakSpeechEngine({.sink = "fakesink", .keepWavDir = dir_.path().string(), .playback = playback});
    });
    if (!previousVoice_) previousVoice_ = std::move(replaced);  // the one from before the test
  }
  void TearDown() override {
    // The container goes first, so the service is gone before the voice factory changes. The pump
    // then checks that the ended reading left no work in the main loop.
    container_.dispose();
    if (previousVoice_) vantrel::setReadAloudVoice(*previousVoice_);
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
    // Serials are compared as numbers: as text, 10 would sort before 9 and mix up the order once
    // there are ten utterances.
    std::sort(files.begin(), files.end(), [&](const fs::path& a, const fs::path& b) { return serial(a) < serial(b); });
    std::vector<std::int64_t> out;
    for (const auto& f : files) out.push_back(vantrel::readWavInfo(f.string()).durationMs());
    return out;
  }

  testsupport::TempDir dir_;
  std::optional<vantrel::ReadAloudVoice> previousVoice_;
  platform::state::ProviderContainer container_;
};

TEST_F(ReadAloudServiceTest, ReadsTheQueueInOrderAndTellsWhatIsSpokenNow) {
  useEngine(false);
  std::vector<std::optional<std::string>> speaking;
  // Subscribed before the reading starts, so the first change is caught.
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
  // The intro counts here although it never appears among the speaking ids: three items, three
  // files.
  ASSERT_EQ(lengths.size(), 3u);
  for (auto ms : lengths) EXPECT_GT(ms, 300);
  // The reading is over by now, so the speaking state can only be found in the recorded changes.
  EXPECT_NE(std::find(busy.begin(), busy.end(), true), busy.end());
}

TEST_F(ReadAloudServiceTest, AppendsJoinTheRunningReadingWithoutDuplicatesAndStopEmptiesIt) {
  useEngine(true);  // played on a null sink in real time, so the reading lasts
  // This task belongs to the call that started the reading and is kept until after the stop, when
  // it must still finish.
  auto first = service().appendSequential({item("a", "This sentence takes a little while to say out loud."),
                                           item("b", "And a second one.")});
  ASSERT_TRUE(pumpUntil([&] { return state().currentMessageId == std::optional<std::string>("a"); }, 20s));
  // Already queued or being spoken: nothing is added, and the call returns at once.
  auto again = service().appendSequential({item("a", "again"), item("b", "again"), item("c", "Third.")});
  EXPECT_TRUE(again.isDone());
  // "a" is being spoken and has left the queue, "b" was waiting already, so adding a, b and c
  // leaves b and c: two.
  EXPECT_EQ(service().queued().size(), 2u);
  EXPECT_EQ(service().queued().back().id, "c");
  EXPECT_EQ(state().queueLength, 2);
  service().stop();
  // Checked without pumping the loop, so stop() has to update the state and the queue before it
  // returns.
  EXPECT_FALSE(state().isSpeaking);
  EXPECT_TRUE(service().queued().empty());
  EXPECT_EQ(container_.read(vantrel::readAloudSpeakingMessageIdProvider), std::nullopt);
  // Lets the first reading's loop wake from its cut utterance and end, so that anything it
  // published late would show in the checks below.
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
  // Collection starts once "old" is already being spoken, so "old2" would show up here if the
  // replaced queue were still read.
  std::vector<std::string> ids;
  auto sub = container_.listen(vantrel::readAloudSpeakingMessageIdProvider, [&](const auto*, const auto& id) {
    if (id) ids.push_back(*id);
  });
  auto second = service().replaceQueue({item("new", "New.")});
  // Waiting for both tasks does not by itself show that the new item has been read, so the pump
  // below waits for an id to appear and for speaking to end.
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
  // With nothing to read the task is already done on return, and no reading starts.
  EXPECT_TRUE(none.isDone());
  EXPECT_FALSE(state().isSpeaking);
}

}  // namespace

namespace {

using namespace std::chrono_literals;

// Stands in for the notices on screen: toasts are kept as text for the test to count, and a
// confirmation gets no answer.
struct ReadAloudToastSink : vantrel::AppNoticeSink {
  std::vector<std::string> toasts;
  void toast(Gtk::Widget*, const std::string& message, vantrel::AppNoticeKind) override { toasts.push_back(message); }
  platform::Task<std::optional<bool>> confirm(Gtk::Widget*, vantrel::AppConfirmRequest) override { co_return std::nullopt; }
};

// A voice that records what it says and finishes each utterance when the test lets it (or at
// once), so the service's choices are seen without timing.
struct ReadAloudScriptedVoice : vantrel::SpeechEngine {
  // Held jointly by the test and the voices, since the service owns the voice objects. answer is
  // what speak() returns when it is not held. With holdOpen set, speak() waits on open instead,
  // and the test finishes the utterance by completing it.
  struct Log {
    std::vector<std::string> said;
    std::vector<std::string> warmed;
    int releases = 0;
    bool answer = true;
    bool holdOpen = false;
    std::shared_ptr<platform::Completer<bool>> open;
  };
  explicit ReadAloudScriptedVoice(std::shared_ptr<Log> log) : log_(std::move(log)) {}
  platform::Task<bool> speak(std::string text, std::string tag) override {
    log_->said.push_back(tag + ":" + text);
    if (!log_->holdOpen) co_return log_->answer;
    // Each held utterance gets a new completer, so a changed pointer tells the test that the next
    // one has begun.
    log_->open = std::make_shared<platform::Completer<bool>>();
    auto wait = log_->open->task();
    co_return co_await std::move(wait);
  }
  void stop() override {
    // Ends the held utterance as unsuccessful, which lets the waiting speak() return. Without a
    // held one there is nothing to end.
    if (log_->open) log_->open->complete(false);
  }
  platform::Task<bool> warmUp() override { co_return true; }
  platform::Task<bool> warmUpFor(std::string tag, vantrel::PiperVoiceGender) override {
    log_->warmed.push_back(tag);
    co_return true;
  }
  void releaseIdleEngine() override { ++log_->releases; }
  std::shared_ptr<Log> log_;
};

// The service is given two voices, each with its own log, so a test can tell which one spoke an
// item. installed_ decides which natural voice packs count as present, and tests fill it, or set
// flags in the logs, before queuing anything.
class ReadAloudServiceVoicesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    vantrel::setAppNoticeSink(sink_);
    previousVoice_ = vantrel::setReadAloudVoice([this] { return std::make_unique<ReadAloudScriptedVoice>(system_); });
    // The second function looks in installed_ at the time it is asked, so a pack added after SetUp
    // is seen.
    previousNatural_ = vantrel::setReadAloudNaturalVoice({[this] { return std::make_unique<ReadAloudScriptedVoice>(natural_); },
                                       [this](const std::string& id) { return installed_.count(id) > 0; }});
  }
  void TearDown() override {
    // The container is disposed before the voices are put back. The factories capture this
    // fixture, so they must be replaced before it is destroyed.
    container_.dispose();
    vantrel::setReadAloudVoice(previousVoice_);
    vantrel::setReadAloudNaturalVoice(previousNatural_);
    vantrel::setAppNoticeSink(nullptr);
  }
  vantrel::ReadAloudService& service() { return platform::state::notifierOf(container_, vantrel::readAloudServiceProvider); }
  vantrel::ReadAloudSpeechItem item(std::string id, std::string text, std::string lang = "hu-HU") {
    return {std::move(id), std::move(text), std::move(lang), false, "peer"};
  }

  std::shared_ptr<ReadAloudToastSink> sink_ = std::make_shared<ReadAloudToastSink>();
  std::shared_ptr<ReadAloudScriptedVoice::Log> system_ = std::make_shared<ReadAloudScriptedVoice::Log>();
  std::shared_ptr<ReadAloudScriptedVoice::Log> natural_ = std::make_shared<ReadAloudScriptedVoice::Log>();
  std::set<std::string> installed_;
  vantrel::ReadAloudVoice previousVoice_;
  vantrel::ReadAloudNaturalVoice previousNatural_;
  platform::state::ProviderContainer container_;
};

TEST_F(ReadAloudServiceVoicesTest, AnInstalledPackSpeaksNaturallyElseTheSystemVoiceAfterOneToast) {
  // The Hungarian pack alone is present, so "m1" is spoken by the natural voice and the two
  // English items fall back to the system voice. Both would justify a toast, but one is shown.
  installed_ = {"vits-piper-hu_HU-berta-medium"};
  platform::blockOn(service().replaceQueue({item("m1", "Szia"), item("m2", "Hello", "en-US"), item("m3", "Hi", "en-US")}), 10s);
  EXPECT_EQ(natural_->said, (std::vector<std::string>{"hu-HU:Szia"}));
  EXPECT_EQ(system_->said, (std::vector<std::string>{"en-US:Hello", "en-US:Hi"}));
  // The first item's voice was loaded once for the drain, and released when it went idle.
  EXPECT_EQ(natural_->warmed, (std::vector<std::string>{"hu-HU"}));
  EXPECT_EQ(natural_->releases, 1);
  ASSERT_EQ(sink_->toasts.size(), 1u);  // throttled: one in 8 s
  EXPECT_EQ(sink_->toasts[0], "Natural voice not downloaded — using system voice. Open Settings → Read aloud to download.");
}

TEST_F(ReadAloudServiceVoicesTest, AFailedItemLeavesNothingThatSpeaksLater) {
  // The first utterance reports failure, which ends the reading and drops the two items behind it.
  system_->answer = false;
  platform::blockOn(service().appendSequential({item("a", "one"), item("b", "two"), item("c", "three")}), 10s);
  EXPECT_EQ(system_->said.size(), 1u);
  EXPECT_TRUE(service().queued().empty());
  system_->answer = true;
  platform::blockOn(service().appendSequential({item("d", "four")}), 10s);
  EXPECT_EQ(system_->said.back(), "hu-HU:four");
  // "one" and "four" make two. A higher count would mean that "b" or "c" had survived the failure
  // and been spoken with the later item.
  EXPECT_EQ(system_->said.size(), 2u);
}

TEST_F(ReadAloudServiceVoicesTest, APreviewWaitsForTheItemBeingSpokenInsteadOfCuttingIt) {
  installed_ = {"vits-piper-en_US-amy-medium"};
  // Keeps "first" unfinished, so the preview is requested while an item is certainly being spoken.
  natural_->holdOpen = true;
  auto reading = service().replaceQueue({item("a", "first", "en-US"), item("b", "second", "en-US")});
  ASSERT_TRUE(testsupport::pumpUntil([&] { return natural_->open != nullptr; }, 10s));
  auto preview = service().previewVoice("en-US", "Hi! This is a short sample of the read-aloud voice.");
  EXPECT_TRUE(preview.isDone());
  EXPECT_FALSE(reading.isDone());  // the item goes on
  EXPECT_EQ(natural_->said.size(), 1u);
  // The preview goes to the front of the queue, ahead of "second", and so is spoken next.
  ASSERT_EQ(service().queued().front().id, vantrel::ReadAloudService::kPreviewItemId);
  // Three utterances are released in turn: the first item, the preview, the second item. After the
  // last no new completer appears, so the wait also ends when the reading is done.
  for (int i = 0; i < 3; ++i) {
    // This copy keeps the old completer alive, so a new one cannot be given the same address and
    // the comparison stays reliable.
    auto open = natural_->open;
    open->complete(true);
    ASSERT_TRUE(testsupport::pumpUntil([&] { return natural_->open != open || reading.isDone(); }, 10s));
  }
  platform::blockOn(std::move(reading), 10s);
  EXPECT_EQ(natural_->said, (std::vector<std::string>{"en-US:first", "en-US:Hi! This is a short sample of the read-aloud voice.",
                                                      "en-US:second"}));
}

}  // namespace
