// The notify watcher as its own process (the real program with --notify-watcher) against the
// devserver, on a private session bus with a keyring and a Postal service of the test's own.
#include <fcntl.h>
#include <gio/gio.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "application/core/notifications/ut_notify_watcher.h"
#include "application/core/secure_storage/app_secure_storage.h"
#include "application/core/session/notify_handoff.h"
#include "application/core/transport/api_client.h"
#include "platform/async/task.h"
#include "support/devserver_fixture.h"
#include "support/fake_postal.h"
#include "support/gui_helpers.h"
#include "support/program_copy.h"
#include "support/private_bus.h"
#include "support/scoped_test_prefs.h"
#include "support/test_env.h"
#include "support/test_keyring.h"

namespace vantrel {
namespace {

using json = nlohmann::json;
using namespace std::chrono_literals;
using testsupport::pumpUntilDone;

// A child of the program, ended with the test; its stderr (the debug console) goes to a file.
struct ProgramChild {
  GPid pid = 0;
  std::string log;

  void start(const std::filesystem::path& exe, std::vector<std::string> args, const std::string& logFile,
             const std::vector<std::pair<std::string, std::string>>& env) {
    log = logFile;
    std::vector<std::string> argv{exe.string()};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> cargv;
    for (auto& a : argv) cargv.push_back(a.data());
    cargv.push_back(nullptr);
    gchar** envp = g_get_environ();
    envp = g_environ_setenv(envp, "ASAN_OPTIONS", "detect_leaks=0", TRUE);
    for (const char* v : {"FORM_FACTOR", "XDG_CURRENT_DESKTOP", "XDG_SESSION_DESKTOP", "GRID_UNIT_PX", "GDK_SCALE"})
      envp = g_environ_unsetenv(envp, v);
    for (const auto& [k, v] : env) envp = g_environ_setenv(envp, k.c_str(), v.c_str(), TRUE);
    auto inChild = [](gpointer file) {
      prctl(PR_SET_PDEATHSIG, SIGKILL);
      int fd = open(static_cast<const char*>(file), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
      if (fd >= 0) dup2(fd, 2);
    };
    GError* error = nullptr;
    ASSERT_TRUE(g_spawn_async(nullptr, cargv.data(), envp, G_SPAWN_DO_NOT_REAP_CHILD, inChild, log.data(), &pid, &error))
        << (error ? error->message : "");
    g_strfreev(envp);
  }
  std::string output() const { return testsupport::readFile(log); }
  // The exit status once it ended within the limit, else -1.
  int waitExit(std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    for (;;) {
      int status = 0;
      if (waitpid(pid, &status, WNOHANG) == pid) {
        pid = 0;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      if (std::chrono::steady_clock::now() >= end) return -1;
      g_usleep(10000);
    }
  }
  ~ProgramChild() {
    if (pid <= 0) return;
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
};

class NotifyWatcherProcessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // One private bus for the process, kept to its end: GIO ends a process whose session bus
    // goes away. Each test of this suite runs in a process of its own.
    // The settings backend's own connection still raises SIGTERM when the bus closes at exit,
    // after every test ran; that raise is ignored (QuietExit goes first).
    struct QuietExit {
      ~QuietExit() { signal(SIGTERM, SIG_IGN); }
    };
    static testsupport::PrivateSessionBus bus;
    static QuietExit quiet;
    if (!bus.ok()) GTEST_SKIP() << "no private session bus";
    bool skip = false;
    const auto problem = testsupport::ensureKeyring(&skip);
    if (skip) GTEST_SKIP() << problem;
    ASSERT_EQ(problem, "");
    server_.start();
    env_ = std::make_unique<testsupport::ScopedEnvironment>(std::vector<std::string>{"VANTREL_SERVER_URL"},
                                                           std::map<std::string, std::string>{{"VANTREL_SERVER_URL", server_.url()}});
  }

  // Signs demo1 in as the interface would leave it: the refresh token in the keyring and the
  // hand-off record beside it.
  json handOver(UtNotifyContentMode mode) {
    json auth = server_.login("demo1@example.com");
    platform::blockOn(appSecureStorage().write("refreshToken", auth["refreshToken"].get<std::string>()), 10s);
    platform::blockOn(UtNotifyHandoff::write(auth["refreshToken"], auth["user"]["id"], mode), 10s);
    return auth;
  }

  std::string storedRefreshToken() { return platform::blockOn(appSecureStorage().read("refreshToken"), 10s).value_or(""); }

  int watcherHandshakes() {
    int n = 0;
    const json stats = server_.call("GET", "/api/dev/socket-stats");
    for (const auto& h : stats["handshakes"])
      if (h.value("clientLabel", "") == UtNotifyWatcher::kClientLabel) ++n;
    return n;
  }

  void startWatcher() {
    watcher_.start(program_.exe(), {"--notify-watcher"}, (home_.home() / "watcher.log").string(), {});
    ASSERT_TRUE(pumpUntilDone([&] { return watcherHandshakes() == 1; }, 60000)) << watcher_.output();
  }

  // Another test's interface (the same program) must not quiet this test's watcher.
  testsupport::ProgramCopy program_;
  testsupport::ScopedHome home_;
  testsupport::ScopedTestPrefs prefs_{home_.home()};
  testsupport::DevServer server_;
  std::unique_ptr<testsupport::ScopedEnvironment> env_;
  ProgramChild watcher_;
};

TEST_F(NotifyWatcherProcessTest, PostsThroughPostalStaysQuietBehindARunningInterfaceAndStopsOnSigterm) {
  testsupport::FakePostal postal("com.lomiri.Postal", "com.lomiri.Postal");
  ASSERT_TRUE(postal.owned());
  const json me = handOver(UtNotifyContentMode::includeContent);
  const json other = server_.login("demo2@example.com");
  const std::string otherToken = other["accessToken"];
  const std::string direct =
      server_.call("POST", "/api/conversations/direct", {{"userId", me["user"]["id"]}}, otherToken)["conversation"]["id"];
  const std::string group = server_.call("POST", "/api/conversations/group",
                                         {{"name", "Cat people"}, {"memberIds", {me["user"]["id"]}}},
                                         otherToken)["conversation"]["id"];
  auto send = [&](const std::string& chat, const std::string& text) {
    server_.call("POST", "/api/conversations/" + chat + "/messages", {{"type", "text"}, {"text", text}}, otherToken);
  };
  auto card = [&](std::size_t i) { return json::parse(postal.received().at(i).card)["notification"]["card"]; };
  startWatcher();

  send(direct, "Hello watcher");
  ASSERT_TRUE(pumpUntilDone([&] { return postal.received().size() == 1; })) << watcher_.output();
  EXPECT_EQ(card(0)["summary"], "Demo Two");
  EXPECT_EQ(card(0)["body"], "Hello watcher");
  EXPECT_EQ(json::parse(postal.received()[0].card)["message"], "watch_" + direct);

  // The interface of the same program runs for this user (it reaches no server).
  ProgramChild ui;
  ui.start(program_.exe(), {}, (home_.home() / "ui.log").string(), {{"VANTREL_SERVER_URL", "http://127.0.0.1:9"}});
  send(group, "Quiet please");
  ASSERT_TRUE(pumpUntilDone([&] { return watcher_.output().find("interface running; quiet") != std::string::npos; }))
      << watcher_.output();
  EXPECT_EQ(postal.received().size(), 1u);

  // Suspended (state T) it cannot show anything, so the watcher speaks again.
  kill(ui.pid, SIGSTOP);
  send(group, "Anyone?");
  ASSERT_TRUE(pumpUntilDone([&] { return postal.received().size() == 2; })) << watcher_.output();
  EXPECT_EQ(card(1)["summary"], "Demo Two in Cat people");
  EXPECT_EQ(card(1)["body"], "Anyone?");

  kill(watcher_.pid, SIGTERM);
  EXPECT_EQ(watcher_.waitExit(5s), 0) << watcher_.output();
  EXPECT_NE(watcher_.output().find("UT notify watcher stopped"), std::string::npos);
}

TEST_F(NotifyWatcherProcessTest, UnderRefreshTokenRotationTheWatcherAndTheInterfaceBothStaySignedIn) {
  const json me = handOver(UtNotifyContentMode::newMessageOnly);
  const std::string first = me["refreshToken"];
  // The interface's client, holding the token it signed in with, as the session sets it up.
  auto api = ApiClient::create();
  api->configure(me["accessToken"].get<std::string>(), first);
  api->storedRefreshToken = [] { return appSecureStorage().read("refreshToken"); };
  api->onTokensRefreshed = [](std::string, std::optional<std::string> refresh, std::optional<std::string>) {
    return appSecureStorage().write("refreshToken", refresh.value_or(""));
  };

  startWatcher();
  // The watcher's refresh went out like every call of the program, with the version header.
  const json log = server_.call("GET", "/api/dev/requests");
  int refreshes = 0;
  for (const auto& r : log["requests"])
    if (r["path"] == "/api/auth/refresh") {
      ++refreshes;
      EXPECT_TRUE(r["appVersion"].is_string()) << r.dump();
    }
  EXPECT_EQ(refreshes, 1);
  // The watcher's refresh spent the token the interface holds; what it got is in the keyring.
  const std::string rotated = storedRefreshToken();
  EXPECT_NE(rotated, first);
  EXPECT_EQ(platform::blockOn(api->tryRefresh(), 30s), RefreshOutcome::success);
  EXPECT_NE(storedRefreshToken(), rotated);

  // The watcher's next connection refreshes from what the interface stored, and the interface
  // follows the watcher's rotation again.
  server_.call("POST", "/api/dev/disconnect-sockets");
  ASSERT_TRUE(pumpUntilDone([&] { return watcherHandshakes() == 2; }, 60000)) << watcher_.output();
  EXPECT_EQ(watcher_.output().find("refresh failed"), std::string::npos) << watcher_.output();
  EXPECT_EQ(platform::blockOn(api->tryRefresh(), 30s), RefreshOutcome::success);
  EXPECT_EQ(server_.call("GET", "/api/auth/me", nullptr, api->accessToken().value_or(""))["user"]["id"], me["user"]["id"]);
}

}  // namespace
}  // namespace vantrel
