// The update state holder on the fake clock against the development server: the first check,
// the automatic download, a skip, a cancel at 30 % that waits for the user, a connection reset at
// 30 % that resumes on the next return to the foreground, the hourly check, and the hand-over
// to the stand-in updater with the preferences and the database on disk before the exit.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "application/core/app_update/app_update_notifier.h"
#include "application/core/app_update/app_update_service.h"
#include "application/core/app_update/update_files.h"
#include "application/core/app_update/updater_launch.h"
#include "application/core/data/state_inputs.h"
#include "application/core/local_db/local_db.h"
#include "application/core/shell/home_first_frame.h"
#include "platform/async/async.h"
#include "platform/async/clock.h"
#include "platform/state/state.h"
#include "support/devserver_fixture.h"
#include "support/fake_clock_steps.h"
#include "support/main_loop_pumps.h"
#include "support/on_scope_exit.h"
#include "support/scoped_test_prefs.h"
#include "support/test_env.h"

using namespace vantrel;
namespace fs = std::filesystem;
using nlohmann::json;
using Phase = AppUpdatePhase;
using testsupport::pumpUntilDone;

namespace {

std::string readWholeUpdateFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

class AppUpdateNotifierTest : public testsupport::WithDevServer<::testing::Test> {
 protected:
  void SetUp() override {
    server_->call("POST", "/api/dev/downloads", {{"reset", true}, {"offer", true}});
    db_ = std::make_shared<LocalDb>((dbDir_.path()).string());
    platform::blockOn(db_->init());
    setInput(container_, localDbInputProvider, db_);
  }
  void TearDown() override {
    container_.dispose();
    server_->call("POST", "/api/dev/downloads", {{"reset", true}});
  }
  AppUpdateNotifier& updates() { return platform::state::notifierOf(container_, appUpdateProvider); }
  const AppUpdateSnapshot& snap() { return container_.read(appUpdateProvider); }
  bool waitPhase(Phase p) { return pumpUntilDone([&] { return snap().phase == p; }); }
  json archiveHits() {
    json out = json::array();
    const json all = server_->call("GET", "/api/dev/downloads");
    for (const auto& h : all["hits"])
      if (h["method"] == "GET") out.push_back(h);
    return out;
  }
  int manifestReads() {
    int n = 0;
    const json all = server_->call("GET", "/api/dev/requests");
    for (const auto& r : all["requests"])
      if (r["path"] == "/downloads/releases.json") ++n;
    return n;
  }
  fs::path partOf(const RemoteReleaseInfo& r) { return update_files::updatesDir() / (r.file + ".part"); }
  // Holds the body at 30 % and waits until the writer has put a good part of it on disk.
  std::int64_t holdAtThirtyPercent() {
    const auto r = *snap().remote;
    const std::int64_t at = r.sizeBytes * 3 / 10;
    server_->call("POST", "/api/dev/downloads", {{"holdAtBytes", at}});
    return at;
  }

  testsupport::ScopedHome home_;
  testsupport::TempDir dbDir_;
  testsupport::ScopedTestPrefs prefs_{dbDir_.path()};
  platform::ScopedFakeClock clock_;
  platform::state::ProviderContainer container_;
  std::shared_ptr<LocalDb> db_;
};

}  // namespace

TEST_F(AppUpdateNotifierTest, TheFirstCheckOffersTheNewerBuildAndASkipSilencesIt) {
  updates();
  ASSERT_TRUE(waitPhase(Phase::updateAvailable));
  EXPECT_EQ(snap().installedBuildNumber, 20802);
  ASSERT_TRUE(snap().remote);
  EXPECT_EQ(snap().remote->buildNumber, 20803);
  ASSERT_TRUE(snap().installedRelease);
  EXPECT_EQ(snap().installedRelease->buildNumber, 20802);
  EXPECT_TRUE(snap().showHomeCard());
  EXPECT_TRUE(archiveHits().empty()) << "without automatic downloads it only offers";

  updates().skipCurrentUpdate();
  EXPECT_EQ(snap().skippedBuildNumber, 20803);
  EXPECT_EQ(prefs_.prefs().getInt(kAppUpdateSkippedBuildPref), 20803);
  EXPECT_EQ(snap().phase, Phase::updateAvailable);
  EXPECT_FALSE(snap().showHomeCard());

  // A second automatic check within 300 s does nothing; a manual one always runs.
  const int before = manifestReads();
  platform::blockOn(updates().checkForUpdates(false));
  EXPECT_EQ(manifestReads(), before);
  platform::blockOn(updates().checkForUpdates(true));
  EXPECT_EQ(manifestReads(), before + 1);
  // The hourly timer checks again; a return to the foreground 50 minutes on does not.
  ASSERT_TRUE(testsupport::advanceSettled(clock_, std::chrono::minutes(50)));
  platform::blockOn(updates().onAppLifecycleResumed());
  EXPECT_EQ(manifestReads(), before + 1);
  ASSERT_TRUE(testsupport::advanceSettled(clock_, std::chrono::minutes(11)));
  EXPECT_EQ(manifestReads(), before + 2) << "the hourly check";
}

