// The voice sheet on real widgets: a PulseAudio server started here (a null sink whose monitor
// is the default source, fed a 440 Hz tone), parecord recording it, the devserver receiving it.
#include <gio/gio.h>
#include <gtkmm/main.h>
#include <gtkmm/window.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <vector>

#include "application/core/chat/voice/wav_audio.h"
#include "application/core/common/app_provider_container.h"
#include "application/core/data/state_inputs.h"
#include "application/widgets/shell/app_toast.h"
#include "application/widgets/shell/app_toast_view.h"
#include "application/screens/chat/chat_screen.h"
#include "application/widgets/shell/app_overlay_host.h"
#include "application/widgets/voice/voice_record_sheet.h"
#include "packages/brennic_ui/assets_root.h"
#include "support/gui_helpers.h"
#include "support/on_scope_exit.h"
#include "support/widget_snapshot.h"
#include "tests/application/core/chat/chat_fixture.h"

namespace vantrel {
namespace {

namespace fs = std::filesystem;
using testsupport::pumpUntil;
using testsupport::pumpUntilIdle;

bool hasProgram(const char* name) {
  gchar* p = g_find_program_in_path(name);
  const bool ok = p != nullptr;
  g_free(p);
  return ok;
}

GSubprocess* spawn(std::vector<std::string> argv) {
  std::vector<const gchar*> a;
  for (const auto& s : argv) a.push_back(s.c_str());
  a.push_back(nullptr);
  return g_subprocess_newv(a.data(), static_cast<GSubprocessFlags>(G_SUBPROCESS_FLAGS_STDOUT_SILENCE |
                                                                   G_SUBPROCESS_FLAGS_STDERR_SILENCE),
                           nullptr);
}

std::string outputOf(std::vector<std::string> argv) {
  std::vector<const gchar*> a;
  for (const auto& s : argv) a.push_back(s.c_str());
  a.push_back(nullptr);
  GSubprocess* p = g_subprocess_newv(a.data(), static_cast<GSubprocessFlags>(G_SUBPROCESS_FLAGS_STDOUT_PIPE |
                                                                           G_SUBPROCESS_FLAGS_STDERR_SILENCE),
                                     nullptr);
  if (!p) return {};
  gchar* out = nullptr;
  g_subprocess_communicate_utf8(p, nullptr, nullptr, &out, nullptr, nullptr);
  std::string text = out ? out : "";
  g_free(out);
  g_object_unref(p);
  return text;
}

bool runsOk(std::vector<std::string> argv) {
  GSubprocess* p = spawn(std::move(argv));
  if (!p) return false;
  const bool ok = g_subprocess_wait_check(p, nullptr, nullptr);
  g_object_unref(p);
  return ok;
}

void endProcess(GSubprocess*& p) {
  if (!p) return;
  g_subprocess_send_signal(p, SIGTERM);
  g_subprocess_wait(p, nullptr, nullptr);
  g_object_unref(p);
  p = nullptr;
}

// 440 Hz at a third of full scale, long enough for every recording here.
void writeTone(const std::string& path, int seconds) {
  WavWriter w(path, 44100, 1);
  std::vector<std::int16_t> s(44100);
  for (int k = 0; k < seconds; ++k) {
    for (int i = 0; i < 44100; ++i) s[i] = static_cast<std::int16_t>(11000 * std::sin(2 * M_PI * 440 * i / 44100.0));
    w.append(s);
  }
  w.finish();
}

std::vector<std::int16_t> samplesOf(const std::string& path) {
  const auto info = readWavInfo(path);
  std::ifstream in(path, std::ios::binary);
  in.seekg(static_cast<std::streamoff>(info.dataOffset));
  std::vector<std::int16_t> s(info.dataBytes / 2);
  in.read(reinterpret_cast<char*>(s.data()), static_cast<std::streamsize>(info.dataBytes));
  return s;
}

class VoiceRecordSheetGuiTest : public testsupport::ChatTest {
 protected:
  void SetUp() override {
    if (!hasProgram("pulseaudio") || !hasProgram("parecord") || !hasProgram("paplay"))
      GTEST_FAIL() << "pulseaudio and pulseaudio-utils are needed (scripts/install-deps)";
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "no display";
    Gtk::Main::init_gtkmm_internals();
    brennic_ui::setAssetsRoot((testsupport::outDir() / "assets").string());
    startPulse();
    ChatTest::SetUp();
    setAppProviderContainerForTesting(container_.get());
    signIn();
    window_ = std::make_unique<Gtk::Window>();
    window_->set_default_size(480, 320);
  }
  void TearDown() override {
    AppToast::hide();
    if (window_) window_->remove();
    if (sheetHost_) sheetHost_->remove();
    sheet_.reset();
    sheetHost_.reset();
    window_.reset();
    EXPECT_TRUE(pumpUntilIdle());
    endProcess(tone_);
    ChatTest::TearDown();
    setAppProviderContainerForTesting(nullptr);
    endProcess(pulse_);
    if (oldPulse_) setenv("PULSE_SERVER", oldPulse_->c_str(), 1); else unsetenv("PULSE_SERVER");
  }

