// The sync page under Xvfb against the devserver, reached from the settings home: this device's
// upload shows as already applied; another device's upload arrives by push and, once confirmed,
// its preferences reach this device's owners at once (the language switches in the middle, the
// toast keeps the language of the tap). A refresh while an upload runs leaves both buttons held,
// the last-applied mark belongs to the account and goes at sign-out. Pictures in
// test-artifacts/settings/ against tests/application/screens/settings/sync/reference/.
#include <gtest/gtest.h>
#include <gtkmm.h>

#include <nlohmann/json.hpp>

#include "application/core/chat/prefs/chat_prefs.h"
#include "application/core/read_aloud/read_aloud_service.h"
#include "application/core/session/session_state.h"
#include "application/core/settings_sync/settings_sync_cloud.h"
#include "application/core/shell/preloaded_value.h"
#include "application/l10n/app_localizations.h"
#include "application/screens/settings/home/settings_screen.h"
#include "application/screens/settings/kit/settings_tiles.h"
#include "application/screens/settings/sync/settings_sync_screen.h"
#include "application/core/shell/app_theme_mode.h"
#include "application/widgets/kit/app_theme.h"
#include "application/widgets/shell/app_toast.h"
#include "application/widgets/shell/app_toast_view.h"
#include "application/widgets/shell/modal_layer.h"
#include "application/core/settings_sync/settings_sync_bundle.h"
#include "support/peer_process.h"
#include "support/scoped_test_prefs.h"
#include "support/widget_snapshot.h"
#include "tests/application/screens/home/home_gui_fixture.h"
#include "support/modal_queries.h"

using namespace vantrel;
using json = nlohmann::json;
using testsupport::pumpUntilDone;
using testsupport::pumpUntilIdle;
namespace fs = std::filesystem;

namespace {

// The other device's process: its own preferences, data folder and connection, the same account.
constexpr const char* kPeerDirEnv = "VANTREL_TEST_SYNC_PEER_DIR";
constexpr const char* kPeerTest = "SettingsSyncGuiTest.PeerProcessIsAnotherDeviceThatUploadsItsSettings";

Gtk::Widget* topDialog() { return ModalLayer::top() ? ModalLayer::top()->child() : nullptr; }
using testsupport::toastText;

class SettingsSyncGuiTest : public testsupport::HomeGuiFixture {
 protected:
  void SetUp() override {
    HomeGuiFixture::SetUp();
    useParentServerInPeer();  // the other device talks to its parent's server
    resetPreloadsForTesting();
    setDeviceLanguageForTesting("en");
    layout(AppLayoutPreference::mobile);
    window_->set_default_size(420, 900);
    signIn("demo1@example.com");
  }
  void TearDown() override {
    HomeGuiFixture::TearDown();
    setDeviceLanguageForTesting("");
    resetPreloadsForTesting();
  }
  SettingsSyncScreen* page() { return dynamic_cast<SettingsSyncScreen*>(app_->visiblePage()); }
  SettingsSyncScreen* openFromSettingsHome() {
    pushAppPage(appNavigator(), AppPage{"SettingsScreen", {}}).detach();
    SettingsScreen* home = nullptr;
    EXPECT_TRUE(pumpUntilDone([&] { return (home = dynamic_cast<SettingsScreen*>(app_->visiblePage())) != nullptr; }));
    if (!home) return nullptr;
    auto* row = home->row(std::string(SettingsSyncScreen::kPageType));
    EXPECT_NE(row, nullptr);
    if (!row) return nullptr;
    row->tap();
    EXPECT_TRUE(pumpUntilDone([&] { return page() != nullptr && page()->get_mapped(); }));
    return page();
  }
  const SettingsSyncCloudState& cloud() { return container_.read(settingsSyncCloudProvider); }
  bool loadedAndIdle() { return cloud().loaded && !cloud().loading && !cloud().busy; }
  // Another device of the account stores its bundle as the snapshot.
  void uploadFromOtherDevice(const json& domains) {
    server_->call("PUT", "/api/users/me/settings-sync",
                  {{"schemaVersion", 1},
                   {"sourceDeviceLabel", "phone (Ubuntu Touch)"},
                   {"payload", {{"schemaVersion", 1}, {"domains", domains}}}},
                  token_);
  }
  ::testing::AssertionResult looksRight(const std::string& name) {
    if (!pumpUntilIdle() || !testsupport::pumpUntilPainted(*window_)) return ::testing::AssertionFailure() << "no frame";
    return testsupport::looksLikeReference(*window_, "tests/application/screens/settings/sync/reference", "settings",
                                           name);
  }

