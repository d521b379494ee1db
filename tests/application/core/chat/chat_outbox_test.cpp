// The persistent outbox: a process killed while queueing loses and duplicates nothing, and
// offline media is staged, shown pending across a restart, uploaded and sent.
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <map>
#include <thread>
#include <vector>

#include "application/core/chat/composer/composer_payloads.h"
#include "application/core/chat/outbox_kinds.h"
#include "application/core/local_crypto/chat_local_crypto.h"
#include "application/core/local_crypto/sealing_key_source.h"
#include "support/self_child.h"
#include "support/test_keyring.h"
#include "application/core/transport/api_client.h"
#include "platform/http/client.h"
#include "tests/application/core/chat/chat_fixture.h"

using namespace std::chrono_literals;
using nlohmann::json;
using testsupport::pumpFor;
using testsupport::pumpUntil;

namespace {

namespace fs = std::filesystem;

constexpr const char* kCrashDirEnv = "VANTREL_CHAT_CRASH_DIR";
constexpr int kCrashMessages = 20;

using ChatOutboxTest = testsupport::ChatTest;

// Run as a child process by the crash test: queues messages offline into the given store,
// reports that it is done, and waits to be killed.
TEST(ChatOutboxCrash, Child) {
  const char* dir = std::getenv(kCrashDirEnv);
  if (!dir) GTEST_SKIP() << "runs only as the crash test's child";
  vantrel::AppSecureStorage noKeyring{std::make_unique<testsupport::NoKeyring>()};
  platform::state::ProviderContainer container;
  vantrel::setInput(container, vantrel::sessionEnvironmentProvider,
                    vantrel::SessionEnvironment{.storage = &noKeyring, .startOnBuild = false, .bindInputs = false});
  auto db = std::make_shared<vantrel::LocalDb>(dir);
  platform::blockOn(db->init());
  vantrel::AppUser me;
  me.id = std::getenv("VANTREL_CHAT_CRASH_ME");
  const std::string conv = std::getenv("VANTREL_CHAT_CRASH_CONV");
  vantrel::setInput(container, vantrel::localDbInputProvider, db);
  vantrel::setInput(container, vantrel::signedInUserInputProvider, std::optional<vantrel::AppUser>(me));
  vantrel::setInput(container, vantrel::isOfflineInputProvider, true);
  auto& chat = platform::state::notifierOf(container, vantrel::chatProvider(conv));
  for (int i = 0; i < kCrashMessages; ++i)
    EXPECT_FALSE(platform::blockOn(chat.send({{"text", "crash " + std::to_string(i)}}, true)));
  std::ofstream(fs::path(dir) / "queued") << "ok";
  for (;;) pumpFor(1s);  // killed here
}

// Runs this test program as a child with `filter` and `extraEnv`, waits for it to create
// `marker`, then kills it with SIGKILL. Gives whether the marker came and the child was killed.
::testing::AssertionResult runChildUntilMarkedThenKill(const std::string& filterName,
                                                       const std::vector<std::string>& extraEnv,
                                                       const fs::path& marker) {
  // Everything the child needs is prepared before fork(): after it only exec runs.
  std::vector<std::string> env = testsupport::childEnvironment(extraEnv);
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string exe = fs::read_symlink("/proc/self/exe").string();
  std::string filter = "--gtest_filter=" + filterName;
  char* argv[] = {exe.data(), filter.data(), nullptr};
  const pid_t child = fork();
  if (child < 0) return ::testing::AssertionFailure() << "fork failed";
  if (child == 0) {
    execve(exe.c_str(), argv, envp.data());
    _exit(127);
  }
  bool marked = false;
  int status = 0;
  bool ended = false;
  // The child reports through the marker file; one that ends early never will.
  for (int i = 0; i < 1200 && !marked && !ended; ++i) {
    marked = fs::exists(marker);
    ended = !marked && waitpid(child, &status, WNOHANG) == child;
    if (!marked && !ended) std::this_thread::sleep_for(100ms);
  }
  if (ended) return ::testing::AssertionFailure() << "the child ended before it was killed (status " << status << ")";
  kill(child, SIGKILL);
  waitpid(child, &status, 0);
  if (!marked) return ::testing::AssertionFailure() << "the child did not report";
  if (!WIFSIGNALED(status)) return ::testing::AssertionFailure() << "the child was not killed";
  return ::testing::AssertionSuccess();
}

constexpr int kLockedRunMessages = 3;

// The sealer of one run over the real keyring (libsecret, a schema of the test's own).
std::shared_ptr<vantrel::ChatLocalCrypto> sealerOverKeyring(vantrel::AppSecureStorage& storage) {
  auto keys = vantrel::makeSecureStorageKeySource(&storage);
  return platform::blockOn(vantrel::ChatLocalCrypto::load(*keys), 30s);
}

// A child's offline run over `keyring`: a store sealed by `sealer` whose start purges nothing,
// and the crash conversation's chat with sending impossible. `queue` sends and names the marker
// to report (none when its checks failed); then the child waits to be killed.
void runOfflineChild(vantrel::AppSecureStorage& keyring, std::shared_ptr<vantrel::ChatLocalCrypto> sealer, const char* dir,
                     const std::function<std::string(vantrel::ChatController&, vantrel::LocalDb&, const std::string&)>& queue) {
  platform::state::ProviderContainer container;
  vantrel::setInput(container, vantrel::sessionEnvironmentProvider,
                    vantrel::SessionEnvironment{.storage = &keyring, .startOnBuild = false, .bindInputs = false});
  auto db = std::make_shared<vantrel::LocalDb>(dir);
  db->attachSealer(sealer);
  platform::blockOn(db->init());
  EXPECT_EQ(platform::blockOn(db->purgeUnreadableSealedRows()), 0);
  vantrel::AppUser me;
  me.id = std::getenv("VANTREL_CHAT_CRASH_ME");
  const std::string conv = std::getenv("VANTREL_CHAT_CRASH_CONV");
  vantrel::setInput(container, vantrel::localDbInputProvider, db);
  vantrel::setInput(container, vantrel::signedInUserInputProvider, std::optional<vantrel::AppUser>(me));
  vantrel::setInput(container, vantrel::isOfflineInputProvider, true);
  auto& chat = platform::state::notifierOf(container, vantrel::chatProvider(conv));
  const std::string marker = queue(chat, *db, conv);
  if (marker.empty()) return;
  std::ofstream(fs::path(dir) / marker) << "ok";
  for (;;) pumpFor(1s);  // killed here
}

// Run as a child process by the keyring test, with no Secret Service reachable: queues messages
// offline under the run's provisional key, reports, and waits to be killed.
TEST(ChatOutboxCrash, KeyringUnavailableChild) {
  const char* dir = std::getenv(kCrashDirEnv);
  const char* schema = std::getenv("VANTREL_CHAT_CRASH_SCHEMA");
  if (!dir || !schema) GTEST_SKIP() << "runs only as the keyring test's child";
  vantrel::AppSecureStorage keyring{vantrel::makeLibsecretBackend(schema)};
  auto sealer = sealerOverKeyring(keyring);
  ASSERT_TRUE(sealer->keyIsProvisional());
  runOfflineChild(keyring, sealer, dir, [&](vantrel::ChatController& chat, vantrel::LocalDb&, const std::string&) {
    for (int i = 0; i < kLockedRunMessages; ++i)
      EXPECT_FALSE(platform::blockOn(chat.send({{"text", "locked run " + std::to_string(i)}}, true)));
    return std::string("queued-locked");
  });
}

// Run as a child process by the locked-keyring test, over the test's private keyring: loads the
// sealing key as a start-up does, checks what the run must make of it, queues messages offline,
// reports, and waits to be killed. A child whose checks failed ends without reporting.
TEST(ChatOutboxCrash, KeyringRunChild) {
  const char* dir = std::getenv(kCrashDirEnv);
  const char* schema = std::getenv("VANTREL_CHAT_CRASH_SCHEMA");
  const char* mode = std::getenv("VANTREL_CHAT_CRASH_KEYRING");
  if (!dir || !schema || !mode) GTEST_SKIP() << "runs only as the keyring test's child";
  const bool locked = std::string(mode) == "locked";
  vantrel::AppSecureStorage keyring{vantrel::makeLibsecretBackend(schema)};
  auto sealer = sealerOverKeyring(keyring);
  ASSERT_EQ(sealer->keyIsProvisional(), locked);
  // A locked entry is no missing one: the read failed, and no new key was stored over it.
  EXPECT_EQ(keyring.lastReadFailed(vantrel::ChatLocalCrypto::kPinnedKeyName), locked);
  runOfflineChild(keyring, sealer, dir, [&](vantrel::ChatController& chat, vantrel::LocalDb& db, const std::string& conv) {
    const int count = locked ? kLockedRunMessages : 1;
    for (int i = 0; i < count; ++i)
      EXPECT_FALSE(platform::blockOn(chat.send({{"text", std::string(mode) + " run " + std::to_string(i)}}, true)));
    // The first run's row, sealed under the key this run cannot read, is kept but not listed.
    EXPECT_EQ(platform::blockOn(db.loadOutbox(conv)).size(), static_cast<std::size_t>(count));
    return ::testing::Test::HasFailure() ? std::string() : std::string("queued-") + mode;
  });
}

// Run as a child process by the locked-keyring test once the keyring is unlocked again: signed
// in and online, sends what the outbox holds, reports, and waits to be killed.
TEST(ChatOutboxCrash, KeyringFlushChild) {
  const char* dir = std::getenv(kCrashDirEnv);
  const char* schema = std::getenv("VANTREL_CHAT_CRASH_SCHEMA");
  const char* token = std::getenv("VANTREL_CHAT_CRASH_TOKEN");
  if (!dir || !schema || !token) GTEST_SKIP() << "runs only as the keyring test's child";
  vantrel::AppSecureStorage keyring{vantrel::makeLibsecretBackend(schema)};
  auto sealer = sealerOverKeyring(keyring);
  ASSERT_FALSE(sealer->keyIsProvisional());
  platform::state::ProviderContainer container;
  vantrel::setInput(container, vantrel::sessionEnvironmentProvider,
                    vantrel::SessionEnvironment{.storage = &keyring, .startOnBuild = false, .bindInputs = false});
  auto db = std::make_shared<vantrel::LocalDb>(dir);
  db->attachSealer(sealer);
  platform::blockOn(db->init());
  EXPECT_EQ(platform::blockOn(db->purgeUnreadableSealedRows()), 0);
  auto api = vantrel::ApiClient::create();
  api->configure(std::string(token), std::nullopt);
  vantrel::AppUser me;
  me.id = std::getenv("VANTREL_CHAT_CRASH_ME");
  const std::string conv = std::getenv("VANTREL_CHAT_CRASH_CONV");
  vantrel::setInput(container, vantrel::apiClientInputProvider, api);
  vantrel::setInput(container, vantrel::localDbInputProvider, db);
  vantrel::setInput(container, vantrel::signedInUserInputProvider, std::optional<vantrel::AppUser>(me));
  EXPECT_EQ(platform::blockOn(db->loadOutbox(conv)).size(), static_cast<std::size_t>(kLockedRunMessages + 1));
  auto service = container.read(vantrel::outboxServiceProvider);
  platform::blockOn(service->flush(), 60s);
  EXPECT_TRUE(platform::blockOn(db->loadOutbox(conv)).empty());
  if (::testing::Test::HasFailure()) return;
  std::ofstream(fs::path(dir) / "flushed") << "ok";
  for (;;) pumpFor(1s);  // killed here
}

constexpr int kInFlightMessages = 10;

// Run as a child process by the in-flight crash test: signed in and online, sends messages
// whose acknowledgements the server withholds, reports once the first has reached the server,
// and waits to be killed.
TEST(ChatOutboxCrash, OnlineChild) {
  const char* dir = std::getenv(kCrashDirEnv);
  const char* token = std::getenv("VANTREL_CHAT_CRASH_TOKEN");
  const char* server = std::getenv("VANTREL_SERVER_URL");
  if (!dir || !token || !server) GTEST_SKIP() << "runs only as the crash test's child";
  vantrel::AppSecureStorage noKeyring{std::make_unique<testsupport::NoKeyring>()};
  platform::state::ProviderContainer container;
  vantrel::setInput(container, vantrel::sessionEnvironmentProvider,
                    vantrel::SessionEnvironment{.storage = &noKeyring, .startOnBuild = false, .bindInputs = false});
  auto db = std::make_shared<vantrel::LocalDb>(dir);
  platform::blockOn(db->init());
  auto api = vantrel::ApiClient::create();
  api->configure(std::string(token), std::nullopt);
  vantrel::AppUser me;
  me.id = std::getenv("VANTREL_CHAT_CRASH_ME");
  const std::string conv = std::getenv("VANTREL_CHAT_CRASH_CONV");
  vantrel::setInput(container, vantrel::apiClientInputProvider, api);
  vantrel::setInput(container, vantrel::localDbInputProvider, db);
  vantrel::setInput(container, vantrel::signedInUserInputProvider, std::optional<vantrel::AppUser>(me));
  auto socket = container.read(vantrel::socketProvider);
  socket->setServerOrigin(server);
  socket->setClientLabelSource([] { return std::string("Vantrel crash child"); });
  socket->connect(token);
  ASSERT_TRUE(pumpUntil([&] { return socket->isConnected(); }));
  auto& chat = platform::state::notifierOf(container, vantrel::chatProvider(conv));
  for (int i = 0; i < kInFlightMessages; ++i) EXPECT_TRUE(platform::blockOn(chat.send({{"text", "in flight " + std::to_string(i)}})));
  // The first send is on the wire, its acknowledgement withheld; the others wait behind it.
  platform::http::Client client({server});
  auto serverHasOne = [&] {
    auto request = client.makeRequest(platform::http::Method::get, "/api/dev/chat/messages/" + conv, {});
    return !platform::blockOn(client.send(std::move(request)), 20s).data["messages"].empty();
  };
  ASSERT_TRUE(pumpUntil(serverHasOne, 30s));
  // send() answers before its row is written; the kill must find every row on disk, or the
  // test would measure the write queue's speed instead of the replay.
  auto allStored = [&] { return platform::blockOn(db->loadOutbox(conv)).size() == static_cast<std::size_t>(kInFlightMessages); };
  ASSERT_TRUE(pumpUntil(allStored, 30s));
  std::ofstream(fs::path(dir) / "in-flight") << "ok";
  for (;;) pumpFor(1s);  // killed here
}

TEST_F(ChatOutboxTest, AKilledProcessLosesNoQueuedMessageAndNoneIsSentTwice) {
  signIn("demo1@example.com", false);
  const auto conv = newGroup();
  const fs::path marker = dir_->path() / "queued";
  // Everything the child needs is prepared before fork(): after it only exec runs.
  std::vector<std::string> env = testsupport::childEnvironment(
      {std::string(kCrashDirEnv) + "=" + dir_->path().string(), "VANTREL_CHAT_CRASH_ME=" + meId_,
       "VANTREL_CHAT_CRASH_CONV=" + conv});
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string exe = fs::read_symlink("/proc/self/exe").string();
  std::string filter = "--gtest_filter=ChatOutboxCrash.Child";
  char* argv[] = {exe.data(), filter.data(), nullptr};
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    execve(exe.c_str(), argv, envp.data());
    _exit(127);
  }
  bool queued = false;
  for (int i = 0; i < 600 && !queued; ++i) {
    queued = fs::exists(marker);
    if (!queued) std::this_thread::sleep_for(100ms);
  }
  kill(child, SIGKILL);
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(queued) << "the child did not finish queueing";
  ASSERT_TRUE(WIFSIGNALED(status));

