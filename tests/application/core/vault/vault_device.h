/*
 * Runs one signed-in device inside the test process, so that several can exist side by side and be
 * restarted. Construction opens the database, logs in over the server and feeds the results into a
 * new provider container as its inputs; tests then reach the vault through that container. The
 * vault and upload folders are process-wide settings, so whichever device acts must first point
 * them at its own, which vault(), run() and the shutdown do through use(). Calls that go round
 * these need use() beforehand. Tasks are driven to their end on the calling thread by run().
 */
#pragma once
// One device of an account for the vault tests: its own provider container, keyring entries
// (a schema of its own in the real keyring), SQLite file and private vault folder, signed in
// to the development server.
#include <filesystem>
#include <memory>
#include <string>

#include "application/core/data/state_inputs.h"
#include "application/core/local_db/local_db.h"
#include "application/core/secure_storage/app_secure_storage.h"
#include "application/core/secure_storage/secret_backend.h"
#include "application/core/session/session_state.h"
#include "application/core/transport/api_client.h"
#include "application/core/transport/socket_service.h"
#include "application/core/vault/personal_vault_files.h"
#include "application/core/vault/personal_vault_notifier.h"
#include "application/core/vault/personal_vault_session.h"
#include "application/core/upload/upload_private_files.h"
#include "application/models/social/app_user.h"
#include "platform/async/async.h"
#include "platform/state/state.h"
#include "support/devserver_fixture.h"
#include "support/test_env.h"
#include "tests/platform/socketio/pump.h"

namespace testsupport {

class VaultDevice {
 public:
  // The database is initialised before start(), which hands it to the container. Two devices must
  // differ in both schema and home, or they would share keyring entries and files.
  VaultDevice(DevServer& server, const std::string& schema, const std::filesystem::path& home,
              const std::string& email = "demo1@example.com")
      : server_(server), home_(home), store_(vantrel::makeLibsecretBackend(schema)) {
    std::filesystem::create_directories(home_);
    db_ = std::make_shared<vantrel::LocalDb>((home_ / "db").string());
    platform::blockOn(db_->init());
    start(email);
  }
  ~VaultDevice() { stop(); }

  // A fresh process over the same keyring entries, database file and folders.
  void restart() {
    stop();
    db_ = std::make_shared<vantrel::LocalDb>((home_ / "db").string());
    platform::blockOn(db_->init());
    start(email_);
  }

  // The process-wide folders point at this device's own.
  void use() {
    vantrel::PersonalVaultFiles::setRootForTesting(home_ / "vault");
    vantrel::UploadPrivateFiles::setRootForTesting(home_ / "uploads");
  }

  // Origin and label are set before connect(). The call returns once the socket is connected, or
  // records a test failure if the wait runs out.
  void connectSocket() {
    auto socket = container_->read(vantrel::socketProvider);
    socket->setServerOrigin(server_.url());
    socket->setClientLabelSource([] { return std::string("Vantrel vault test"); });
    socket->connect(token_);
    EXPECT_TRUE(pumpUntil([&] { return socket->isConnected(); }));
  }

  platform::state::ProviderContainer& container() { return *container_; }
  // Waits until the provider has its first value, because view() dereferences that value without a
  // check. Call this before view() on a new or restarted device.
  vantrel::PersonalVaultNotifier& vault() {
    use();
    auto& n = platform::state::notifierOf(*container_, vantrel::personalVaultProvider);
    EXPECT_TRUE(pumpUntil([&] { return container_->read(vantrel::personalVaultProvider).hasValue(); }));
    return n;
  }
  vantrel::PersonalVaultSessionNotifier& session() {
    return platform::state::notifierOf(*container_, vantrel::personalVaultSessionProvider);
  }
  bool unlocked() { return container_->read(vantrel::personalVaultSessionProvider).unlocked(); }
  const vantrel::PersonalVaultViewState& view() { return *container_->read(vantrel::personalVaultProvider).valueOrNull(); }
  vantrel::AppSecureStorage& store() { return store_; }
  const std::string& token() const { return token_; }
  std::filesystem::path vaultDir() const { return home_ / "vault"; }
  // The folders are set again here because another device may have been used since the task was
  // made. The wait is limited to 120 s.
  template <class T>
  T run(platform::Task<T> t) {
    use();
    return platform::blockOn(std::move(t), std::chrono::seconds(120));
  }

 private:
  void start(const std::string& email) {
    // On a restart the argument is email_ itself, and the assignment then changes nothing.
    email_ = email;
    container_ = std::make_unique<platform::state::ProviderContainer>();
    auto login = server_.login(email);
    token_ = login["accessToken"].get<std::string>();
    api_ = vantrel::ApiClient::create();
    api_->configure(token_, login.value("refreshToken", std::string()));
    auto me = server_.call("GET", "/api/users/me", nullptr, token_)["user"];
    // The environment keeps a plain pointer to store_, so the store must outlive the container.
    // The inputs are set by hand below.
    vantrel::setInput(*container_, vantrel::sessionEnvironmentProvider,
                      vantrel::SessionEnvironment{.storage = &store_, .startOnBuild = false, .bindInputs = false});
    vantrel::setInput(*container_, vantrel::apiClientInputProvider, api_);
    vantrel::setInput(*container_, vantrel::localDbInputProvider, db_);
    vantrel::setInput(*container_, vantrel::signedInUserInputProvider,
                      std::optional<vantrel::AppUser>(vantrel::AppUser::fromJson(me)));
  }
  void stop() {
    if (!container_) return;
    use();
    // The exists() check keeps the shutdown from creating a socket service merely to disconnect
    // it.
    if (container_->exists(vantrel::socketProvider)) container_->read(vantrel::socketProvider)->disconnect();
    container_->dispose();
    container_.reset();
    // Work still queued after the disposal runs out here, before this device lets go of its
    // database.
    EXPECT_TRUE(pumpUntilIdle());
    db_.reset();
  }

  DevServer& server_;
  std::filesystem::path home_;
  vantrel::AppSecureStorage store_;
  std::shared_ptr<vantrel::LocalDb> db_;
  std::shared_ptr<vantrel::ApiClient> api_;
  std::unique_ptr<platform::state::ProviderContainer> container_;
  std::string token_, email_;
};

}  // namespace testsupport