  void startPulse() {
    const fs::path d = pulseDir_.path();
    const std::string socket = (d / "native").string();
    std::ofstream(d / "default.pa") << "load-module module-native-protocol-unix socket=" << socket
                                     << " auth-anonymous=1\n"
                                     << "load-module module-null-sink sink_name=vtest rate=44100 channels=1\n"
                                     << "set-default-sink vtest\nset-default-source vtest.monitor\n";
    if (const char* p = std::getenv("PULSE_SERVER")) oldPulse_ = p;
    const std::string server = "unix:" + socket;
    setenv("PULSE_SERVER", server.c_str(), 1);
    auto* launcher = g_subprocess_launcher_new(static_cast<GSubprocessFlags>(G_SUBPROCESS_FLAGS_STDOUT_SILENCE |
                                                                            G_SUBPROCESS_FLAGS_STDERR_SILENCE));
    for (const char* v : {"HOME", "XDG_RUNTIME_DIR", "PULSE_RUNTIME_PATH", "PULSE_STATE_PATH", "XDG_CONFIG_HOME"})
      g_subprocess_launcher_setenv(launcher, v, d.c_str(), TRUE);
    g_subprocess_launcher_unsetenv(launcher, "PULSE_SERVER");
    // Off the session bus: the GUI tests share one, and a second daemon there could not take the
    // server's bus name.
    g_subprocess_launcher_unsetenv(launcher, "DBUS_SESSION_BUS_ADDRESS");
    g_subprocess_launcher_unsetenv(launcher, "DISPLAY");
    const std::string script = (d / "default.pa").string();
    pulse_ = g_subprocess_launcher_spawn(launcher, nullptr, "pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1",
                                         "--disable-shm=yes", "--use-pid-file=no", "-F", script.c_str(), nullptr);
    g_object_unref(launcher);
    ASSERT_NE(pulse_, nullptr);
    ASSERT_TRUE(pumpUntil([&] { return fs::exists(socket) && runsOk({"pactl", "info"}); }));
    const std::string tone = (d / "tone.wav").string();
    writeTone(tone, 30);
    // A deep client buffer keeps the tone flowing on a loaded machine; the recording starts only
    // once the tone is playing into the sink.
    tone_ = spawn({"paplay", "--latency-msec=1000", tone});
    ASSERT_NE(tone_, nullptr);
    ASSERT_TRUE(pumpUntil([&] { return !outputOf({"pactl", "list", "short", "sink-inputs"}).empty(); }));
  }

  VoiceRecordSheet& showSheet(const std::string& id, AudioRecordConfig config = {},
                              std::unique_ptr<AudioRecorder> recorder = nullptr) {
    open(id);
    VoiceRecordSheetOptions o;
    o.recorder = std::move(recorder);
    o.player = makeAudioPlayer("fakesink");
    o.tempDir = files_.path().string();
    o.config = config;
    sheet_ = std::make_unique<VoiceRecordSheet>(*container_, pull_, id, std::nullopt, std::move(o));
    // The toasts need an overlay host above the sheet.
    sheetHost_ = std::make_unique<AppOverlayHost>();
    sheetHost_->add(*sheet_);
    window_->add(*sheetHost_);
    window_->show_all();
    pull_.snapOpen();
    EXPECT_TRUE(pumpUntil([&] { return sheet_->get_mapped() && sheet_->get_allocated_width() > 1; }));
    return *sheet_;
  }

