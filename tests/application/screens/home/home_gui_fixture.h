#pragma once
// The signed-in home under Xvfb against a devserver of its own per test: a provider container
// with the session environment (a temporary local database folder, no keyring), a 1280 x 720
// window, sign-in of a demo account, the layout preference and the app's root view showing the
// home.
#include <gtest/gtest.h>
#include <gtkmm.h>

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "application/core/common/app_provider_container.h"
#include "application/core/data/state_inputs.h"
#include "application/core/secure_storage/app_secure_storage.h"
#include "application/core/session/session_state.h"
#include "application/core/shell/app_navigation.h"
#include "application/core/shell/app_navigator.h"
#include "application/core/shell/layout_mode.h"
#include "application/core/transport/api_provider.h"
#include "application/core/transport/socket_service.h"
#include "application/core/local_crypto/chat_local_crypto.h"
#include "application/screens/home/home_screen.h"
#include "application/vantrel_app.h"
#include "application/widgets/shell/app_toast.h"
#include "application/widgets/shell/modal_layer.h"
#include "packages/brennic_ui/assets_root.h"
#include "platform/async/async.h"
#include "application/core/appearance/seasonal_theme.h"
#include "support/devserver_fixture.h"
#include "support/gui_helpers.h"
#include "support/memory_keyring.h"
#include "support/no_keyring.h"

namespace testsupport {

class HomeGuiFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    // A server for each test: the tests add people, groups and requests, and a suite's tests
    // share one process.
    server_ = std::make_unique<DevServer>();
    server_->start(serverEnv_);
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "no display";
    Gtk::Main::init_gtkmm_internals();
    brennic_ui::setAssetsRoot((outDir() / "assets").string());
    serverUrl_.emplace(std::vector<std::string>{"VANTREL_SERVER_URL"},
                       std::map<std::string, std::string>{{"VANTREL_SERVER_URL", server_->url()}});
    vantrel::setAppProviderContainerForTesting(&container_);
    // The pages do not change with the calendar (tests that want decor preview it): on an event
    // day the seasonal layer repaints the whole home every frame, which starves a loaded machine.
    platform::state::notifierOf(container_, vantrel::seasonalTouchesEnabledProvider).setEnabled(false);
    static const auto key = vantrel::ChatLocalCrypto::randomKey();
    const auto sealer = vantrel::ChatLocalCrypto::withKey(key);
    vantrel::setInput(container_, vantrel::sessionEnvironmentProvider,
                      vantrel::SessionEnvironment{.storage = &storage_,
                                                  .localDbDirectory = dir_.path().string(),
                                                  .startOnBuild = false,
                                                  .readySealer = [sealer] { return platform::readyTask(sealer); }});
    vantrel::HomeScreen::resetRestoreForTesting();
    window_ = std::make_unique<Gtk::Window>();
    window_->set_default_size(1280, 720);
  }
  void TearDown() override {
    vantrel::AppToast::hide();
    while (vantrel::ModalLayer::top()) vantrel::ModalLayer::closeTop();
    vantrel::popToHome(vantrel::appNavigator());
    EXPECT_TRUE(pumpUntilIdle());
    if (auto s = container_.read(vantrel::socketProvider)) s->disconnect();
    window_.reset();
    EXPECT_TRUE(pumpUntilIdle());
    container_.dispose();
    vantrel::setAppProviderContainerForTesting(nullptr);
    // The stack record lives as long as the process, which here outlives one app; a page that
    // replaced itself (a new group becoming its chat) leaves its name there.
    vantrel::appNavigationStackObserver().clear();
    serverUrl_.reset();  // the address the process had before this test's server
  }
  // A test's second process (another device) talks to its parent's server instead of its own.
  void useParentServerInPeer() {
    const char* parent = g_getenv(kParentServerEnv);
    if (!parent || !*parent) return;
    server_ = std::make_unique<DevServer>();
    server_->attach(parent);
    g_setenv("VANTREL_SERVER_URL", parent, TRUE);
  }
  void signIn(const std::string& email) {
    auto login = server_->login(email);
    token_ = login["accessToken"].get<std::string>();
    me_ = login["user"]["id"].get<std::string>();
    container_.read(vantrel::apiProvider)->configure(token_, login["refreshToken"].get<std::string>());
    auto socket = container_.read(vantrel::socketProvider);
    socket->setServerOrigin(server_->url());
    socket->connect(token_);
    ASSERT_TRUE(pumpUntilDone([&] { return socket->isConnected(); }));
    platform::state::notifierOf(container_, vantrel::sessionProvider).setSession(vantrel::SessionState::online(vantrel::AppUser::fromJson(login["user"])));
  }
  void layout(vantrel::AppLayoutPreference p) {
    platform::blockOn(platform::state::notifierOf(container_, vantrel::appLayoutPreferenceProvider).setPreference(p));
  }
  // The root view in the window, painted.
  void mountApp() {
    app_ = Gtk::make_managed<vantrel::VantrelApp>(container_);
    window_->add(*app_);
    window_->show_all();
    EXPECT_TRUE(pumpUntilPainted(*window_));
  }
  vantrel::HomeScreen& showHome() {
    mountApp();
    EXPECT_TRUE(pumpUntilDone([&] { return dynamic_cast<vantrel::HomeScreen*>(app_->visiblePage()) != nullptr; }));
    auto* home = dynamic_cast<vantrel::HomeScreen*>(app_->visiblePage());
    EXPECT_NE(home, nullptr);
    return *home;
  }

  // The server's extra environment (a derived fixture's seed), read by SetUp.
  std::map<std::string, std::string> serverEnv_;
  std::unique_ptr<DevServer> server_;
  std::optional<testsupport::ScopedEnvironment> serverUrl_;
  TempDir dir_;
  vantrel::AppSecureStorage storage_{std::make_unique<MemoryKeyring>()};
  platform::state::ProviderContainer container_;
  std::unique_ptr<Gtk::Window> window_;
  vantrel::VantrelApp* app_ = nullptr;
  std::string token_;
  std::string me_;
};

}  // namespace testsupport