  testsupport::ScopedTestPrefs prefs_{dir_.path()};
};

}  // namespace

TEST_F(SettingsSyncGuiTest, AnUploadShowsAppliedAndAnotherDevicesSnapshotArrivesAndApplies) {
  showHome();
  auto* sync = openFromSettingsHome();
  ASSERT_NE(sync, nullptr);
  ASSERT_TRUE(pumpUntilDone([&] { return loadedAndIdle(); }));
  EXPECT_EQ(sync->statusLine().get_text(), "No cloud snapshot yet. Upload from a device you have set up.");
  EXPECT_FALSE(sync->applyButton().get_visible());

  // This device: a changed preference goes up with the rest.
  platform::blockOn(platform::state::notifierOf(container_, chatBubbleFontSizeProvider).setSize(20));
  sync->uploadButton().clicked();
  ASSERT_TRUE(pumpUntilDone([&] { return toastText() == "Settings uploaded"; }));
  EXPECT_EQ(sync->statusLine().get_text().find("Just now from "), 0u) << sync->statusLine().get_text();
  EXPECT_TRUE(sync->appliedLabel().get_visible());
  EXPECT_FALSE(sync->applyButton().get_sensitive()) << "its own upload counts as applied";
  const json stored = server_->call("GET", "/api/users/me/settings-sync", nullptr, token_)["snapshot"];
  EXPECT_EQ(stored["payload"]["domains"]["chat"]["chatBubbleFontSize"], 20.0);
  EXPECT_EQ(stored["schemaVersion"], 1);
  EXPECT_FALSE(stored["sourceDeviceLabel"].get<std::string>().empty());

  // Another device uploads: the push replaces the line and frees the apply button.
  uploadFromOtherDevice({{"chat", {{"chatBubbleFontSize", 13}}}, {"locale", "hu"}});
  ASSERT_TRUE(pumpUntilDone([&] { return sync->applyButton().get_sensitive(); }));
  EXPECT_EQ(sync->statusLine().get_text(), "Just now from phone (Ubuntu Touch)");
  EXPECT_FALSE(sync->appliedLabel().get_visible());
  AppToast::hide();
  EXPECT_TRUE(looksRight("sync_light"));
  platform::state::notifierOf(container_, appThemeModeProvider).setMode(AppThemeMode::dark);
  EXPECT_TRUE(looksRight("sync_dark"));
  platform::state::notifierOf(container_, appThemeModeProvider).setMode(AppThemeMode::light);

  // Cancelling the confirmation changes nothing.
  sync->applyButton().clicked();
  ASSERT_TRUE(pumpUntilDone([&] { return topDialog() != nullptr; }));
  auto* cancel = testsupport::buttonLabelled(topDialog(), "Cancel");
  ASSERT_NE(cancel, nullptr);
  cancel->clicked();
  ASSERT_TRUE(pumpUntilDone([&] { return topDialog() == nullptr; }));
  EXPECT_EQ(container_.read(chatBubbleFontSizeProvider), 20);
  EXPECT_EQ(toastText(), "");

  sync->applyButton().clicked();
  ASSERT_TRUE(pumpUntilDone([&] { return topDialog() != nullptr; }));
  auto* confirm = testsupport::buttonLabelled(topDialog(), "Apply to this device");
  ASSERT_NE(confirm, nullptr);
  confirm->clicked();
  // The toast keeps the language of the tap; the page itself is built again in Hungarian.
  ASSERT_TRUE(pumpUntilDone([&] { return toastText() == "Settings applied"; }));
  EXPECT_EQ(container_.read(chatBubbleFontSizeProvider), 13);
  EXPECT_EQ(prefs_.prefs().getDouble("chat_bubble_font_size"), std::optional<double>(13));
  EXPECT_EQ(container_.read(appLanguageProvider), AppLanguage::hu);
  ASSERT_TRUE(pumpUntilDone([&] { return page() && page()->statusLine().get_text() == "Épp most — phone (Ubuntu Touch)"; }));
  EXPECT_TRUE(page()->appliedLabel().get_visible());
  EXPECT_EQ(page()->appliedLabel().get_text(), "Ezen az eszközön már alkalmazva");
  EXPECT_FALSE(page()->applyButton().get_sensitive());
  AppToast::hide();
  EXPECT_TRUE(looksRight("sync_applied_hu"));
}

