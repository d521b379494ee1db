// Reading aloud in the chat page with the real espeak-ng voice on a null sink: the header's
// read-aloud switch, an incoming message read on its own, a double tap reading from an older
// message, the stop button, and car reading mode switching the car speech instead.
#include <gtest/gtest.h>
#include <gtkmm.h>

#include <filesystem>

#include "application/core/car_mode/car_reading_prefs.h"
#include "application/core/data/state_inputs.h"
#include "application/core/read_aloud/read_aloud_service.h"
#include "application/services/speech/speech_engine.h"
#include "application/widgets/kit/app_theme.h"
#include "platform/prefs/preferences.h"
#include "support/scoped_test_prefs.h"
#include "support/test_env.h"
#include "tests/application/screens/chat/chat_page_fixture.h"

using namespace std::chrono_literals;
using testsupport::pumpUntilIdle;
using testsupport::chatpage::pumpUntilDone;
using testsupport::chatpage::pumpUntilPainted;
using vantrel::ChatHeaderAction;

namespace {

namespace fs = std::filesystem;

// The tests share one page, one preferences store and one voice. The installed voice gets wavDir_
// as its keepWavDir, and wavCount() counts what lies there, so a test can tell how many messages
// were really spoken and not only what the state claims.
class ChatReadAloudGuiTest : public testsupport::chatpage::ChatPageTest {
 protected:
  ChatReadAloudGuiTest() : ChatPageTest(900, 640) {}

  void SetUp() override {
    ChatPageTest::SetUp();
    // The scoped preferences have to exist before the setBool calls below, because those go
    // through the process-wide Preferences instance.
    prefs_ = std::make_unique<testsupport::ScopedTestPrefs>(prefsDir_.path());
    auto& p = platform::prefs::Preferences::instance();
    p.setBool("read_aloud_enabled", true);
    p.setBool("read_aloud_show_chat_icon", true);
    p.setBool("car_reading_show_chat_icon", true);
    std::error_code ec;
    // A car file left by an earlier test would start the page in car mode. The error_code overload
    // is used because the file is often absent, which must not end the test with an exception.
    fs::remove(vantrel::carReadingPrefsFile(), ec);
    // The factory captures this fixture and reads wavDir_ when it is called, so it must not
    // outlive the fixture. That is why the previous voice is kept here and put back in TearDown.
    previousVoice_ = vantrel::setReadAloudVoice([this] {
      return vantrel::makeEspeakSpeechEngine({.sink = "fakesink", .keepWavDir = wavDir_.path().string()});
    });
  }
  void TearDown() override {
    // The page goes first, while the test voice and its directory still exist; only then is the
    // earlier voice installed again.
    closePage();
    vantrel::setReadAloudVoice(previousVoice_);
    std::error_code ec;
    fs::remove(vantrel::carReadingPrefsFile(), ec);
    ChatPageTest::TearDown();
    prefs_.reset();
  }
  // Asks the open page for its current actions on each call, so it needs screen_ to be set and
  // shows a change only after the header has taken it in.
  bool shows(ChatHeaderAction a) {
    const auto actions = screen_->headerActions();
    return std::find(actions.begin(), actions.end(), a) != actions.end();
  }
  const vantrel::ReadAloudState& reading() { return container_->read(vantrel::readAloudServiceProvider); }
  std::optional<std::string> speaking() { return container_->read(vantrel::readAloudSpeakingMessageIdProvider); }
  int wavCount() {
    int n = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(wavDir_.path())) ++n;
    return n;
  }
  void shot(const std::string& name) { testsupport::chatpage::screenshot(*window_, "chat", name); }

  // Members are destroyed in reverse order, so the directories outlive prefs_ even when TearDown
  // has not reset it.
  testsupport::TempDir prefsDir_, wavDir_;
  vantrel::ReadAloudVoice previousVoice_;
  std::unique_ptr<testsupport::ScopedTestPrefs> prefs_;
};