// Started while home's first frame is held (a restored sign-in), the check asks the server
// nothing until that frame is drawn.
TEST_F(AppUpdateNotifierTest, TheFirstCheckWaitsForHomesFirstFrame) {
  setHomeFirstFrameHost(true);
  testsupport::OnScopeExit detach([] { setHomeFirstFrameHost(false); });
  holdUntilHomeFirstFrame();
  const int before = manifestReads();
  updates();
  // Unheld, the start publishes the installed build within a few turns of the loop and a local
  // round trip; held, not even after a while of that.
  EXPECT_FALSE(pumpUntilDone([&] { return snap().installedBuildNumber != 0; }, 1500));
  EXPECT_EQ(manifestReads(), before);
  EXPECT_EQ(snap().phase, Phase::idle);
  endHomeFirstFrameHold();
  ASSERT_TRUE(waitPhase(Phase::updateAvailable));
  EXPECT_GT(manifestReads(), before);
}

TEST_F(AppUpdateNotifierTest, AutomaticDownloadsStartAtTheCheckAndAFailedAutomaticCheckNeverSaysLatest) {
  prefs_.prefs().setBool(kAppUpdateAutoDownloadPref, true);
  container_.read(appUpdateAutoDownloadProvider);
  ASSERT_TRUE(pumpUntilDone([&] { return container_.read(appUpdateAutoDownloadProvider); }));
  updates();
  ASSERT_TRUE(waitPhase(Phase::downloadComplete)) << static_cast<int>(snap().phase);
  ASSERT_TRUE(snap().localFilePath);
  EXPECT_EQ(update_files::sha256OfFile(*snap().localFilePath), snap().remote->sha256);
  EXPECT_EQ(snap().bytesReceived, snap().totalBytes);

  // The server gone: an automatic check stays quiet and keeps the offer.
  server_->call("POST", "/api/dev/downloads", {{"releasesStatus", 500}, {"versionStatus", 500}});
  clock_.advance(std::chrono::seconds(301));
  platform::blockOn(updates().checkForUpdates(false));
  EXPECT_EQ(snap().phase, Phase::updateAvailable);
  EXPECT_FALSE(snap().errorMessage);
  EXPECT_TRUE(snap().remote);
  // A manual one says why.
  platform::blockOn(updates().checkForUpdates(true));
  EXPECT_EQ(snap().phase, Phase::error);
  ASSERT_TRUE(snap().errorMessage);
}

TEST_F(AppUpdateNotifierTest, ACancelAtThirtyPercentWaitsForTheUserAndTheNextDownloadResumes) {
  updates();
  ASSERT_TRUE(waitPhase(Phase::updateAvailable));
  const auto release = *snap().remote;
  const auto at = holdAtThirtyPercent();
  updates().spawn(updates().startDownload());
  ASSERT_TRUE(pumpUntilDone([&] { return snap().bytesReceived >= at && update_files::fileSize(partOf(release)) >= 512 * 1024; }));
  EXPECT_EQ(snap().phase, Phase::downloading);
  EXPECT_NEAR(snap().progress(), 0.3, 0.01);
  updates().cancelDownload();
  EXPECT_EQ(snap().phase, Phase::updateAvailable);
  server_->call("POST", "/api/dev/downloads", {{"holdAtBytes", nullptr}});
  ASSERT_TRUE(testsupport::settleRealWork());
  EXPECT_EQ(snap().phase, Phase::updateAvailable);
  EXPECT_FALSE(snap().errorMessage) << "a cancel is no failure";
  const auto kept = update_files::fileSize(partOf(release));
  EXPECT_GE(kept, 512 * 1024);
  EXPECT_EQ(snap().bytesReceived, kept);

  // Back in the foreground: nothing resumes by itself after a cancel.
  const auto gets = archiveHits().size();
  platform::blockOn(updates().onAppLifecycleResumed());
  EXPECT_EQ(archiveHits().size(), gets);
  // Download goes on from the part file.
  platform::blockOn(updates().startDownload());
  EXPECT_EQ(snap().phase, Phase::downloadComplete);
  const auto hits = archiveHits();
  EXPECT_EQ(hits.back()["range"], "bytes=" + std::to_string(kept) + "-");
  EXPECT_EQ(hits.back()["status"], 206);
}