TEST_F(SettingsSyncGuiTest, ARefreshDuringAnUploadKeepsBothButtonsHeldAndAFailureShowsTheServersText) {
  showHome();
  auto* sync = openFromSettingsHome();
  ASSERT_NE(sync, nullptr);
  ASSERT_TRUE(pumpUntilDone([&] { return loadedAndIdle(); }));
  server_->call("POST", "/api/dev/settings-sync/slow", {{"ms", 1500}}, token_);
  sync->uploadButton().clicked();
  ASSERT_TRUE(pumpUntilDone([&] { return cloud().busy; }));
  sync->retryButton().clicked();
  ASSERT_TRUE(pumpUntilDone([&] { return cloud().loaded && !cloud().loading; }));
  // The load ended while the upload still runs: apply and upload stay held.
  EXPECT_TRUE(cloud().busy);
  EXPECT_FALSE(sync->uploadButton().get_sensitive());
  EXPECT_TRUE(sync->retryButton().get_sensitive());
  ASSERT_TRUE(pumpUntilDone([&] { return toastText() == "Settings uploaded"; }));
  EXPECT_FALSE(cloud().busy);
  EXPECT_TRUE(sync->uploadButton().get_sensitive());

  server_->call("POST", "/api/dev/settings-sync/fail", {{"status", 409}, {"error", "Snapshot is locked"}}, token_);
  sync->uploadButton().clicked();
  ASSERT_TRUE(pumpUntilDone([&] { return toastText() == "Snapshot is locked"; }));
  EXPECT_EQ(sync->errorLabel().get_text(), "Snapshot is locked");
  EXPECT_TRUE(sync->errorLabel().get_visible());
  EXPECT_TRUE(cloud().alreadyApplied()) << "a failed upload keeps the snapshot and the mark";

  // An answer without a snapshot: the busy state clears, the snapshot and the mark stay.
  const auto before = cloud().snapshot;
  server_->call("POST", "/api/dev/settings-sync/fail", {{"status", 200}}, token_);
  sync->uploadButton().clicked();
  ASSERT_TRUE(pumpUntilDone([&] { return toastText() == "Settings uploaded" && !cloud().busy; }));
  EXPECT_EQ(cloud().snapshot, before);
  EXPECT_TRUE(cloud().alreadyApplied());

  // A failed load keeps the snapshot it had and shows why; Retry loads again.
  server_->call("POST", "/api/dev/settings-sync/fail", {{"status", 503}, {"method", "GET"}}, token_);
  sync->retryButton().clicked();
  ASSERT_TRUE(pumpUntilDone([&] { return cloud().error.has_value() && !cloud().loading; }));
  EXPECT_EQ(*cloud().error, "The server answered 503 Service Unavailable");
  EXPECT_TRUE(sync->errorLabel().get_visible());
  EXPECT_EQ(sync->statusLine().get_text().find("Just now from "), 0u) << "the previous snapshot stays";
  sync->retryButton().clicked();
  ASSERT_TRUE(pumpUntilDone([&] { return !cloud().error && !cloud().loading; }));
  EXPECT_FALSE(sync->errorLabel().get_visible());
}