  restart(/*connectSocket=*/true);
  EXPECT_EQ(outbox(conv).size(), static_cast<std::size_t>(kCrashMessages));
  auto service = container_->read(vantrel::outboxServiceProvider);
  platform::blockOn(service->flush(), 60s);
  platform::blockOn(service->flush(), 60s);  // a second replay has nothing left
  EXPECT_TRUE(outbox(conv).empty());
  for (int i = 0; i < kCrashMessages; ++i)
    EXPECT_EQ(serverCountWithText(conv, "crash " + std::to_string(i)), 1) << i;
}

TEST_F(ChatOutboxTest, AProcessKilledWithSendsInFlightLosesNoneAndTheServerHoldsEachOnce) {
  signIn("demo1@example.com", false);
  const auto conv = newGroup();
  // Every message:send is handled but its acknowledgement is lost: the child's sends stay in
  // flight (the first on the wire, the rest waiting behind it in the chat's send chain).
  server_->call("POST", "/api/dev/chat/socket-faults",
                {{"clear", true}, {"event", "message:send"}, {"modes", std::vector<std::string>(kInFlightMessages, "dropAck")}});
  const fs::path marker = dir_->path() / "in-flight";
  ASSERT_TRUE(runChildUntilMarkedThenKill("ChatOutboxCrash.OnlineChild",
                                          {std::string(kCrashDirEnv) + "=" + dir_->path().string(),
                                           "VANTREL_CHAT_CRASH_ME=" + meId_, "VANTREL_CHAT_CRASH_CONV=" + conv,
                                           "VANTREL_CHAT_CRASH_TOKEN=" + token_},
                                          marker));
  server_->call("POST", "/api/dev/chat/reset-faults");
  EXPECT_EQ(serverMessages(conv).size(), 1u) << "the first send reached the server before the kill";

  restart(/*connectSocket=*/true);
  EXPECT_EQ(outbox(conv).size(), static_cast<std::size_t>(kInFlightMessages));
  auto service = container_->read(vantrel::outboxServiceProvider);
  platform::blockOn(service->flush(), 60s);
  EXPECT_TRUE(outbox(conv).empty());
  EXPECT_EQ(serverMessages(conv).size(), static_cast<std::size_t>(kInFlightMessages));
  for (int i = 0; i < kInFlightMessages; ++i)
    EXPECT_EQ(serverCountWithText(conv, "in flight " + std::to_string(i)), 1) << i;
}

