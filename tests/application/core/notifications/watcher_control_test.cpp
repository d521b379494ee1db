// The watcher control on an Ubuntu Touch session: it starts the real program as the watcher when
// the interface leaves the foreground and stops it when it comes back, and sign-out finishes
// even when the service managers it asks never answer.
#include "application/core/notifications/watcher_control.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <string>

#include "application/core/notifications/watcher_processes.h"
#include "application/core/session/notify_handoff.h"
#include "platform/async/task.h"
#include "support/gui_helpers.h"
#include "support/program_copy.h"
#include "support/scoped_test_prefs.h"
#include "support/test_env.h"

namespace vantrel {
namespace {

using namespace std::chrono_literals;
using testsupport::pumpUntilDone;

class WatcherControlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // `systemctl` and the upstart `stop` hang as a wedged service manager would; `start` fails;
    // systemd-run reaches no user manager (its runtime folder is empty).
    const auto bin = home_.home() / "bin";
    // The tools are replaced by scripts in a folder of the test's own home, so no real service
    // manager is touched.
    std::filesystem::create_directories(bin);
    // With exec the sleep takes over the shell's process, so ending the tool ends the sleep as
    // well.
    for (const char* tool : {"systemctl", "stop"}) writeTool(bin / tool, "#!/bin/sh\nexec sleep 600\n");
    writeTool(bin / "start", "#!/bin/sh\nexit 1\n");
    std::filesystem::create_directories(home_.home() / "run");
    const char* path = g_getenv("PATH");
    // The scripts' folder comes first in PATH and hides the real tools, while sh and sleep are
    // still found in the rest.
    env_ = std::make_unique<testsupport::ScopedEnvironment>(
        std::vector<std::string>{"PATH", "XDG_RUNTIME_DIR", "FORM_FACTOR", "VANTREL_SERVER_URL"},
        std::map<std::string, std::string>{{"PATH", bin.string() + ":" + (path ? path : "/usr/bin:/bin")},
                                           {"XDG_RUNTIME_DIR", (home_.home() / "run").string()},
                                           {"FORM_FACTOR", "handset"},
                                           {"VANTREL_SERVER_URL", "http://127.0.0.1:9"}});
    setProgramExecutableForTesting(program_.exe().string());
    UtNotifyPrefs::setEnabled(true);
  }
  void TearDown() override {
    // A watcher started under setsid has its own session and would outlive the test. It is killed
    // here, before the members that hold its program and home are destroyed.
    for (int pid : watcherProcessIds()) kill(pid, SIGKILL);
    setProgramExecutableForTesting(std::nullopt);
  }
  static void writeTool(const std::filesystem::path& p, const std::string& text) {
    testsupport::writeFile(p, text);
    // A file has to be executable to be found as a command through PATH.
    std::filesystem::permissions(p, std::filesystem::perms::owner_all);
  }
  template <class T>
  void run(platform::Task<T> task) {
    bool done = false;
    // Task and flag are parameters, not captures: the lambda is a temporary that is gone after
    // this statement, while the coroutine runs on and would read captures from a dead object.
    // Parameters are kept in the coroutine's own frame.
    auto wrapped = [](platform::Task<T> t, bool* flag) -> platform::Task<void> {
      co_await std::move(t);
      *flag = true;
    }(std::move(task), &done);
    wrapped.detach();
    // The limit of 60 s is far below the 600 s of the hanging tools, so a task that waits for them
    // to exit fails here.
    ASSERT_TRUE(pumpUntilDone([&] { return done; }, 60000));
  }

  testsupport::ProgramCopy program_;
  testsupport::ScopedHome home_;
  testsupport::ScopedTestPrefs prefs_{home_.home()};
  // Filled in SetUp because its values need home_. As the last member it is destroyed first, so
  // the environment is restored while the home still exists.
  std::unique_ptr<testsupport::ScopedEnvironment> env_;
};

TEST_F(WatcherControlTest, LeavingTheForegroundStartsOneWatcherAndComingBackLeavesNone) {
  run(syncUtNotifyHelperWithUiForeground(false));
  ASSERT_EQ(watcherProcessIds().size(), 1u) << "detached under setsid, as nothing else answered";
  const auto log = home_.cacheDir() / "Vantrel/notify-watcher.log";
  // A process id alone does not show that the watcher got as far as its own code; the log line
  // does.
  ASSERT_TRUE(pumpUntilDone([&] { return testsupport::readFile(log).find("UT notify watcher starting") != std::string::npos; },
                            30000));
  run(syncUtNotifyHelperWithUiForeground(false));
  EXPECT_EQ(watcherProcessIds().size(), 1u) << "a running watcher is not started twice";

  run(syncUtNotifyHelperWithUiForeground(true));
  // Polled, because the process may need a moment to go away after the call has finished.
  EXPECT_TRUE(pumpUntilDone([] { return watcherProcessIds().empty(); }));
  EXPECT_TRUE(UtNotifyPrefs::isEnabled()) << "coming back pauses the watcher; it stays switched on";
}

TEST_F(WatcherControlTest, SignOutFinishesAgainstAWedgedServiceManagerAndRemovesWhatTheWatcherUses) {
  platform::blockOn(UtNotifyHandoff::write("refresh", "u1"), 10s);
  const auto record = *UtNotifyHandoff::handoffPath();
  const auto upstart = *watcher_files::upstartPath();
  // Planted by hand, so that sign-out has a job file to remove.
  testsupport::writeFile(upstart, watcher_files::upstartJob("/opt/vantrel/vantrel"));
  ASSERT_TRUE(std::filesystem::exists(record));
  {
    // A desktop session: nothing is asked of any service manager and nothing is removed.
    testsupport::ScopedEnvironment desktop(testsupport::ubuntuTouchSessionVariables(), {});
    run(disableUtNotifyForLogout());
    EXPECT_TRUE(std::filesystem::exists(record));
    EXPECT_TRUE(UtNotifyPrefs::isEnabled());
  }

  // The same call as before, now with the Ubuntu Touch variables back in place since the inner
  // scope has ended.
  run(disableUtNotifyForLogout());
  EXPECT_FALSE(UtNotifyPrefs::isEnabled());
  EXPECT_FALSE(std::filesystem::exists(record));
  EXPECT_FALSE(std::filesystem::exists(upstart));
  // The autostart entry is not deleted like the other two files but stays, marked as hidden.
  EXPECT_NE(testsupport::readFile(*watcher_files::autostartPath()).find("Hidden=true\n"), std::string::npos);
}

}  // namespace
}  // namespace vantrel