  void screenshot(const std::string& name) {
    // A painted frame, not an idle loop: the level meter and an animated chat backdrop redraw every
    // frame, and on a loaded machine a frame can outlast the frame interval, so the loop never goes
    // idle.
    ASSERT_TRUE(testsupport::pumpUntilPainted(*window_));
    ASSERT_TRUE(testsupport::saveDrawing(*window_, testsupport::outDir().parent_path() / "test-artifacts" / "voice", name));
  }

  int serverCountOfType(const std::string& id, const std::string& type) {
    int n = 0;
    for (const auto& m : serverMessages(id)) n += m.value("type", "") == type;
    return n;
  }

  std::size_t filesLeft() const {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(files_.path()), fs::directory_iterator()));
  }

  std::optional<std::string> oldPulse_;
  testsupport::TempDir pulseDir_{"vantrel_pulse_"};
  testsupport::TempDir files_{"vantrel_voice_"};
  GSubprocess* pulse_ = nullptr;
  GSubprocess* tone_ = nullptr;
  VoiceRecordPullController pull_;
  std::unique_ptr<Gtk::Window> window_;
  std::unique_ptr<AppOverlayHost> sheetHost_;
  std::unique_ptr<VoiceRecordSheet> sheet_;
};

TEST_F(VoiceRecordSheetGuiTest, RecordsTrimsAndSendsExactlyTheSelection) {
  const std::string id = newGroup("voice");
  auto& sheet = showSheet(id);
  screenshot("open");
  sheet.recordButton().clicked();
  ASSERT_TRUE(pumpUntil([&] { return pull_.phase() == VoiceSheetPhase::recording; }));
  // 40 levels of 50 ms: two seconds of the tone.
  ASSERT_TRUE(pumpUntil([&] { return sheet.levelCount() >= 40; }));
  screenshot("recording");
  sheet.stopButton().clicked();
  ASSERT_TRUE(pumpUntil([&] { return pull_.phase() == VoiceSheetPhase::review; }));
  ASSERT_GE(sheet.durationMs(), 1900);
  EXPECT_EQ(sheet.trimEndMs(), sheet.durationMs());
  // The end handle cannot come closer than the one second minimum to the start.
  sheet.onTrimChanged(400, sheet.durationMs());
  auto& strip = sheet.trimStrip();
  ASSERT_FALSE(strip.waveformBars().empty()) << "the review trims over the recording's waveform";
  const double width = strip.get_allocated_width();
  strip.pressAt(width * static_cast<double>(sheet.trimEndMs()) / static_cast<double>(sheet.durationMs()));
  strip.dragTo(0);
  strip.release();
  EXPECT_EQ(sheet.trimEndMs(), 1400);
  screenshot("review");

  sheet.sendButton().clicked();
  ASSERT_TRUE(pumpUntil([&] { return pull_.phase() == VoiceSheetPhase::closed; }));
  // The sheet closes at once; the upload job sends the message after.
  nlohmann::json audio;
  ASSERT_TRUE(pumpUntil([&] {
    for (const auto& m : serverMessages(id))
      if (m.value("type", "") == "audio") audio = m;
    return audio.is_object();
  }));
  EXPECT_EQ(audio["media"]["durationMs"], 1000);
  ASSERT_TRUE(pumpUntil([&] { return filesLeft() == 0; }));  // recording and trimmed copy are gone

  auto api = container_->read(apiClientInputProvider);
  ASSERT_TRUE(api);
  const auto res = platform::blockOn(api->http().get(audio["media"]["url"].get<std::string>()));
  ASSERT_EQ(res.status, 200);
  const fs::path got = files_.path() / "got.wav";
  std::ofstream(got, std::ios::binary) << res.body;
  const auto info = readWavInfo(got.string());
  EXPECT_EQ(info.sampleRate, 44100u);
  EXPECT_EQ(info.channels, 1);
  EXPECT_EQ(info.frames(), 44100u);
  // The content is the tone: where it sounds, 440 rising zero crossings a second. A loaded machine
  // may starve the tone's player for a moment, and the sink then plays silence, so the rate is
  // taken over the sounding stretches (blocks of half a period holding a peak), which must be most
  // of the second.
  const auto s = samplesOf(got.string());
  constexpr std::size_t kBlock = 50;
  std::vector<bool> sounding(s.size() / kBlock + 1, false);
  for (std::size_t i = 0; i < s.size(); ++i)
    if (std::abs(static_cast<int>(s[i])) > 2000) sounding[i / kBlock] = true;
  int crossings = 0;
  std::size_t soundingSamples = 0;
  for (std::size_t i = 1; i < s.size(); ++i) {
    if (!sounding[i / kBlock] || !sounding[(i - 1) / kBlock]) continue;
    ++soundingSamples;
    crossings += s[i - 1] < 0 && s[i] >= 0;
  }
  EXPECT_GT(soundingSamples, s.size() * 3 / 4);
  ASSERT_GT(soundingSamples, 0u);
  EXPECT_NEAR(crossings * 44100.0 / static_cast<double>(soundingSamples), 440, 15);
  EXPECT_GT(pcmLevelDbfs(s), -20);
}