// Run as a child process by the dropped-frame crash test: signed in and online, sends
// VANTREL_CHAT_CRASH_COUNT messages while the server drops the first frame unread, reports once
// that frame was emitted and every row is on disk, and waits to be killed.
TEST(ChatOutboxCrash, DroppedFrameChild) {
  const char* dir = std::getenv(kCrashDirEnv);
  const char* token = std::getenv("VANTREL_CHAT_CRASH_TOKEN");
  const char* server = std::getenv("VANTREL_SERVER_URL");
  const char* count = std::getenv("VANTREL_CHAT_CRASH_COUNT");
  if (!dir || !token || !server || !count) GTEST_SKIP() << "runs only as the crash test's child";
  const int n = std::atoi(count);
  vantrel::AppSecureStorage noKeyring{std::make_unique<testsupport::NoKeyring>()};
  platform::state::ProviderContainer container;
  vantrel::setInput(container, vantrel::sessionEnvironmentProvider,
                    vantrel::SessionEnvironment{.storage = &noKeyring, .startOnBuild = false, .bindInputs = false});
  auto db = std::make_shared<vantrel::LocalDb>(dir);
  platform::blockOn(db->init());
  auto api = vantrel::ApiClient::create();
  api->configure(std::string(token), std::nullopt);
  vantrel::AppUser me;
  me.id = std::getenv("VANTREL_CHAT_CRASH_ME");
  const std::string conv = std::getenv("VANTREL_CHAT_CRASH_CONV");
  vantrel::setInput(container, vantrel::apiClientInputProvider, api);
  vantrel::setInput(container, vantrel::localDbInputProvider, db);
  vantrel::setInput(container, vantrel::signedInUserInputProvider, std::optional<vantrel::AppUser>(me));
  auto socket = container.read(vantrel::socketProvider);
  socket->setServerOrigin(server);
  socket->setClientLabelSource([] { return std::string("Vantrel crash child"); });
  socket->connect(token);
  ASSERT_TRUE(pumpUntil([&] { return socket->isConnected(); }));
  auto& chat = platform::state::notifierOf(container, vantrel::chatProvider(conv));
  for (int i = 0; i < n; ++i) EXPECT_TRUE(platform::blockOn(chat.send({{"text", "dropped " + std::to_string(i)}})));
  platform::http::Client client({server});
  auto emitted = [&] {
    auto request = client.makeRequest(platform::http::Method::get, "/api/dev/chat/received", {});
    const json answer = platform::blockOn(client.send(std::move(request)), 20s).data;
    for (const auto& r : answer["received"])
      if (r["conversationId"] == conv) return true;
    return false;
  };
  ASSERT_TRUE(pumpUntil(emitted, 30s));
  auto allStored = [&] { return platform::blockOn(db->loadOutbox(conv)).size() == static_cast<std::size_t>(n); };
  ASSERT_TRUE(pumpUntil(allStored, 30s));
  std::ofstream(fs::path(dir) / "dropped") << "ok";
  for (;;) pumpFor(1s);  // killed here
}