TEST_F(AppUpdateNotifierTest, AResetAtThirtyPercentResumesOnTheNextReturnToTheForeground) {
  updates();
  ASSERT_TRUE(waitPhase(Phase::updateAvailable));
  const auto release = *snap().remote;
  const auto at = holdAtThirtyPercent();
  updates().spawn(updates().startDownload());
  ASSERT_TRUE(pumpUntilDone([&] { return snap().bytesReceived >= at && update_files::fileSize(partOf(release)) >= 512 * 1024; }));
  server_->call("POST", "/api/dev/downloads", {{"resetAtBytes", at}, {"holdAtBytes", nullptr}});
  ASSERT_TRUE(waitPhase(Phase::updateAvailable));
  ASSERT_TRUE(snap().errorMessage);
  const auto kept = update_files::fileSize(partOf(release));
  EXPECT_GE(kept, 512 * 1024);
  EXPECT_LE(kept, at);

  server_->call("POST", "/api/dev/downloads", {{"resetAtBytes", nullptr}});
  platform::blockOn(updates().onAppLifecycleResumed());
  EXPECT_EQ(snap().phase, Phase::downloadComplete) << snap().errorMessage.value_or("");
  const auto hits = archiveHits();
  EXPECT_EQ(hits.back()["range"], "bytes=" + std::to_string(kept) + "-");
  EXPECT_EQ(update_files::sha256OfFile(*snap().localFilePath), release.sha256);
}