TEST_F(ChatReadAloudGuiTest, TheHeaderSwitchReadsIncomingMessagesAndATapReadsFromThereOn) {
  signIn();
  const auto conv = newGroup("read aloud");
  const auto older = peerSays(conv, "The first message of the day");
  peerSays(conv, "A second one");
  open(conv);
  auto& screen = openScreen(conv);
  ASSERT_TRUE(pumpUntilDone([&] { return state(conv).messages.size() == 2; }));
  // Read aloud enabled with its icon: the switch shows, off; no stop button while idle.
  EXPECT_TRUE(shows(ChatHeaderAction::readAloudAuto));
  EXPECT_TRUE(shows(ChatHeaderAction::carReading));
  EXPECT_FALSE(shows(ChatHeaderAction::stopReading));
  EXPECT_FALSE(screen.readAloudIconActive());
  EXPECT_EQ(screen.readAloudButton().get_tooltip_text(), "Read new messages aloud");

  // Off: an incoming message is not read.
  peerSays(conv, "Nobody reads this");
  // Waiting for the message to reach the state and then for idle gives a wrong reading the chance
  // to start; without both, the check below could pass too early.
  ASSERT_TRUE(pumpUntilDone([&] { return state(conv).messages.size() == 3; }));
  ASSERT_TRUE(pumpUntilIdle());
  EXPECT_FALSE(reading().isSpeaking);

  screen.readAloudButton().clicked();
  // Checked without pumping: the click changes the icon and stores the preference before it
  // returns.
  EXPECT_TRUE(screen.readAloudIconActive());
  EXPECT_EQ(platform::prefs::Preferences::instance().getBool("read_aloud_auto_enabled"), true);
  const auto incoming = peerSays(conv, "Hello, this message is read aloud as it arrives.");
  ASSERT_TRUE(pumpUntilDone([&] { return speaking() == std::optional<std::string>(incoming); }));
  EXPECT_TRUE(shows(ChatHeaderAction::stopReading));
  EXPECT_EQ(screen.stopReadingButton().get_tooltip_text(), "Stop reading aloud");
  shot("chat_read_aloud_speaking_light");
  vantrel::AppTheme::dark().apply();
  screen.list().refreshAll();
  shot("chat_read_aloud_speaking_dark");
  vantrel::AppTheme::light(false).apply();
  screen.list().refreshAll();
  // The longer limit leaves the voice time to speak the sentence to its end. Both conditions are
  // needed, as the speaking flag and the spoken message's id come from separate providers.
  ASSERT_TRUE(pumpUntilDone([&] { return !reading().isSpeaking && !speaking(); }, 30000));
  EXPECT_FALSE(shows(ChatHeaderAction::stopReading));
  // One file for three messages so far: only the one that arrived after the switch was turned on
  // has been spoken.
  EXPECT_EQ(wavCount(), 1);

  // A double tap on an older message reads it and every newer one; stop ends it at once.
  std::optional<vantrel::Message> olderMessage;
  for (const auto& m : state(conv).messages)
    if (m.id == older) olderMessage = m;
  ASSERT_TRUE(olderMessage);
  screen.readAloudFrom(*olderMessage);
  ASSERT_TRUE(pumpUntilDone([&] { return speaking() == std::optional<std::string>(older); }));
  // Four messages exist now. The oldest is the one being spoken, so the queue holds the other
  // three: "A second one", "Nobody reads this" and the incoming one.
  EXPECT_EQ(reading().queueLength, 3);
  screen.stopReadingButton().clicked();
  // The state is empty as soon as the click returns, with no pumping. The header follows later, so
  // its stop button is checked only after idle.
  EXPECT_FALSE(reading().isSpeaking);
  EXPECT_EQ(reading().queueLength, 0);
  EXPECT_EQ(speaking(), std::nullopt);
  ASSERT_TRUE(pumpUntilIdle());
  EXPECT_FALSE(shows(ChatHeaderAction::stopReading));

  // Switching automatic reading off stops and stores it.
  screen.readAloudButton().clicked();
  EXPECT_FALSE(screen.readAloudIconActive());
  EXPECT_EQ(platform::prefs::Preferences::instance().getBool("read_aloud_auto_enabled"), false);
}

TEST_F(ChatReadAloudGuiTest, CarModeSwitchesTheCarSpeechAndIsKeptInItsFile) {
  // SetUp has turned this on. It is turned off before the page is built, so that the header starts
  // without the read-aloud switch.
  platform::prefs::Preferences::instance().setBool("read_aloud_enabled", false);
  signIn();
  const auto conv = newGroup("car");
  peerSays(conv, "before the drive");
  open(conv);
  auto& screen = openScreen(conv);
  ASSERT_TRUE(pumpUntilDone([&] { return state(conv).messages.size() == 1; }));
  // Read aloud disabled: only the car switch shows.
  EXPECT_FALSE(shows(ChatHeaderAction::readAloudAuto));
  EXPECT_TRUE(shows(ChatHeaderAction::carReading));
  EXPECT_FALSE(screen.carIconFilled());

  screen.carReadingButton().clicked();
  EXPECT_TRUE(container_->read(vantrel::carReadingModeProvider));
  EXPECT_TRUE(screen.carIconFilled());
  // In car mode the read-aloud switch shows even with read aloud disabled, and flips car speech.
  ASSERT_TRUE(shows(ChatHeaderAction::readAloudAuto));
  EXPECT_FALSE(screen.readAloudIconActive());
  screen.readAloudButton().clicked();
  EXPECT_TRUE(container_->read(vantrel::carReadingPrefsProvider).tts);
  // The same button writes to a different place in car mode: tts becomes true, while the ordinary
  // automatic reading stays off and is not switched on behind the user's back.
  EXPECT_FALSE(container_->read(vantrel::readAloudSettingsProvider).autoEnabled);
  EXPECT_TRUE(screen.readAloudIconActive());
  // Read straight after the click, so the file must already be written by then. It is the same
  // path that SetUp clears.
  const auto json = nlohmann::json::parse(testsupport::readFile(vantrel::carReadingPrefsFile()));
  EXPECT_EQ(json["mode"], true);
  EXPECT_EQ(json["tts"], true);
  EXPECT_EQ(json["manualOff"], false);
  shot("chat_car_mode_light");

  const auto incoming = peerSays(conv, "Read in the car");
  ASSERT_TRUE(pumpUntilDone([&] { return speaking() == std::optional<std::string>(incoming); }));

  // Off by hand: the reading stops and the mode is off.
  screen.carReadingButton().clicked();
  EXPECT_FALSE(container_->read(vantrel::carReadingModeProvider));
  EXPECT_TRUE(container_->read(vantrel::carReadingPrefsProvider).manualOff);
  EXPECT_FALSE(reading().isSpeaking);
  // With car mode off, the switch depends on read_aloud_enabled again, which is still false in
  // this test, so it disappears.
  EXPECT_FALSE(shows(ChatHeaderAction::readAloudAuto));
}

}  // namespace