// The first message:send never reaches the server (the frame is dropped unread) and the process
// is killed with it in flight: after the restart every message is delivered once, in order.
TEST_F(ChatOutboxTest, AFrameDroppedInFlightIsReplayedInOrderAfterAKill) {
  signIn("demo1@example.com", false);
  for (const int n : {1, 3, 10}) {
    SCOPED_TRACE(std::to_string(n) + " message(s)");
    if (n > 1) restart(/*connectSocket=*/false);  // the last round's socket and replay stay out of it
    const auto conv = newGroup("dropped " + std::to_string(n));
    server_->call("POST", "/api/dev/chat/received/clear");
    server_->call("POST", "/api/dev/chat/socket-faults", {{"clear", true}, {"event", "message:send"}, {"modes", std::vector<std::string>{"noAck"}}});
    const fs::path marker = dir_->path() / "dropped";
    fs::remove(marker);
    ASSERT_TRUE(runChildUntilMarkedThenKill("ChatOutboxCrash.DroppedFrameChild",
                                            {std::string(kCrashDirEnv) + "=" + dir_->path().string(),
                                             "VANTREL_CHAT_CRASH_ME=" + meId_, "VANTREL_CHAT_CRASH_CONV=" + conv,
                                             "VANTREL_CHAT_CRASH_TOKEN=" + token_,
                                             "VANTREL_CHAT_CRASH_COUNT=" + std::to_string(n)},
                                            marker));
    server_->call("POST", "/api/dev/chat/reset-faults");
    ASSERT_TRUE(serverMessages(conv).empty()) << "the dropped frame reached the store";

    restart(/*connectSocket=*/true);
    ASSERT_EQ(outbox(conv).size(), static_cast<std::size_t>(n));
    auto service = container_->read(vantrel::outboxServiceProvider);
    open(conv);
    platform::blockOn(service->flush(), 60s);
    ASSERT_TRUE(pumpUntil([&] { return outbox(conv).empty(); }, 60s));
    const json held = serverMessages(conv);
    ASSERT_EQ(held.size(), static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) EXPECT_EQ(held[i]["text"], "dropped " + std::to_string(i)) << i;
    // The chat shows each once, confirmed, newest first.
    ASSERT_TRUE(pumpUntil([&] {
      const auto& list = state(conv).messages;
      return list.size() == static_cast<std::size_t>(n) &&
             std::none_of(list.begin(), list.end(), [](const vantrel::Message& m) { return m.pending; });
    }, 30s));
    for (int i = 0; i < n; ++i) EXPECT_EQ(state(conv).messages[n - 1 - i].text, "dropped " + std::to_string(i)) << i;
  }
}

