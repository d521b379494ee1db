// A sign-out may end the session at any main-loop step of the account's work. Each sweep starts
// one piece of that work, ends the session after N steps, and does it again for N = 0, 1, 2, ...
// until the work ends on its own within N: a frame that resumes into a freed owner is caught by
// the address sanitizer at the step that frees it. Against the development server, the real
// keyring and the real SQLite file.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "application/core/data/conversations_notifier.h"
#include "application/core/journal/journal_providers.h"
#include "application/core/local_db/local_db.h"
#include "application/core/secure_storage/app_secure_storage.h"
#include "application/core/secure_storage/secret_backend.h"
#include "application/core/session/session_state.h"
#include "application/core/vault/journal_vault_key_port.h"
#include "application/e2e/service/e2e_account_service.h"
#include "application/e2e/sync/e2e_sync_feature.h"
#include "application/core/vault/personal_vault_files.h"
#include "application/core/upload/upload_private_files.h"
#include "platform/async/async.h"
#include "support/devserver_fixture.h"
#include "support/session_fixture.h"
#include "support/test_keyring.h"
#include "tests/application/core/vault/vault_device.h"

using namespace vantrel;

namespace {

constexpr const char* kSweepEmail = "demo1@example.com";
constexpr const char* kSweepPassword = "vantrel-demo";
// Far more main-loop steps than any swept piece of work takes; reaching it fails the sweep.
constexpr int kSweepStepLimit = 600;

enum class SweepState { running, ended, failed };
// Where a started round's work is.
using SweepEnded = std::function<SweepState()>;

template <class T>
SweepEnded sweepEndedWith(platform::Task<T> work) {
  auto state = std::make_shared<SweepState>(SweepState::running);
  [](platform::Task<T> w, std::shared_ptr<SweepState> out) -> platform::Task<void> {
    try {
      co_await std::move(w);
      *out = SweepState::ended;
    } catch (const std::exception& e) {
      g_message("swept work failed: %s", e.what());
      *out = SweepState::failed;
    }
  }(std::move(work), state)
      .detach();
  return [state] { return *state; };
}

// Rounds of `start`, each ended by `signOut` after one more main-loop step than the last, until a
// round's work ends within its steps. Returns how many steps that round took, or -1.
int sweepSignOuts(const std::function<SweepEnded()>& start, const std::function<void()>& signOut) {
  for (int steps = 0; steps < kSweepStepLimit; ++steps) {
    SCOPED_TRACE(steps);
    SweepEnded ended = start();
    for (int i = 0; i < steps && ended() == SweepState::running; ++i) g_main_context_iteration(nullptr, TRUE);
    const SweepState state = ended();
    signOut();
    if (::testing::Test::HasFatalFailure()) return -1;
    if (state == SweepState::failed) ADD_FAILURE() << "the round left alone failed";
    if (state != SweepState::running) return steps;
  }
  return -1;
}

// ---- the sign-in road: a session of its own over the real keyring, signed out at first

class SignInSweepTest : public testsupport::WithDevServer<testsupport::KeyringFixture> {
 public:  // the case tables' starts reach in
  void SetUp() override {
    KeyringFixture::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    store_ = std::make_unique<AppSecureStorage>(makeLibsecretBackend(schema_));
    prefs_ = std::make_unique<testsupport::ScopedTestPrefs>(dir_.path());
    server_->call("POST", "/api/dev/mfa", {{"email", kSweepEmail}, {"on", false}});
  }
  void TearDown() override {
    session_.reset();
    if (server_) server_->call("POST", "/api/dev/mfa", {{"email", kSweepEmail}, {"on", false}});
    if (store_) forgetTokens();
  }
  void forgetTokens() {
    for (const char* key : {"accessToken", "refreshToken", "sessionId", "me"})
      platform::blockOn(store_->deleteKey(key), std::chrono::seconds(30));
  }
  // Its start (restoring whatever sign-in the keyring holds) is under way on return.
  testsupport::SessionHarness& startSession() {
    session_ = std::make_unique<testsupport::SessionHarness>(*store_, dir_.path().string());
    return *session_;
  }
  testsupport::SessionHarness& signedOutSession() {
    forgetTokens();
    auto& h = startSession();
    EXPECT_TRUE(h.waitReady());
    EXPECT_EQ(h.state().phase(), SessionPhase::signedOut);
    return h;
  }
  void signOut() { session_.reset(); }

