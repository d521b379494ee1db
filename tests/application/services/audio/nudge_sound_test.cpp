// A nudge sent by the other member through the development server: for the chat on screen its
// sound plays through a real GStreamer pipeline (to a fake sink) to its end, restarting for each
// nudge; for a chat not on screen without a window to fly the banner over, no sound starts.
#include "application/services/audio/nudge_sound.h"

#include <gtest/gtest.h>

#include "application/core/chat/chat_visibility.h"
#include "application/core/nudges/nudge_wave_player.h"
#include "application/core/nudges/nudges_feature.h"
#include "application/core/shell/feature_registry.h"
#include "application/features.h"
#include "packages/brennic_ui/assets_root.h"
#include "tests/application/core/chat/chat_fixture.h"

namespace {

using namespace std::chrono_literals;
using testsupport::pumpUntil;
using vantrel::AudioPlayerState;

class NudgeSoundTest : public testsupport::ChatTest {
 protected:
  void SetUp() override {
    ChatTest::SetUp();
    vantrel::setDefaultAudioSinkForTesting("fakesink");
    brennic_ui::setAssetsRoot((testsupport::outDir() / "assets").string());
    vantrel::ensureFeaturesRegistered();  // the chat screens install the sound as the app does
  }
  void TearDown() override {
    vantrel::NudgeWavePlayer::instance().stopForTesting();
    vantrel::ChatVisibility::resetForTesting();
    ChatTest::TearDown();
  }
  // The app's own subscription of the received nudge on this client's socket.
  platform::Subscription listenForNudges() {
    for (const auto& r : vantrel::featureRegistry().realtimeSubscriptions())
      if (r.event == vantrel::kNudgeReceived && r.handle) {
        auto socket = container_->read(vantrel::socketProvider);
        return socket->events(r.event).listen([this, h = r.handle](const nlohmann::json& p) { h(*container_, p); });
      }
    ADD_FAILURE() << "no subscription of the received nudge";
    return {};
  }
  void otherNudges(const std::string& conv) {
    auto ack = platform::blockOn(other_->emitWithAck("nudge:send", {{"conversationId", conv}}), 10s);
    ASSERT_TRUE(ack.value("ok", false)) << ack.dump();
  }
};

TEST_F(NudgeSoundTest, ANudgeForTheOpenChatPlaysTheShippedSoundToItsEndAndANudgeElsewhereWithoutAWindowDoesNot) {
  signIn();
  const auto open = newGroup("open chat");
  const auto elsewhere = newGroup("elsewhere");
  connectOther();
  auto sub = listenForNudges();
  const int before = vantrel::nudgeSoundProbe().starts;
  const int claim = vantrel::ChatVisibility::claim(open);

  otherNudges(open);
  ASSERT_TRUE(pumpUntil([&] { return vantrel::nudgeSoundProbe().starts == before + 1; }));
  EXPECT_EQ(vantrel::nudgeSoundProbe().source, (testsupport::outDir() / "assets/sounds/nudge.mp3").string());
  // The shipped file decodes: the pipeline reaches its end rather than an error.
  ASSERT_TRUE(pumpUntil([&] { return vantrel::nudgeSoundProbe().state == AudioPlayerState::completed; }, 5s));

  // The chat not on screen flies a banner, and with no window there is neither banner nor sound.
  otherNudges(elsewhere);
  ASSERT_TRUE(pumpUntilDelivered());
  EXPECT_EQ(vantrel::nudgeSoundProbe().starts, before + 1);
  vantrel::ChatVisibility::release(claim, open);
}

}  // namespace