// After a kill, the outbox may flush before the signed-in user has settled: the chat is then
// rebuilt while the first row is on its way. That row is replayed again, still first, and the
// server keeps it once.
TEST_F(ChatOutboxTest, ARowWhoseChatIsRebuiltDuringItsReplayIsReplayedAgainFirst) {
  constexpr int n = 3;
  signIn("demo1@example.com", false);
  const auto conv = newGroup();
  server_->call("POST", "/api/dev/chat/socket-faults", {{"clear", true}, {"event", "message:send"}, {"modes", std::vector<std::string>{"noAck"}}});
  ASSERT_TRUE(runChildUntilMarkedThenKill("ChatOutboxCrash.DroppedFrameChild",
                                          {std::string(kCrashDirEnv) + "=" + dir_->path().string(),
                                           "VANTREL_CHAT_CRASH_ME=" + meId_, "VANTREL_CHAT_CRASH_CONV=" + conv,
                                           "VANTREL_CHAT_CRASH_TOKEN=" + token_, "VANTREL_CHAT_CRASH_COUNT=" + std::to_string(n)},
                                          dir_->path() / "dropped"));
  server_->call("POST", "/api/dev/chat/reset-faults");
  server_->call("POST", "/api/dev/chat/received/clear");

  restart(/*connectSocket=*/true);
  ASSERT_EQ(outbox(conv).size(), static_cast<std::size_t>(n));
  const auto me = container_->read(vantrel::signedInUserInputProvider);
  vantrel::setInput(*container_, vantrel::signedInUserInputProvider, std::optional<vantrel::AppUser>());
  // The server holds its answers back, so the first replay is still waiting when the user settles.
  server_->call("POST", "/api/dev/reset-log");
  server_->call("POST", "/api/dev/delays", {{"responseMs", 1500}});
  auto service = container_->read(vantrel::outboxServiceProvider);
  auto flushing = service->flush();
  const std::string postPath = "/api/conversations/" + conv + "/messages";
  auto posted = [&] {
    const json log = server_->call("GET", "/api/dev/requests");
    for (const auto& r : log["requests"])
      if (r["method"] == "POST" && r["path"] == postPath) return true;
    return false;
  };
  ASSERT_TRUE(pumpUntil(posted, 20s)) << "the first replay was never sent";
  vantrel::setInput(*container_, vantrel::signedInUserInputProvider, me);
  server_->call("POST", "/api/dev/delays", {{"responseMs", 0}});
  platform::blockOn(std::move(flushing), 60s);
  EXPECT_TRUE(outbox(conv).empty());
  const json held = serverMessages(conv);
  ASSERT_EQ(held.size(), static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) EXPECT_EQ(held[i]["text"], "dropped " + std::to_string(i)) << i;
}

// There is no limit on attempts: a message the server refused stays queued and the next flush
// sends it again; rebuilt from the outbox after a restart, its plain bubble shows the time of
// the rebuild.
TEST_F(ChatOutboxTest, ARefusedMessageStaysQueuedAndTheNextFlushSendsIt) {
  signIn("demo1@example.com", false);
  const auto conv = newGroup();
  auto& c = open(conv);
  failPosts({400});
  ASSERT_FALSE(platform::blockOn(c.send({{"text", "refused once"}}, true), 10s));
  ASSERT_EQ(outbox(conv).size(), 1u);
  const std::string id = outbox(conv)[0].id;
  const auto sentAt = state(conv).messages.at(0).createdAt;
  EXPECT_EQ(serverCountWithText(conv, "refused once"), 0);

  std::this_thread::sleep_for(20ms);
  const auto beforeRestart = std::chrono::time_point_cast<vantrel::Timestamp::duration>(std::chrono::system_clock::now());
  restart(/*connectSocket=*/false);
  open(conv);
  ASSERT_TRUE(pumpUntil([&] { return !state(conv).messages.empty(); }));
  const auto& rebuilt = state(conv).messages.at(0);
  EXPECT_EQ(rebuilt.id, id);
  EXPECT_TRUE(rebuilt.pending);
  EXPECT_GE(rebuilt.createdAt, beforeRestart);
  EXPECT_GT(rebuilt.createdAt, sentAt);

  auto service = container_->read(vantrel::outboxServiceProvider);
  platform::blockOn(service->flush(), 60s);
  EXPECT_TRUE(outbox(conv).empty());
  EXPECT_EQ(serverCountWithText(conv, "refused once"), 1);
}

