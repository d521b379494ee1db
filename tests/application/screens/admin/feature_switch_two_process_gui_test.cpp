// A feature switch flipped on the admin page of one running app reaches another running app
// process at once: the second process (its own data folder and connection, another user who is
// no admin) is signed in and showing its home when the admin clicks "Kitten Tracking & Health"
// off; the server's push takes the pet module's activity card off that home without a reload or a
// restart.
#include <gtest/gtest.h>
#include <gtkmm.h>

#include <algorithm>
#include <filesystem>

#include "application/core/home/home_module_slots.h"
#include "application/core/session/app_feature_flags.h"
#include "application/core/transport/socket_service.h"
#include "application/screens/admin/admin_feature_flags_screen.h"
#include "application/screens/home/home_cards.h"
#include "application/screens/home/home_list.h"
#include "application/screens/home/home_screen.h"
#include "application/screens/settings/kit/settings_tiles.h"
#include "support/peer_process.h"
#include "support/test_env.h"
#include "tests/application/screens/admin/admin_gui_fixture.h"

using namespace vantrel;
using testsupport::pumpUntilDone;
namespace fs = std::filesystem;

namespace {

constexpr const char* kSwitchPeerDirEnv = "VANTREL_TEST_SWITCH_PEER_DIR";
constexpr const char* kSwitchPeerTest = "FeatureSwitchTwoProcessGuiTest.PeerProcessIsAnotherUsersRunningApp";

class FeatureSwitchTwoProcessGuiTest : public testsupport::HomeGuiFixture {
 protected:
  void SetUp() override {
    HomeGuiFixture::SetUp();
    useParentServerInPeer();
    layout(AppLayoutPreference::mobile);
    window_->set_default_size(420, 860);
  }
  // The pet module's activity card on the shown home, and its slot.
  bool petModules(HomeScreen& home) {
    auto* cards = testsupport::findWidget<MobileHomeCards>(home.homeList(), [](MobileHomeCards&) { return true; });
    const bool shown = cards && std::find(cards->cards().begin(), cards->cards().end(), HomeCard::stats) != cards->cards().end();
    return container_.read(homeModuleSlotsProvider).activity && shown;
  }
};

}  // namespace

// The other user's app (run only by the test below): signed in, its home up with the pet modules,
// it says "ready" with a file and waits for the server's push to take them away.
TEST_F(FeatureSwitchTwoProcessGuiTest, PeerProcessIsAnotherUsersRunningApp) {
  const char* dir = g_getenv(kSwitchPeerDirEnv);
  if (!dir) GTEST_SKIP() << "runs only as the other user's process";
  signIn("demo2@example.com");
  auto& home = showHome();
  ASSERT_TRUE(pumpUntilDone([&] { return container_.read(appFeatureFlagsProvider).kittenModuleEnabled && petModules(home); },
                            60000));
  // Connected, so the server's push can reach it.
  ASSERT_TRUE(pumpUntilDone([&] {
    auto socket = container_.read(socketProvider);
    return socket && socket->isConnected();
  }, 60000));
  testsupport::writeFile(fs::path(dir) / "ready", "");
  ASSERT_TRUE(pumpUntilDone(
      [&] {
        auto* cards = testsupport::findWidget<MobileHomeCards>(home.homeList(), [](MobileHomeCards&) { return true; });
        return !container_.read(appFeatureFlagsProvider).kittenModuleEnabled && cards &&
               std::find(cards->cards().begin(), cards->cards().end(), HomeCard::stats) == cards->cards().end();
      },
      60000));
  testsupport::writeFile(fs::path(dir) / "switched", "");
}

TEST_F(FeatureSwitchTwoProcessGuiTest, ASwitchFlippedByTheAdminReachesAnotherRunningApp) {
  if (g_getenv(kSwitchPeerDirEnv)) GTEST_SKIP() << "the peer's process runs only its own part";
  testsupport::TempDir peerDir("vantrel_switch_peer_");
  fs::create_directories(peerDir.path() / "data");
  testsupport::PeerProcess peer(kSwitchPeerTest, {{testsupport::kParentServerEnv, server_->url()},
                                                  {kSwitchPeerDirEnv, peerDir.path().string()},
                                                  {"XDG_DATA_HOME", (peerDir.path() / "data").string()}});
  ASSERT_TRUE(peer.started()) << peer.error();

  // Meanwhile the admin opens the switches here.
  signIn("demo1@example.com");
  showHome();
  pushAppPage(appNavigator(), AppPage{"AdminFeatureFlagsScreen", {}}).detach();
  AdminFeatureFlagsScreen* page = nullptr;
  ASSERT_TRUE(pumpUntilDone([&] {
    page = dynamic_cast<AdminFeatureFlagsScreen*>(app_->visiblePage());
    return page && page->get_mapped();
  }));
  auto* kitten = page->switchOf("kittenModuleEnabled");
  ASSERT_NE(kitten, nullptr);
  ASSERT_TRUE(pumpUntilDone([&] { return kitten->value() && kitten->toggle().get_mapped(); }));
  ASSERT_TRUE(pumpUntilDone([&] { return fs::exists(peerDir.path() / "ready") || peer.done(); }, 120000));
  ASSERT_FALSE(peer.done()) << "the other app ended before it was ready: " << peer.exitStatus();

  testsupport::clickWidget(GTK_WIDGET(kitten->toggle().gobj()));
  ASSERT_TRUE(pumpUntilDone([&] { return !container_.read(appFeatureFlagsProvider).kittenModuleEnabled; }));
  ASSERT_TRUE(pumpUntilDone([&] { return peer.done(); }, 60000));
  EXPECT_EQ(peer.exitStatus(), 0);
  EXPECT_TRUE(fs::exists(peerDir.path() / "switched")) << "the other app saw the switch";
  EXPECT_FALSE(server_->call("GET", "/api/app-config")["kittenModuleEnabled"]);
}