TEST_F(VoiceRecordSheetGuiTest, DismissTooShortAndTheLengthCap) {
  const std::string id = newGroup("voice cap");
  AudioRecordConfig config;
  config.maxDuration = std::chrono::milliseconds(1200);
  auto& sheet = showSheet(id, config);
  // Too short: closed, file deleted.
  sheet.recordButton().clicked();
  ASSERT_TRUE(pumpUntil([&] { return pull_.phase() == VoiceSheetPhase::recording; }));
  sheet.stopButton().clicked();
  ASSERT_TRUE(pumpUntil([&] { return pull_.phase() == VoiceSheetPhase::closed; }));
  ASSERT_NE(AppToast::current(), nullptr);
  EXPECT_EQ(AppToast::current()->text(), "Recording too short");
  EXPECT_EQ(filesLeft(), 0u);

  // The cap stops the recording by itself, with a notice, at exactly its length.
  pull_.snapOpen();
  sheet.recordButton().clicked();
  ASSERT_TRUE(pumpUntil([&] { return pull_.phase() == VoiceSheetPhase::review; }));
  EXPECT_EQ(sheet.durationMs(), 1200);
  ASSERT_TRUE(pumpUntil([&] { return AppToast::current() && AppToast::current()->text().find("15-minute") != std::string::npos; }));
  EXPECT_EQ(filesLeft(), 1u);

  // Closing from outside deletes the recording.
  pull_.snapClose();
  ASSERT_TRUE(pumpUntilIdle());
  EXPECT_EQ(filesLeft(), 0u);
  EXPECT_EQ(serverCountOfType(id, "audio"), 0);
}

TEST_F(VoiceRecordSheetGuiTest, AMissingCaptureProgramNamesThePackage) {
  const std::string id = newGroup("voice missing");
  auto& sheet = showSheet(id, {}, makeAudioRecorder("parecord-not-installed-here"));
  sheet.recordButton().clicked();
  ASSERT_TRUE(pumpUntil([&] { return AppToast::current() != nullptr; }));
  EXPECT_NE(AppToast::current()->text().find("pulseaudio-utils"), std::string::npos);
  EXPECT_EQ(pull_.phase(), VoiceSheetPhase::open);
  EXPECT_EQ(filesLeft(), 0u);
}