// The real keyring holds the sealing key; one run finds no Secret Service (as with a locked
// keyring, the store cannot be read). That run must not make a key of its own for good, and the
// messages it queues are sent by the next run, which has the real key again.
TEST_F(ChatOutboxTest, MessagesQueuedWhileTheKeyringIsUnavailableAreSentByTheNextRun) {
  bool skip = false;
  const auto problem = testsupport::ensureKeyring(&skip);
  if (skip) GTEST_SKIP() << problem;
  ASSERT_EQ(problem, "");
  const std::string schema = "one.brennic.vantrel.Test." + std::to_string(getpid()) + ".LockedRun";
  vantrel::AppSecureStorage keyring{vantrel::makeLibsecretBackend(schema)};
  auto realKey = sealerOverKeyring(keyring);
  ASSERT_FALSE(realKey->keyIsProvisional());
  // Unsent work of an earlier run, sealed under the real key.
  db_->attachSealer(realKey);
  signIn("demo1@example.com", false);
  const auto conv = newGroup();
  vantrel::setInput(*container_, vantrel::isOfflineInputProvider, true);
  EXPECT_FALSE(platform::blockOn(chat(conv).send({{"text", "earlier run"}}, true)));
  ASSERT_EQ(outbox(conv).size(), 1u);

  ASSERT_TRUE(runChildUntilMarkedThenKill("ChatOutboxCrash.KeyringUnavailableChild",
                                          {std::string(kCrashDirEnv) + "=" + dir_->path().string(),
                                           "VANTREL_CHAT_CRASH_ME=" + meId_, "VANTREL_CHAT_CRASH_CONV=" + conv,
                                           "VANTREL_CHAT_CRASH_SCHEMA=" + schema,
                                           "DBUS_SESSION_BUS_ADDRESS=unix:path=" + (dir_->path() / "no-bus").string()},
                                          dir_->path() / "queued-locked"));

  // The next run: the keyring is back with the same key.
  vantrel::AppSecureStorage nextRun{vantrel::makeLibsecretBackend(schema)};
  auto again = sealerOverKeyring(nextRun);
  EXPECT_EQ(again->tryOpenNow(realKey->sealNow("same key")), "same key");
  restart(/*connectSocket=*/true, again);
  EXPECT_EQ(platform::blockOn(db_->purgeUnreadableSealedRows()), 0);
  EXPECT_EQ(outbox(conv).size(), static_cast<std::size_t>(kLockedRunMessages + 1));
  auto service = container_->read(vantrel::outboxServiceProvider);
  platform::blockOn(service->flush(), 60s);
  EXPECT_TRUE(outbox(conv).empty());
  EXPECT_EQ(serverCountWithText(conv, "earlier run"), 1);
  for (int i = 0; i < kLockedRunMessages; ++i)
    EXPECT_EQ(serverCountWithText(conv, "locked run " + std::to_string(i)), 1) << i;
  platform::blockOn(nextRun.deleteKey(vantrel::ChatLocalCrypto::kKeyName));
  platform::blockOn(nextRun.deleteKey(vantrel::ChatLocalCrypto::kPinnedKeyName));
}

// The same over a real keyring that is locked, then unlocked: the first run stores the sealing key
// and leaves one message queued under it; the keyring is locked; the next run cannot read the key,
// must not take it for a missing one, and queues 3 more; once the keyring is unlocked, a third run
// reads the first key again and sends all 4, each once.
TEST_F(ChatOutboxTest, MessagesQueuedWhileTheKeyringIsLockedAreSentOnceItIsUnlocked) {
  testsupport::PrivateKeyring keyring;
  ASSERT_EQ(keyring.problem(), "");
  signIn("demo1@example.com", false);
  const auto conv = newGroup();
  const std::string schema = "one.brennic.vantrel.Test." + std::to_string(getpid()) + ".LockedKeyring";
  const std::vector<std::string> env = {std::string(kCrashDirEnv) + "=" + dir_->path().string(),
                                        "VANTREL_CHAT_CRASH_ME=" + meId_, "VANTREL_CHAT_CRASH_CONV=" + conv,
                                        "VANTREL_CHAT_CRASH_SCHEMA=" + schema,
                                        "DBUS_SESSION_BUS_ADDRESS=" + keyring.address()};
  auto with = [&](std::vector<std::string> more) {
    more.insert(more.begin(), env.begin(), env.end());
    return more;
  };
  ASSERT_TRUE(runChildUntilMarkedThenKill("ChatOutboxCrash.KeyringRunChild", with({"VANTREL_CHAT_CRASH_KEYRING=unlocked"}),
                                          dir_->path() / "queued-unlocked"));
  ASSERT_EQ(keyring.lock(), "");
  ASSERT_TRUE(runChildUntilMarkedThenKill("ChatOutboxCrash.KeyringRunChild", with({"VANTREL_CHAT_CRASH_KEYRING=locked"}),
                                          dir_->path() / "queued-locked"));
  ASSERT_EQ(keyring.unlock(), "");
  ASSERT_TRUE(runChildUntilMarkedThenKill("ChatOutboxCrash.KeyringFlushChild", with({"VANTREL_CHAT_CRASH_TOKEN=" + token_}),
                                          dir_->path() / "flushed"));
  EXPECT_EQ(serverCountWithText(conv, "unlocked run 0"), 1);
  for (int i = 0; i < kLockedRunMessages; ++i)
    EXPECT_EQ(serverCountWithText(conv, "locked run " + std::to_string(i)), 1) << i;
  EXPECT_EQ(serverMessages(conv).size(), static_cast<std::size_t>(kLockedRunMessages + 1));
}

