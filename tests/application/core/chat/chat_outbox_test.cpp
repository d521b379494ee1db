// The persistent outbox: a process killed while queueing loses and duplicates nothing, and
// offline media is staged, shown pending across a restart, uploaded and sent.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "application/core/chat/outbox_kinds.h"
#include "tests/application/core/chat/chat_fixture.h"

using namespace std::chrono_literals;
using nlohmann::json;
using testsupport::pumpFor;
using testsupport::pumpUntil;

namespace {

namespace fs = std::filesystem;

constexpr const char* kCrashDirEnv = "VANTREL_CHAT_CRASH_DIR";
constexpr int kCrashMessages = 20;

class ChatOutboxTest : public testsupport::ChatTest {
 protected:
  // Drops the container (a restart of the interface) and signs in again with the same store.
  void restart(bool connectSocket) {
    if (auto s = container_->read(vantrel::socketProvider)) s->disconnect();
    container_->dispose();
    container_ = std::make_unique<platform::state::ProviderContainer>();
    db_ = std::make_shared<vantrel::LocalDb>(dir_->path().string());
    platform::blockOn(db_->init());
    signIn("demo1@example.com", connectSocket);
  }
};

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

TEST_F(ChatOutboxTest, AKilledProcessLosesNoQueuedMessageAndNoneIsSentTwice) {
  signIn("demo1@example.com", false);
  const auto conv = newGroup();
  const fs::path marker = dir_->path() / "queued";
  // Everything the child needs is prepared before fork(): after it only exec runs.
  std::vector<std::string> env = {std::string(kCrashDirEnv) + "=" + dir_->path().string(),
                                  "VANTREL_CHAT_CRASH_ME=" + meId_, "VANTREL_CHAT_CRASH_CONV=" + conv};
  for (char** e = environ; *e; ++e) env.emplace_back(*e);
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