TEST_F(SettingsSyncGuiTest, TheLastAppliedMarkIsTheAccountsAndGoesAtSignOut) {
  showHome();
  auto* sync = openFromSettingsHome();
  ASSERT_NE(sync, nullptr);
  ASSERT_TRUE(pumpUntilDone([&] { return loadedAndIdle(); }));
  sync->uploadButton().clicked();
  ASSERT_TRUE(pumpUntilDone([&] { return toastText() == "Settings uploaded"; }));
  const auto mark = readSettingsSyncLastApplied(me_);
  ASSERT_TRUE(mark);
  EXPECT_EQ(*mark, cloud().snapshot->updatedAt) << "equal times count as applied";
  EXPECT_TRUE(cloud().alreadyApplied());
  EXPECT_FALSE(readSettingsSyncLastApplied("another-account")) << "another account never reads this mark";
  // One microsecond later is newer than what was applied.
  auto later = cloud();
  later.snapshot->updatedAt += std::chrono::microseconds(1);
  EXPECT_FALSE(later.alreadyApplied());

  popToHome(appNavigator());
  ASSERT_TRUE(pumpUntilIdle());
  platform::state::notifierOf(container_, sessionProvider).setSession(SessionState::signedOut());
  ASSERT_TRUE(pumpUntilIdle());
  EXPECT_FALSE(prefs_.prefs().contains(kSettingsSyncLastAppliedKey));
  EXPECT_FALSE(prefs_.prefs().contains(kSettingsSyncLastAppliedUserKey));
}

// A snapshot with values of megabytes (as a hostile server or proxy may hand out): the page
// shows the device label cut, and once applied each oversized value is refused and keeps this
// device's own, while the sound values apply and the preferences file stays small.
TEST_F(SettingsSyncGuiTest, OversizedValuesOfASnapshotAreRefusedAndTheLabelIsShownCut) {
  platform::blockOn(platform::state::notifierOf(container_, chatBubbleFontSizeProvider).setSize(15));
  platform::state::notifierOf(container_, readAloudSettingsProvider).setVoiceId(std::string("local-voice"));
  const auto prefsFile = dir_.path() / "prefs.json";
  const auto sizeBefore = fs::file_size(prefsFile);
  showHome();
  auto* sync = openFromSettingsHome();
  ASSERT_NE(sync, nullptr);
  ASSERT_TRUE(pumpUntilDone([&] { return loadedAndIdle(); }));
  const std::string label(1u << 20, 'L');
  const std::string huge(5u << 20, 'v');
  const std::string longName(1024, 'n');
  server_->call("POST", "/api/dev/settings-sync/snapshot",
                {{"snapshot",
                  {{"schemaVersion", 1},
                   {"sourceDeviceLabel", label},
                   {"payload",
                    {{"schemaVersion", 1},
                     {"domains",
                      {{"readAloud", {{"voiceId", huge}, {"showChatIcon", true}}},
                       {"layout", longName},
                       {"locale", longName},
                       {"chat", {{"chatBubbleFontSize", 13}, {"uploadVideoQuality", longName}}}}}}}}}},
                token_);
  // Visible once the pushed snapshot is in: the hidden button is already sensitive without one.
  ASSERT_TRUE(pumpUntilDone([&] { return sync->applyButton().get_visible() && sync->applyButton().get_sensitive(); }));
  // Compared by its start, so a failure does not print a megabyte.
  const std::string line = sync->statusLine().get_text();
  EXPECT_EQ(line.substr(0, 200), "Just now from " + label.substr(0, kSettingsSyncDeviceLabelChars - 1) + "\u2026");
  int minimum = 0, natural = 0;
  sync->statusLine().get_preferred_height_for_width(380, minimum, natural);
  EXPECT_LT(natural, 120) << "px: the line wraps to a few lines at most";

  sync->applyButton().clicked();
  ASSERT_TRUE(pumpUntilDone([&] { return topDialog() != nullptr; }));
  auto* confirm = testsupport::buttonLabelled(topDialog(), "Apply to this device");
  ASSERT_NE(confirm, nullptr);
  confirm->clicked();
  ASSERT_TRUE(pumpUntilDone([&] { return toastText() == "Settings applied"; }));
  EXPECT_EQ(container_.read(readAloudSettingsProvider).voiceId.value_or("").substr(0, 200), "local-voice");
  EXPECT_TRUE(container_.read(readAloudSettingsProvider).showChatIcon);
  EXPECT_EQ(container_.read(chatBubbleFontSizeProvider), 13);
  EXPECT_EQ(container_.read(appLanguageProvider), AppLanguage::system);
  EXPECT_FALSE(prefs_.prefs().contains("upload_video_quality"));
  EXPECT_FALSE(prefs_.prefs().contains("app_locale"));
  EXPECT_LT(fs::file_size(prefsFile), sizeBefore + 4096) << "bytes in the preferences file";
}