TEST_F(ChatOutboxTest, AReplayAfterARestartSendsTheKeysInTheOrderOfTheSendAndOlderSortedRowsStillGo) {
  signIn("demo1@example.com", false);
  const auto conv = newGroup();
  const std::string quoted = peerSays(conv, "quote me");
  auto& c = open(conv);
  vantrel::setInput(*container_, vantrel::isOfflineInputProvider, true);
  auto queued = c.send(vantrel::textPayload({"later @Demo Two", quoted, {peerId_}, std::nullopt}), true);
  EXPECT_FALSE(platform::blockOn(std::move(queued), 10s));
  const std::vector<std::string> sent = {"type", "text", "replyToId", "mentions", "clientSendId", "conversationId"};
  auto rows = outbox(conv);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(keysOf(rows[0].payload), sent);
  // A row as an earlier build stored it: keys sorted.
  const json before = {{"type", "text"}, {"text", "from before"}, {"clientSendId", "temp_1"}, {"conversationId", conv}};
  ASSERT_TRUE(platform::blockOn(db_->enqueueOutbox(conv, "temp_1", before)));

  restart(/*connectSocket=*/true);
  auto service = container_->read(vantrel::outboxServiceProvider);
  auto flush = service->flush();
  ASSERT_TRUE(pumpUntil([&] { return outbox(conv).empty() && !service->flushing(); }, 30s));
  EXPECT_EQ(serverCountWithText(conv, "later @Demo Two"), 1);
  EXPECT_EQ(serverCountWithText(conv, "from before"), 1);
  std::map<std::string, std::vector<std::string>> keysByText;
  for (const auto& r : receivedPayloads(conv)) {
    EXPECT_EQ(r.via, "socket");
    keysByText[r.payload["text"].get<std::string>()] = keysOf(r.payload);
  }
  EXPECT_EQ(keysByText["later @Demo Two"], sent);
  EXPECT_EQ(keysByText["from before"], (std::vector<std::string>{"clientSendId", "conversationId", "text", "type"}));
}

TEST_F(ChatOutboxTest, OfflineMediaIsStagedShownPendingAfterARestartThenUploadedAndSent) {
  signIn("demo1@example.com", false);
  const auto conv = newGroup();
  auto& c = open(conv);
  testsupport::TempDir files;
  const fs::path photo = files.path() / "photo.jpg";
  std::ofstream(photo, std::ios::binary) << std::string(2048, 'x');
  vantrel::setInput(*container_, vantrel::isOfflineInputProvider, true);
  ASSERT_TRUE(platform::blockOn(c.queueOfflineMedia("photo.jpg", photo.string(), "image")));
  const auto bubble = state(conv).messages.at(0);
  EXPECT_TRUE(bubble.pending);
  ASSERT_TRUE(bubble.media.has_value());
  EXPECT_EQ(bubble.media->url, vantrel::pendingMediaUrlForTempId(bubble.id));
  auto rows = outbox(conv);
  ASSERT_EQ(rows.size(), 1u);
  const std::string staged = rows[0].payload["localPath"];
  EXPECT_TRUE(vantrel::isInsideOutboxStaging(staged));
  EXPECT_TRUE(fs::exists(staged));

  restart(/*connectSocket=*/false);
  vantrel::setInput(*container_, vantrel::isOfflineInputProvider, true);
  auto& again = open(conv);
  ASSERT_EQ(state(conv).messages.size(), 1u);
  EXPECT_EQ(state(conv).messages[0].id, bubble.id);
  EXPECT_TRUE(state(conv).messages[0].pending);  // not a settled message after the restart
  EXPECT_EQ(state(conv).messages[0].createdAt, bubble.createdAt);

  // Going online replays the upload while a new text goes out through the send chain.
  auto service = container_->read(vantrel::outboxServiceProvider);
  vantrel::setInput(*container_, vantrel::isOfflineInputProvider, false);
  auto text = again.send({{"text", "alongside"}}, true);
  ASSERT_TRUE(pumpUntil([&] { return outbox(conv).empty() && !service->flushing(); }, 30s));
  EXPECT_TRUE(platform::blockOn(std::move(text), 10s));
  const auto& list = state(conv).messages;
  ASSERT_EQ(list.size(), 2u);
  auto image = std::find_if(list.begin(), list.end(), [](const auto& m) { return m.type == "image"; });
  ASSERT_NE(image, list.end());
  EXPECT_FALSE(image->pending);
  EXPECT_EQ(image->media->url.rfind("/api/media/files/", 0), 0u) << image->media->url;
  EXPECT_FALSE(fs::exists(staged));
  EXPECT_TRUE(fs::exists(photo));  // the user's own file is never removed
  int images = 0;
  for (const auto& m : serverMessages(conv)) images += m["type"] == "image";
  EXPECT_EQ(images, 1);
}

}  // namespace