  testsupport::TempDir dir_;
  std::unique_ptr<AppSecureStorage> store_;
  std::unique_ptr<testsupport::ScopedTestPrefs> prefs_;
  std::unique_ptr<testsupport::SessionHarness> session_;
};

TEST_F(SignInSweepTest, ASignOutAtAnyPointOfTheSignInRoadEndsItCleanly) {
  struct Case {
    const char* name;
    std::function<SweepEnded(SignInSweepTest&)> start;
  } cases[] = {
      {"a password sign-in",
       [](SignInSweepTest& t) {
         t.server_->call("POST", "/api/dev/mfa", {{"email", kSweepEmail}, {"on", false}});
         return sweepEndedWith(t.signedOutSession().session().login(kSweepEmail, kSweepPassword));
       }},
      {"a second factor's check",
       [](SignInSweepTest& t) {
         t.server_->call("POST", "/api/dev/mfa", {{"email", kSweepEmail}, {"code", "123456"}});
         auto& h = t.signedOutSession();
         auto challenge = h.run(h.session().login(kSweepEmail, kSweepPassword));
         EXPECT_TRUE(challenge.has_value());
         return sweepEndedWith(h.session().verifyMfa(challenge.value_or(LoginMfaChallenge{}), "123456", kSweepEmail,
                                                     kSweepPassword));
       }},
      {"the start that restores the stored sign-in",
       [](SignInSweepTest& t) -> SweepEnded {
         auto& h = t.startSession();
         return [&h] { return h.state().phase() == SessionPhase::online ? SweepState::ended : SweepState::running; };
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const int steps = sweepSignOuts([&] { return c.start(*this); }, [&] { signOut(); });
    EXPECT_GT(steps, 0) << "the sweep never saw the work end on its own";
  }
  // After all those cut sign-ins, one left alone still goes through.
  server_->call("POST", "/api/dev/mfa", {{"email", kSweepEmail}, {"on", false}});
  auto& h = signedOutSession();
  EXPECT_FALSE(h.run(h.session().login(kSweepEmail, kSweepPassword)).has_value());
  EXPECT_EQ(h.state().phase(), SessionPhase::online);
}

// ---- the signed-in account's work: one device whose session scope ends at each step

class AccountWorkSweepTest : public testsupport::WithDevServer<testsupport::KeyringFixture> {
 public:  // the case tables' starts reach in
  void SetUp() override {
    KeyringFixture::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    dir_ = std::make_unique<testsupport::TempDir>();
    setJournalIdentitySeedSource([](platform::state::ProviderContainer&) {
      return platform::readyTask(JournalBytes(32, 0x5d));
    });
    device_ = std::make_unique<testsupport::VaultDevice>(*server_, schema_, dir_->path() / "device");
  }
  void TearDown() override {
    device_.reset();
    setJournalIdentitySeedSource({});
    setJournalVaultKeyPort(std::nullopt);
    PersonalVaultFiles::setRootForTesting({});
    UploadPrivateFiles::setRootForTesting({});
  }
  std::shared_ptr<LocalDb> db() { return device_->container().read(localDbInputProvider); }
  ConversationsNotifier& conversations() {
    device_->container().read(conversationsProvider);
    EXPECT_TRUE(testsupport::pumpUntil([&] { return device_->container().read(conversationsProvider).hasData(); }));
    return platform::state::notifierOf(device_->container(), conversationsProvider);
  }

  std::unique_ptr<testsupport::TempDir> dir_;
  std::unique_ptr<testsupport::VaultDevice> device_;
};

TEST_F(AccountWorkSweepTest, ASignOutAtAnyPointOfTheAccountsWorkEndsItCleanly) {
  struct Case {
    const char* name;
    std::function<SweepEnded(AccountWorkSweepTest&)> start;
  } cases[] = {
      {"the journal's sync with a note to push",
       [](AccountWorkSweepTest& t) {
         auto repo = t.device_->container().read(journalRepositoryProvider);
         t.device_->run(repo->createItem(JournalKind::note, "written before the sign-out"));
         return sweepEndedWith(t.device_->container().read(journalSyncServiceProvider)->sync(true));
       }},
      {"the conversation list's first load from the server",
       [](AccountWorkSweepTest& t) -> SweepEnded {
         t.device_->run(t.db()->clearForSignOut(std::nullopt));
         auto& c = t.device_->container();
         c.read(conversationsProvider);
         return [&c] { return c.read(conversationsProvider).hasData() ? SweepState::ended : SweepState::running; };
       }},
      {"the conversation list's load from its stored rows",
       [](AccountWorkSweepTest& t) -> SweepEnded {
         auto& c = t.device_->container();
         c.read(conversationsProvider);
         return [&c] { return c.read(conversationsProvider).hasData() ? SweepState::ended : SweepState::running; };
       }},
      {"the upload of this device's end-to-end keys",
       [](AccountWorkSweepTest& t) {
         return sweepEndedWith(installE2eAccountService(t.device_->container()).uploadDeviceKeys(true));
       }},
      {"a refresh of the conversation list",
       [](AccountWorkSweepTest& t) { return sweepEndedWith(t.conversations().refreshList()); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const int steps = sweepSignOuts([&] { return c.start(*this); }, [&] { device_->restart(); });
    EXPECT_GT(steps, 0) << "the sweep never saw the work end on its own";
  }
  // The account's stores are whole afterwards: the list loads and the journal syncs.
  EXPECT_FALSE(conversations().state().valueOrNull()->toEntries().empty());
  device_->run(device_->container().read(journalSyncServiceProvider)->sync(true));
  EXPECT_FALSE(device_->run(device_->container().read(journalRepositoryProvider)->loadView()).items.empty());
}

}  // namespace