// Nothing to record from: the capture ends by itself before a sample, and the sheet says so
// instead of waiting in "recording" or calling the recording too short.
TEST_F(VoiceRecordSheetGuiTest, WithoutAnInputTheSheetSaysNoMicrophoneWasFound) {
  const std::string id = newGroup("voice no input");
  auto& sheet = showSheet(id);
  const std::string server = std::getenv("PULSE_SERVER");
  struct Case {
    const char* what;
    std::function<void()> arrange;
  };
  const std::vector<Case> cases{
      {"no sound server", [&] { setenv("PULSE_SERVER", ("unix:" + (pulseDir_.path() / "nobody").string()).c_str(), 1); }},
      {"a sound server without a source",
       [&] {
         setenv("PULSE_SERVER", server.c_str(), 1);
         endProcess(tone_);
         ASSERT_TRUE(runsOk({"pactl", "unload-module", "module-null-sink"}));
         ASSERT_TRUE(pumpUntil([&] { return outputOf({"pactl", "list", "short", "sources"}).empty(); }));
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    c.arrange();
    AppToast::hide();
    pull_.snapOpen();
    ASSERT_TRUE(pumpUntilIdle());
    sheet.recordButton().clicked();
    ASSERT_TRUE(pumpUntil([&] { return pull_.phase() == VoiceSheetPhase::closed && AppToast::current() != nullptr; }));
    EXPECT_EQ(AppToast::current()->text(), "No microphone found");
    EXPECT_EQ(filesLeft(), 0u);
  }
  setenv("PULSE_SERVER", server.c_str(), 1);
}

TEST_F(VoiceRecordSheetGuiTest, TheMicrophoneButtonRecordsAndSendsIntoTheChat) {
  const std::string id = newGroup("voice chat");
  open(id);
  testsupport::OnScopeExit restore([] { ChatScreen::setVoiceSheetOptionsForTesting(nullptr); });
  ChatScreen::setVoiceSheetOptionsForTesting([this] {
    VoiceRecordSheetOptions o;
    o.player = makeAudioPlayer("fakesink");
    o.tempDir = files_.path().string();
    return o;
  });
  window_->resize(1000, 700);
  // Owned here, so it goes however the test ends: a managed host taken out of the window would
  // stay alive as the process's root host.
  auto host = std::make_unique<AppOverlayHost>();
  auto* screen = Gtk::make_managed<ChatScreen>(id, false);
  host->add(*screen);
  window_->add(*host);
  window_->show_all();
  ASSERT_TRUE(pumpUntil([&] { return screen->get_mapped() && screen->composer().micButton().get_mapped(); }));
  EXPECT_EQ(screen->voiceSheet(), nullptr);  // made at the first press

  screen->composer().micButton().clicked();
  ASSERT_NE(screen->voiceSheet(), nullptr);
  auto& sheet = *screen->voiceSheet();
  auto& pull = screen->voicePull();
  ASSERT_TRUE(pumpUntil([&] { return pull.phase() == VoiceSheetPhase::open && sheet.get_mapped(); }));
  sheet.recordButton().clicked();
  ASSERT_TRUE(pumpUntil([&] { return sheet.levelCount() >= 30; }));
  screenshot("chat_recording");
  sheet.stopButton().clicked();
  ASSERT_TRUE(pumpUntil([&] { return pull.phase() == VoiceSheetPhase::review; }));
  const auto duration = sheet.durationMs();
  ASSERT_GE(duration, 1400);
  sheet.sendButton().clicked();
  ASSERT_TRUE(pumpUntil([&] { return pull.phase() == VoiceSheetPhase::closed; }));
  nlohmann::json audio;
  ASSERT_TRUE(pumpUntil([&] {
    for (const auto& m : serverMessages(id))
      if (m.value("type", "") == "audio") audio = m;
    return audio.is_object();
  }));
  EXPECT_EQ(audio["media"]["durationMs"], duration);
  ASSERT_TRUE(pumpUntil([&] { return screen->list().rowOf(audio["id"].get<std::string>()) != nullptr; }));
  screenshot("chat_sent");
  ASSERT_TRUE(pumpUntil([&] { return filesLeft() == 0; }));

  window_->remove();
  host.reset();
  ASSERT_TRUE(pumpUntilIdle());
}

}  // namespace
}  // namespace vantrel
