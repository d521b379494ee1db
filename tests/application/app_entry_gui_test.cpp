// The library's entry: the watcher branch, the interface branch with its background start-up, and
// the hook that keeps an escaped async error from ending the process.
#include <gtest/gtest.h>
#include <gtkmm.h>

#include "application/app_startup.h"
#include "support/gui_helpers.h"
#include "application/core/shell/launch_args.h"
#include "application/core/shell/feature_registry.h"
#include "application/features.h"
#include "application/core/diagnostics/device_issue_log.h"
#include "platform/async/delay.h"
#include "platform/async/task.h"
#include "platform/prefs/preferences.h"

using namespace vantrel;

namespace {

using testsupport::pumpUntilDone;
using testsupport::pumpUntilIdle;

// Runs the library entry against a bare box, a preferences store in a temporary directory and a
// feature registry with recording hooks. What ran, and in which order, is read from calls_.
class AppEntryTest : public testsupport::GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    surface_ = std::make_unique<Gtk::Box>();
    prefs_ = std::make_unique<platform::prefs::Preferences>(dir_.path() / "prefs.json",
                                                            platform::prefs::Preferences::Options{.writeInBackground = false});
    previousPrefs_ = platform::prefs::Preferences::setInstanceForTesting(prefs_.get());
    installGlobalErrorHandlers();  // once per process
    ensureFeaturesRegistered();
    // The registry is process-wide, so a copy is taken before the hooks below are added; they
    // capture this fixture and must not outlive it.
    saved_ = featureRegistry();
    auto& r = featureRegistry();
    // The returned 7 should come back as the result of runAppMain, which shows that the handler's
    // own exit code is passed on.
    r.setWindowlessMain([this](const std::vector<std::string>&) {
      calls_.push_back("watcher");
      return 7;
    });
    // Added before the first-phase work on purpose: the expected order "video", "launcher" then
    // proves that the phase decides, not the order of registration.
    r.addLaunchWork(LaunchPhase::afterView, [this](const LaunchContext&) { calls_.push_back("launcher"); });
    r.addLaunchWork(LaunchPhase::first, [this](const LaunchContext&) { calls_.push_back("video"); });
    r.addAfterBootstrap([this] { calls_.push_back("emoji"); });
    DeviceIssueLog::instance().clear();
  }
  void TearDown() override {
    // The surface goes first and the queue is drained while the hooks and the store are still in
    // place, because queued work may use both.
    surface_.reset();
    EXPECT_TRUE(pumpUntilIdle());
    featureRegistry() = saved_;
    captureProcessLaunchArgs({});
    platform::prefs::Preferences::setInstanceForTesting(previousPrefs_);
    DeviceIssueLog::instance().clear();
    GuiTest::TearDown();
  }
  // Declared before prefs_, so the store is destroyed before its directory.
  testsupport::TempDir dir_;
  std::unique_ptr<platform::prefs::Preferences> prefs_;
  platform::prefs::Preferences* previousPrefs_ = nullptr;
  FeatureRegistry saved_;
  std::vector<std::string> calls_;
  std::unique_ptr<Gtk::Box> surface_;
};

}  // namespace

// The flag counts at any position but must match exactly, so "--notify-watcher=1" is not a watcher
// launch. The options are compared as a list, so their order matters as well.
TEST(AppEntryRules, WatcherFlagAndVideoOptions) {
  EXPECT_TRUE(isNotifyWatcherLaunch({"--share-file", "--notify-watcher"}));
  EXPECT_FALSE(isNotifyWatcherLaunch({"--notify-watcher=1"}));
  EXPECT_FALSE(isNotifyWatcherLaunch({}));
  using Options = std::vector<std::pair<std::string, std::string>>;
  EXPECT_EQ(buildVideoPlayerOptions(false), (Options{{"platforms", "[\"linux\"]"}}));
  EXPECT_EQ(buildVideoPlayerOptions(true), (Options{{"platforms", "[\"linux\"]"},
                                                    {"video.decoders", "[\"FFmpeg\"]"},
                                                    {"maxWidth", "1280"},
                                                    {"maxHeight", "720"}}));
}

// An empty surface and a single recorded call show that neither launch work nor the bootstrap ran
// in the watcher branch.
TEST_F(AppEntryTest, TheWatcherRunsAloneAndKeepsItsArguments) {
  EXPECT_EQ(runAppMain({"--notify-watcher"}, "", surface_.get()), 7);
  ASSERT_TRUE(pumpUntilIdle());  // any interface start-up would have been queued by now
  EXPECT_EQ(calls_, std::vector<std::string>{"watcher"});
  EXPECT_TRUE(surface_->get_children().empty());
  EXPECT_EQ(kProcessLaunchArgs(), std::vector<std::string>{"--notify-watcher"});
}

// The launch work has run by the time runAppMain returns, while the bootstrap needs the main loop
// pumped. The path with a space must stay one argument.
TEST_F(AppEntryTest, TheInterfaceStartsAndBootstrapsAfterItsFirstFrame) {
  EXPECT_EQ(runAppMain({"--share-file", "/tmp/a b.png"}, "", surface_.get()), 0);
  EXPECT_EQ(kProcessLaunchArgs(), (std::vector<std::string>{"--share-file", "/tmp/a b.png"}));
  EXPECT_EQ(surface_->get_children().size(), 1u);
  // Nothing of the background chain has run yet: the first frame does not wait for it.
  EXPECT_EQ(calls_, (std::vector<std::string>{"video", "launcher"}));
  EXPECT_FALSE(prefs_->getInt("app_identity_index"));
  // The third call comes from the after-bootstrap hook, so once it is recorded the identity index
  // must have been stored.
  ASSERT_TRUE(pumpUntilDone([&] { return calls_.size() >= 3; })) << "the background start-up never finished";
  EXPECT_EQ(prefs_->getInt("app_identity_index"), 0);  // written by the bootstrap
  EXPECT_EQ(calls_, (std::vector<std::string>{"video", "launcher", "emoji"}));
}

TEST_F(AppEntryTest, AnEscapedAsyncErrorIsLoggedAndRecorded) {
  // The task throws after its delay, when it is detached and nobody awaits it, so the error can
  // only reach the global handler installed in SetUp.
  auto failing = []() -> platform::Task<void> {
    auto wait = platform::delay(std::chrono::milliseconds(1));
    co_await std::move(wait);
    throw std::runtime_error("late failure");
  };
  failing().detach();
  // Moves the test clock past the 1 ms delay. The task has to be started first, so that its delay
  // is already waiting when the clock moves.
  clock_.advance(std::chrono::milliseconds(1));
  ASSERT_TRUE(pumpUntilDone([] { return !DeviceIssueLog::instance().entries().empty(); })) << "the failure was not recorded";
  ASSERT_TRUE(pumpUntilIdle());  // and recorded once
  const auto& entries = DeviceIssueLog::instance().entries();
  // Stops the test here if the count is wrong, since the next lines index the first entry.
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].source, "zone_error");
  EXPECT_EQ(entries[0].message, "late failure");
}
