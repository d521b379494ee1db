#pragma once
// A provider container wired to the development server: a REST client and a socket signed in
// as a demo account, and a real LocalDb file in a temporary directory.
#include <glib.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "application/core/transport/api_client.h"
#include "application/core/secure_storage/app_secure_storage.h"
#include "application/core/local_db/local_db.h"
#include "application/core/session/session_state.h"
#include "application/core/transport/socket_service.h"
#include "application/core/data/state_inputs.h"
#include "platform/async/async.h"
#include "platform/state/state.h"
#include "support/devserver_fixture.h"
#include "support/memory_keyring.h"
#include "support/no_keyring.h"
#include "tests/platform/socketio/pump.h"
#include "tests/support/test_env.h"

namespace testsupport {

class SharedStateTest : public WithDevServer<::testing::Test> {
 protected:
  void SetUp() override {
    container_ = std::make_unique<platform::state::ProviderContainer>();
    dir_ = std::make_unique<TempDir>();
    db_ = std::make_shared<vantrel::LocalDb>(dir_->path().string());
  }
  void TearDown() override {
    if (other_) other_->disconnect();
    if (container_) {
      if (auto s = container_->read(vantrel::socketProvider)) s->disconnect();
      container_->dispose();
    }
    container_.reset();
    EXPECT_TRUE(pumpUntilIdle()) << "the disposed container's work did not finish";
  }

  // Signs in as `email`: REST client, signed-in user and local database into the slots; the
  // socket connects unless told not to.
  void signIn(const std::string& email = "demo1@example.com", bool connectSocket = true) {
    email_ = email;
    auto login = server_->login(email);
    token_ = login["accessToken"].get<std::string>();
    api_ = vantrel::ApiClient::create();
    api_->configure(token_, login.value("refreshToken", std::string()));
    auto me = server_->call("GET", "/api/users/me", nullptr, token_)["user"];
    // These tests stand in for the session: a real one must not start and overwrite the inputs.
    vantrel::setInput(*container_, vantrel::sessionEnvironmentProvider,
                      vantrel::SessionEnvironment{.storage = &keyring_, .startOnBuild = false, .bindInputs = false});
    vantrel::setInput(*container_, vantrel::apiClientInputProvider, api_);
    vantrel::setInput(*container_, vantrel::localDbInputProvider, db_);
    vantrel::setInput(*container_, vantrel::signedInUserInputProvider,
                      std::optional<vantrel::AppUser>(vantrel::AppUser::fromJson(me)));
    meId_ = me["id"].get<std::string>();
    if (connectSocket) {
      auto socket = container_->read(vantrel::socketProvider);
      socket->setServerOrigin(server_->url());
      socket->setClientLabelSource([] { return std::string("Vantrel test"); });
      socket->connect(token_);
      ASSERT_TRUE(pumpUntil([&] { return socket->isConnected(); }));
    }
  }

  // A second client (another account) with its own socket.
  std::string connectOther(const std::string& email = "demo2@example.com") {
    auto login = server_->login(email);
    otherToken_ = login["accessToken"].get<std::string>();
    other_ = std::make_unique<vantrel::SocketService>();
    other_->setServerOrigin(server_->url());
    other_->setClientLabelSource([] { return std::string("Vantrel peer"); });
    other_->connect(otherToken_);
    EXPECT_TRUE(pumpUntil([&] { return other_->isConnected(); }));
    return otherToken_;
  }

  static std::string userIdOf(const std::string& email, const std::string& token) {
    const auto all = server_->call("GET", "/api/users", nullptr, token);
    for (const auto& u : all["users"])
      if (u["email"] == email) return u["id"].get<std::string>();
    return {};
  }

  // Pushes `event` with `payload` to the signed-in user's sockets.
  void push(const std::string& event, const nlohmann::json& payload, const std::string& email = "demo1@example.com") {
    server_->call("POST", "/api/dev/push", {{"email", email}, {"event", event}, {"payload", payload}});
  }

  // Pushes a marker to the signed-in socket and waits for it: the server sends in order, so every
  // push it made to that socket before has arrived, and been handled by the listeners that
  // subscribed before this call; what they queued has run too. The wait before checking that a
  // push changed nothing.
  ::testing::AssertionResult pumpUntilDelivered() {
    auto socket = container_->read(vantrel::socketProvider);
    const nlohmann::json marker = {{"n", ++markers_}};
    bool arrived = false;
    auto witness = socket->events("test:marker").listen([&](const nlohmann::json& p) { arrived = arrived || p == marker; });
    push("test:marker", marker, email_);
    if (!pumpUntil([&] { return arrived; })) return ::testing::AssertionFailure() << "the marker push never arrived";
    if (!pumpUntilIdle()) return ::testing::AssertionFailure() << "the main loop never went idle";
    return ::testing::AssertionSuccess();
  }

  template <class P>
  auto waitForValue(const P& provider) {
    EXPECT_TRUE(pumpUntil([&] { return container_->read(provider).hasValue() || container_->read(provider).hasError(); }));
    return container_->read(provider);
  }

  MemoryKeyring* keyringBackend_ = new MemoryKeyring;  // owned by keyring_; lock it to lock the keyring
  vantrel::AppSecureStorage keyring_{std::unique_ptr<vantrel::SecretBackend>(keyringBackend_)};  // outlives the container
  std::unique_ptr<platform::state::ProviderContainer> container_;
  std::unique_ptr<TempDir> dir_;
  std::shared_ptr<vantrel::LocalDb> db_;
  std::shared_ptr<vantrel::ApiClient> api_;
  std::unique_ptr<vantrel::SocketService> other_;
  std::string token_;
  std::string otherToken_;
  std::string meId_;
  std::string email_ = "demo1@example.com";
  int markers_ = 0;
};


}  // namespace testsupport