// The other device (run only by the test below): it changes three preferences the way its own
// screens would, uploads its bundle through the cloud notifier, and says so with a file.
TEST_F(SettingsSyncGuiTest, PeerProcessIsAnotherDeviceThatUploadsItsSettings) {
  const char* dir = g_getenv(kPeerDirEnv);
  if (!dir) GTEST_SKIP() << "runs only as the other device's process";
  platform::blockOn(platform::state::notifierOf(container_, chatBubbleFontSizeProvider).setSize(18));
  platform::blockOn(
      platform::state::notifierOf(container_, uploadVideoQualityProvider).setQuality(UploadVideoQuality::sd));
  platform::blockOn(platform::state::notifierOf(container_, appLanguageProvider).setLanguage(AppLanguage::hu));
  platform::blockOn(platform::state::notifierOf(container_, settingsSyncCloudProvider).uploadThisDevice());
  ASSERT_TRUE(cloud().snapshot);
  testsupport::writeFile(fs::path(dir) / "uploaded", "");
}

TEST_F(SettingsSyncGuiTest, SettingsExportedInAnotherProcessArriveHereWhenApplied) {
  if (g_getenv(kPeerDirEnv)) GTEST_SKIP() << "the peer's process runs only its own part";
  platform::blockOn(platform::state::notifierOf(container_, chatBubbleFontSizeProvider).setSize(15));
  showHome();
  auto* sync = openFromSettingsHome();
  ASSERT_NE(sync, nullptr);
  ASSERT_TRUE(pumpUntilDone([&] { return loadedAndIdle(); }));
  EXPECT_FALSE(sync->applyButton().get_visible());
  testsupport::TempDir peerDir("vantrel_sync_peer_");
  fs::create_directories(peerDir.path() / "data");
  testsupport::PeerProcess peer(kPeerTest, {{testsupport::kParentServerEnv, server_->url()},
                                            {kPeerDirEnv, peerDir.path().string()},
                                            {"XDG_DATA_HOME", (peerDir.path() / "data").string()}});
  ASSERT_TRUE(peer.started()) << peer.error();
  ASSERT_TRUE(pumpUntilDone([&] { return peer.done(); }, 120000));
  ASSERT_EQ(peer.exitStatus(), 0);
  ASSERT_TRUE(fs::exists(peerDir.path() / "uploaded"));
  // Its upload reached this device by push; nothing changed here yet.
  ASSERT_TRUE(pumpUntilDone([&] { return sync->applyButton().get_visible() && sync->applyButton().get_sensitive(); }));
  EXPECT_EQ(container_.read(chatBubbleFontSizeProvider), 15);
  EXPECT_EQ(container_.read(appLanguageProvider), AppLanguage::system);

  sync->applyButton().clicked();
  ASSERT_TRUE(pumpUntilDone([&] { return topDialog() != nullptr; }));
  auto* confirm = testsupport::buttonLabelled(topDialog(), "Apply to this device");
  ASSERT_NE(confirm, nullptr);
  confirm->clicked();
  ASSERT_TRUE(pumpUntilDone([&] { return toastText() == "Settings applied"; }));
  EXPECT_EQ(container_.read(chatBubbleFontSizeProvider), 18);
  EXPECT_EQ(container_.read(uploadVideoQualityProvider), UploadVideoQuality::sd);
  EXPECT_EQ(container_.read(appLanguageProvider), AppLanguage::hu);
  EXPECT_EQ(prefs_.prefs().getString("upload_video_quality"), std::optional<std::string>("sd"));
  // This device's own export now carries what the other one sent.
  const json mine = json::parse(platform::blockOn(exportSettingsSyncPayload()).dump());
  EXPECT_EQ(mine["domains"]["chat"]["chatBubbleFontSize"], 18.0);
  EXPECT_EQ(mine["domains"]["locale"], "hu");
}