namespace {

TEST_F(ChatOutboxTest, AQueuedMediaMessageTakesItsStagedCopyWhenDeletedOrWhenTheStoreIsCleared) {
  signIn("demo1@example.com", false);
  const auto conv = newGroup();
  auto& c = open(conv);
  testsupport::TempDir files;
  const fs::path photo = files.path() / "photo.jpg";
  std::ofstream(photo, std::ios::binary) << std::string(1024, 'x');
  vantrel::setInput(*container_, vantrel::isOfflineInputProvider, true);
  auto stagedCopy = [&]() -> std::string {
    auto rows = outbox(conv);
    return rows.empty() ? std::string() : rows.back().payload["localPath"].get<std::string>();
  };

  ASSERT_TRUE(platform::blockOn(c.queueOfflineMedia("photo.jpg", photo.string(), "image")));
  const std::string first = stagedCopy();
  ASSERT_TRUE(vantrel::isInsideOutboxStaging(first));
  ASSERT_TRUE(fs::exists(first));
  platform::blockOn(c.deleteMessage(state(conv).messages.at(0).id));
  EXPECT_TRUE(outbox(conv).empty());
  EXPECT_FALSE(fs::exists(first));

  // Sign-out clears the store: the outbox rows and their staged copies go together.
  ASSERT_TRUE(platform::blockOn(c.queueOfflineMedia("photo.jpg", photo.string(), "image")));
  const std::string second = stagedCopy();
  ASSERT_TRUE(fs::exists(second));
  platform::blockOn(db_->clear());
  EXPECT_FALSE(fs::exists(second));
  EXPECT_TRUE(fs::exists(photo));  // the user's own file is never removed
}

// The store is closed (its open failed): a send cannot be kept on disk. It is shown failed,
// never pending, stays queued in memory for its retry, and its row is written once the store
// can be opened.
TEST_F(ChatOutboxTest, ASendTheStoreCannotKeepShowsFailedAndItsRowIsWrittenWhenTheStoreOpens) {
  const fs::path blocked = dir_->path() / "blocked";
  std::ofstream(blocked) << "a file where the store's folder should be";
  db_ = std::make_shared<vantrel::LocalDb>((blocked / "db").string());
  platform::blockOn(db_->init());
  ASSERT_FALSE(db_->isOpen());
  signIn("demo1@example.com", false);
  const auto conv = newGroup();
  auto& c = open(conv);
  vantrel::setInput(*container_, vantrel::isOfflineInputProvider, true);
  EXPECT_FALSE(platform::blockOn(c.send({{"text", "not kept"}}, true)));
  ASSERT_EQ(state(conv).messages.size(), 1u);
  EXPECT_TRUE(state(conv).messages[0].failed);

  fs::remove(blocked);
  ASSERT_TRUE(pumpUntil([&] { return db_->isOpen() && outbox(conv).size() == 1; }, 20s));
  EXPECT_EQ(outbox(conv)[0].payload["text"], "not kept");

  // Online again, its retry delivers it once.
  vantrel::setInput(*container_, vantrel::isOfflineInputProvider, false);
  platform::blockOn(c.retrySend(state(conv).messages[0].id), 20s);
  EXPECT_FALSE(state(conv).messages[0].pending);
  EXPECT_EQ(serverCountWithText(conv, "not kept"), 1);
  EXPECT_TRUE(outbox(conv).empty());
}

// A store that never opens: the message waits in memory, failed, and its retry sends it.
TEST_F(ChatOutboxTest, WithTheStoreClosedForGoodTheFailedSendIsRetriedFromMemory) {
  const fs::path blocked = dir_->path() / "blocked";
  std::ofstream(blocked) << "x";
  db_ = std::make_shared<vantrel::LocalDb>((blocked / "db").string());
  signIn("demo1@example.com", false);
  const auto conv = newGroup();
  auto& c = open(conv);
  vantrel::setInput(*container_, vantrel::isOfflineInputProvider, true);
  EXPECT_FALSE(platform::blockOn(c.send({{"text", "memory only"}}, true)));
  ASSERT_TRUE(state(conv).messages.at(0).failed);
  vantrel::setInput(*container_, vantrel::isOfflineInputProvider, false);
  platform::blockOn(c.retrySend(state(conv).messages[0].id), 20s);
  EXPECT_FALSE(state(conv).messages[0].pending);
  EXPECT_FALSE(state(conv).messages[0].failed);
  EXPECT_EQ(serverCountWithText(conv, "memory only"), 1);
}

// The store is open but refuses the outbox write (as a full disk does): the message is shown
// failed, never pending, its row is written by a later retry once the store takes writes again,
// and its retry then delivers it once.
TEST_F(ChatOutboxTest, AnOutboxWriteTheStoreRefusesShowsFailedAndIsWrittenOnceItCanBe) {
  signIn("demo1@example.com", false);
  const auto conv = newGroup();
  auto& c = open(conv);
  // A second connection to the real file makes every outbox insert fail.
  sqlite3* raw = nullptr;
  ASSERT_EQ(sqlite3_open((dir_->path() / "vantrel.db").c_str(), &raw), SQLITE_OK);
  sqlite3_busy_timeout(raw, 5000);
  auto exec = [&](const char* sql) {
    char* error = nullptr;
    const int rc = sqlite3_exec(raw, sql, nullptr, nullptr, &error);
    std::string text = error ? error : "";
    sqlite3_free(error);
    return rc == SQLITE_OK ? std::string() : text;
  };
  ASSERT_EQ(exec("CREATE TRIGGER disk_full BEFORE INSERT ON outbox BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END"), "");
  vantrel::setInput(*container_, vantrel::isOfflineInputProvider, true);
  EXPECT_FALSE(platform::blockOn(c.send({{"text", "refused write"}}, true)));
  ASSERT_EQ(state(conv).messages.size(), 1u);
  EXPECT_TRUE(state(conv).messages[0].failed);
  EXPECT_TRUE(outbox(conv).empty());

  ASSERT_EQ(exec("DROP TRIGGER disk_full"), "");
  sqlite3_close(raw);
  ASSERT_TRUE(pumpUntil([&] { return outbox(conv).size() == 1; }, 40s)) << "the write was not retried";
  EXPECT_EQ(outbox(conv)[0].payload["text"], "refused write");

  vantrel::setInput(*container_, vantrel::isOfflineInputProvider, false);
  platform::blockOn(c.retrySend(state(conv).messages[0].id), 20s);
  EXPECT_FALSE(state(conv).messages[0].pending);
  EXPECT_EQ(serverCountWithText(conv, "refused write"), 1);
  EXPECT_TRUE(outbox(conv).empty());
}

}  // namespace