TEST_F(AppUpdateNotifierTest, RestartHandsTheArchiveToTheUpdaterAfterThePreferencesAndTheRecordAreOnDisk) {
  testsupport::TempDir install("vantrel_install_");
  testsupport::TempDir tools("vantrel_tools_");
  const fs::path argsLog = tools.path() / "updater_args.txt";
  const fs::path systemdCalled = tools.path() / "systemd_run_called";
  {
    std::ofstream fake(tools.path() / "systemd-run");
    fake << "#!/bin/sh\ntouch '" << systemdCalled.string() << "'\necho 'no user manager' >&2\nexit 1\n";
  }
  fs::permissions(tools.path() / "systemd-run", fs::perms::owner_all);
  update_files::setInstallDirForTesting(install.path());
  setUpdaterLaunchToolsForTesting({{(tools.path() / "systemd-run").string()}, {}, "/bin/bash"});
  testsupport::ScopedEnvironment env({"VANTREL_FAKE_UPDATER_LOG"}, {{"VANTREL_FAKE_UPDATER_LOG", argsLog.string()}});
  std::optional<int> exitCode;
  std::string prefsAtExit;
  testsupport::TempDir dbAtExit("vantrel_db_at_exit_");
  setAppUpdateExitForTesting([&](int code) {
    exitCode = code;
    prefsAtExit = readWholeUpdateFile(prefs_.prefs().path());
    for (const auto& e : fs::directory_iterator(dbDir_.path()))
      if (e.path().filename().string().rfind("vantrel.db", 0) == 0) fs::copy(e.path(), dbAtExit.path() / e.path().filename());
  });

  updates();
  ASSERT_TRUE(waitPhase(Phase::updateAvailable));
  const auto release = *snap().remote;
  platform::blockOn(updates().startDownload());
  ASSERT_EQ(snap().phase, Phase::downloadComplete);
  prefs_.prefs().setString("app_update_test_marker", "written before the hand-over");
  updates().spawn(updates().installUpdate());
  ASSERT_TRUE(waitPhase(Phase::installing));
  ASSERT_TRUE(pumpUntilDone([&] { return fs::exists(argsLog); })) << "the stand-in updater ran";
  EXPECT_FALSE(exitCode) << "400 ms after the launch";
  ASSERT_TRUE(testsupport::advanceSettled(clock_, std::chrono::milliseconds(400), {}, [&] { return exitCode.has_value(); }));
  EXPECT_EQ(exitCode, 0);
  update_files::setInstallDirForTesting({});
  setUpdaterLaunchToolsForTesting({});
  setAppUpdateExitForTesting({});

  // The unit launch failed, so the detached one ran, with the Part's arguments in order.
  EXPECT_TRUE(fs::exists(systemdCalled));
  std::vector<std::string> args;
  std::istringstream lines(readWholeUpdateFile(argsLog));
  for (std::string l; std::getline(lines, l);) args.push_back(l);
  EXPECT_EQ(args, (std::vector<std::string>{"--pid", std::to_string(::getpid()), "--archive", *snap().localFilePath,
                                            "--target", install.path().string(), "--exe", "vantrel",
                                            "--release-sha256", release.sha256}));
  // Its private copy: this user's folder only, executable by this user only, no carriage return.
  const auto dir = update_files::privateDir();
  struct stat st {};
  ASSERT_EQ(::stat(dir.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  int scripts = 0;
  for (const auto& e : fs::directory_iterator(dir)) {
    const auto name = e.path().filename().string();
    ASSERT_EQ(::stat(e.path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u) << name;
    if (name.rfind("vantrel_updater_", 0) == 0) {
      ++scripts;
      EXPECT_EQ(readWholeUpdateFile(e.path()).find('\r'), std::string::npos);
    }
  }
  EXPECT_GE(scripts, 1);
  EXPECT_EQ(dir.parent_path(), fs::path(LocalDb::applicationSupportDirectory())) << "never a shared temp folder";

  // On disk before the exit: the preference and the build to roll back to.
  EXPECT_NE(prefsAtExit.find("written before the hand-over"), std::string::npos);
  LocalDb copy(dbAtExit.path().string());
  platform::blockOn(copy.init());
  const auto previous = platform::blockOn(copy.loadPreUpdateRelease("linux"));
  ASSERT_TRUE(previous);
  EXPECT_EQ(previous->buildNumber, 20802);
}

TEST_F(AppUpdateNotifierTest, ARollbackDownloadsThePreviousBuildAndItsInstallKeepsTheRecord) {
  platform::blockOn(db_->savePreUpdateRelease(20801, "v2.8.1-261102", "linux"));
  server_->call("POST", "/api/dev/downloads", {{"offer", false}});
  updates();
  ASSERT_TRUE(waitPhase(Phase::upToDate));
  ASSERT_TRUE(snap().previousRelease);
  EXPECT_EQ(snap().previousRelease->buildNumber, 20801);
  platform::blockOn(updates().startDownload(true));
  ASSERT_EQ(snap().phase, Phase::downloadComplete) << snap().errorMessage.value_or("");
  EXPECT_TRUE(snap().rollbackMode);
  EXPECT_EQ(snap().remote->buildNumber, 20801);
  EXPECT_EQ(fs::path(*snap().localFilePath).filename(), "vantrel-v2.8.1-linux.tar.gz");

  // The install in rollback mode leaves the record naming the build to return to.
  testsupport::TempDir install("vantrel_install_");
  update_files::setInstallDirForTesting(install.path());
  setUpdaterLaunchToolsForTesting({{}, {}, "/bin/bash"});
  testsupport::ScopedEnvironment env({"VANTREL_FAKE_UPDATER_LOG"}, {{"VANTREL_FAKE_UPDATER_LOG", (install.path() / "log").string()}});
  bool exited = false;
  setAppUpdateExitForTesting([&](int) { exited = true; });
  updates().spawn(updates().installUpdate());
  // The launch is real work (child processes); the fake clock moves on in small steps meanwhile.
  ASSERT_TRUE(pumpUntilDone([&] {
    clock_.advance(std::chrono::milliseconds(50));
    return exited;
  }));
  update_files::setInstallDirForTesting({});
  setUpdaterLaunchToolsForTesting({});
  setAppUpdateExitForTesting({});
  const auto record = platform::blockOn(db_->loadPreUpdateRelease("linux"));
  ASSERT_TRUE(record);
  EXPECT_EQ(record->buildNumber, 20801);

  // A previous build the server no longer lists: an error that the page clears on opening.
  platform::blockOn(db_->savePreUpdateRelease(20700, "v2.7.0-250101", "linux"));
  clock_.advance(std::chrono::seconds(301));
  platform::blockOn(updates().checkForUpdates(false));
  ASSERT_EQ(snap().previousRelease->buildNumber, 20700);
  const auto before = archiveHits().size();
  platform::blockOn(updates().startDownload(true));
  EXPECT_EQ(snap().phase, Phase::error);
  EXPECT_EQ(snap().errorMessage, "previous_build_not_found");
  EXPECT_EQ(archiveHits().size(), before) << "nothing downloaded";
  platform::blockOn(updates().onUpdateScreenOpened());
  EXPECT_EQ(snap().phase, Phase::upToDate);
  EXPECT_FALSE(snap().errorMessage);
}
