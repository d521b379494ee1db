// Rules of the root view that need no display: lifecycle effects, the theme choice, the
// issue-log route observer and the app-wide service slots.
#include <gtest/gtest.h>

#include "application/core/shell/app_navigation.h"
#include "application/app_service_watches.h"
#include "application/core/shell/app_theme_mode.h"
#include "application/core/shell/feature_registry.h"
#include "application/core/network/network_reachability.h"
#include "application/core/diagnostics/device_issue_log.h"
#include "application/core/shell/issue_log_route_observer.h"
#include "application/features.h"
#include "application/vantrel_app.h"
#include "platform/async/clock.h"
#include "platform/async/delay.h"
#include "platform/async/task.h"

using namespace vantrel;

// resumed sets only enterForeground. The other states save the position, and from hidden onwards
// the watcher takes over too. Dropping the socket needs detached, mobile, signed in and a token
// all at once; the last rows take these away one at a time.
TEST(LifecycleEffects, Table) {
  using S = AppLifecycleState;
  struct Case {
    S state;
    bool mobile, signedIn, token;
    LifecycleEffects expected;  // enterForeground, savePosition, watcherTakeOver, dropSocket
  } cases[] = {
      {S::resumed, false, true, true, {true, false, false, false}},
      {S::resumed, true, true, true, {true, false, false, false}},
      // A desktop window losing the focus saves the position but keeps the notifications.
      {S::inactive, false, true, true, {false, true, false, false}},
      {S::inactive, true, true, true, {false, true, false, false}},
      {S::hidden, false, true, true, {false, true, true, false}},
      {S::paused, true, true, true, {false, true, true, false}},
      {S::detached, false, true, true, {false, true, true, false}},
      // Only a phone drops the socket, and only with someone signed in and a token held.
      {S::detached, true, true, true, {false, true, true, true}},
      {S::detached, true, false, true, {false, true, true, false}},
      {S::detached, true, true, false, {false, true, true, false}},
      {S::paused, true, true, true, {false, true, true, false}},
  };
  for (const auto& c : cases) {
    // The rows have no names, so the trace spells out their inputs to show which one failed.
    SCOPED_TRACE(std::string(appLifecycleStateName(c.state)) + (c.mobile ? " mobile" : " desktop") +
                 (c.signedIn ? " signed-in" : "") + (c.token ? " token" : ""));
    EXPECT_EQ(lifecycleEffectsFor(c.state, c.mobile, c.signedIn, c.token), c.expected);
  }
}

TEST(LifecycleFromTheWindow, StateAndSteps) {
  using S = AppLifecycleState;
  // The facts rank in order. viewGone wins even over a mapped, active window, then an unmapped
  // window is paused, then a minimised one is hidden, and only after that does the focus choose
  // between resumed and inactive.
  struct FactsCase {
    WindowLifecycleFacts facts;
    S state;
  } facts[] = {
      {{.viewGone = false, .mapped = true, .iconified = false, .active = true}, S::resumed},
      {{.viewGone = false, .mapped = true, .iconified = false, .active = false}, S::inactive},
      {{.viewGone = false, .mapped = true, .iconified = true, .active = false}, S::hidden},
      // A window hidden or closing counts as paused whatever its last focus and minimising said.
      {{.viewGone = false, .mapped = false, .iconified = true, .active = true}, S::paused},
      {{.viewGone = true, .mapped = true, .iconified = false, .active = true}, S::detached},
  };
  for (const auto& c : facts) {
    SCOPED_TRACE(appLifecycleStateName(c.state));
    EXPECT_EQ(lifecycleStateFor(c.facts), c.state);
  }
  // The states form a line: resumed, inactive, hidden, paused, detached. A change visits those in
  // between, leaving out the start and including the target, so paused to resumed gives hidden,
  // inactive, resumed. An unchanged state gives no steps. With no earlier state, or from detached
  // back to resumed, the target is the only step.
  struct StepCase {
    std::optional<S> from;
    S to;
    std::vector<S> steps;
  } steps[] = {
      {std::nullopt, S::paused, {S::paused}},
      {S::resumed, S::resumed, {}},
      {S::resumed, S::inactive, {S::inactive}},
      {S::resumed, S::paused, {S::inactive, S::hidden, S::paused}},
      {S::inactive, S::hidden, {S::hidden}},
      {S::paused, S::resumed, {S::hidden, S::inactive, S::resumed}},
      {S::hidden, S::inactive, {S::inactive}},
      {S::resumed, S::detached, {S::inactive, S::hidden, S::paused, S::detached}},
      {S::paused, S::detached, {S::detached}},
      {S::detached, S::resumed, {S::resumed}},
  };
  for (const auto& c : steps) {
    SCOPED_TRACE(std::string(c.from ? appLifecycleStateName(*c.from) : "none") + " to " + appLifecycleStateName(c.to));
    EXPECT_EQ(lifecycleSteps(c.from, c.to), c.steps);
  }
}

TEST(ThemeChoice, ModeAndSystemPreference) {
  EXPECT_EQ(parseAppThemeMode("dark"), AppThemeMode::dark);
  EXPECT_EQ(parseAppThemeMode("system"), AppThemeMode::system);
  // Parsing is by exact case, and an empty or unknown text means light, not system.
  EXPECT_EQ(parseAppThemeMode(""), AppThemeMode::light);
  EXPECT_EQ(parseAppThemeMode("Dark"), AppThemeMode::light);
  struct Case {
    AppThemeMode mode;
    bool systemDark, dark;
  } cases[] = {{AppThemeMode::light, true, false},  {AppThemeMode::light, false, false},
               {AppThemeMode::dark, false, true},   {AppThemeMode::system, true, true},
               {AppThemeMode::system, false, false}};
  // The system preference counts only in system mode; the first row stays light on a dark system.
  for (const auto& c : cases) EXPECT_EQ(useDarkTheme(c.mode, c.systemDark), c.dark);
  // Either the preference flag or the theme name is enough. The name must end in a dark variant
  // after "-" or ":", in upper or lower case, so "darkness" does not count although it contains
  // the word.
  EXPECT_TRUE(systemPrefersDarkTheme(true, "Adwaita"));
  EXPECT_TRUE(systemPrefersDarkTheme(false, "Adwaita-dark"));
  EXPECT_TRUE(systemPrefersDarkTheme(false, "Adwaita:dark"));
  EXPECT_TRUE(systemPrefersDarkTheme(false, "Yaru-DARK"));
  EXPECT_FALSE(systemPrefersDarkTheme(false, "Adwaita"));
  EXPECT_FALSE(systemPrefersDarkTheme(false, "darkness"));
  EXPECT_FALSE(systemPrefersDarkTheme(false, ""));
}

// The issue log follows the name of the route on top; unnamed routes read as none.
TEST(IssueLogRouteObserver, KeepsTheCurrentRouteName) {
  AppNavigator nav;
  nav.addObserver(&issueLogRouteObserver());
  nav.setHomePage({"HomeScreen", {}});
  auto& log = DeviceIssueLog::instance();
  // The log is one instance for the whole process, so a route left by another test is cleared
  // before the first push is checked.
  log.setCurrentRoute("");
  auto settings = pushAppPage(nav, {"SettingsScreen", {}});
  EXPECT_EQ(log.currentRoute(), "settings");
  auto privacy = pushAppPage(nav, {"SettingsPrivacyScreen", {}});
  EXPECT_EQ(log.currentRoute(), "settings/privacy");
  auto feature = pushAppPage(nav, {"SomeFeatureScreen", {}});
  // A page without a route name must blank the log's route. Otherwise later issues would be filed
  // under the privacy page beneath it.
  EXPECT_EQ(log.currentRoute(), "");
  nav.pop();
  // After a pop the name comes from the page now on top, not from the one that left.
  EXPECT_EQ(log.currentRoute(), "settings/privacy");
  // This route carries its name in the options, while the pages above got theirs from pushAppPage.
  nav.replaceTop(appMaterialRoute({"SessionsScreen", {}}, {.routeName = "settings/privacy/sessions"}));
  EXPECT_EQ(log.currentRoute(), "settings/privacy/sessions");
  popToHome(nav);
  EXPECT_EQ(log.currentRoute(), "");
  log.setCurrentRoute("");
}

// The vectors are compared with their order, so adding, renaming or moving a registered watch
// means changing the lists here.
TEST(AppServiceWatches, NamedSlotsInOrder) {
  std::vector<std::string> lifetime, signedIn;
  FeatureRegistry registry;
  registerFeatures(registry);
  // Splitting by scope keeps the registration order within each list.
  for (const auto& w : registry.serviceWatches()) (w.scope == ServiceWatchScope::appLifetime ? lifetime : signedIn).push_back(w.name);
  EXPECT_EQ(lifetime, (std::vector<std::string>{"offlineRetryProvider", "stuckOfflineEscalationProvider",
                                                "airplaneModeProvider", "networkLinkProvider",
                                                "networkReachabilityBootstrapProvider", "presenceHeartbeatProvider",
                                                "offlineDebugLogBootstrapProvider", "deviceIssueLogBootstrapProvider",
                                                "kittenTrackingCacheSignOut", "settingsSyncSignOut"}));
  EXPECT_EQ(signedIn, (std::vector<std::string>{"appFeatureFlagsProvider", "homeWeatherBootstrapProvider",
                                                "vetraneWeightDiffsBootstrapProvider",
                                                "vetraneKittensListBootstrapProvider",
                                                "kittenInChatAlertBootstrapProvider", "kittenVitalsHistoryBootstrapProvider",
                                                "nudgeSocketBootstrapProvider",
                                                "e2eConversationSyncProvider", "journalSyncServiceProvider"}));
}

// The device issue log's hints follow the session's offline flag and airplane mode while watched.
TEST(AppServiceWatches, IssueLogHintsFollowWhileWatched) {
  platform::state::ProviderContainer c;
  auto& log = DeviceIssueLog::instance();
  // Entries and the offline flag live in the shared log, so both are reset before the container
  // exists. The checks below count entries from zero.
  log.clear();
  log.setSessionOffline(false);
  // Builds a GET answered with status 500 and records it, which adds one entry carrying whatever
  // hints the log holds at that moment.
  auto recordServerFailure = [] {
    platform::http::Request req;
    req.method = platform::http::Method::get;
    req.path = "/api/things";
    platform::http::Response resp;
    resp.status = 500;
    DeviceIssueLog::recordApiError(
        platform::http::RequestFailure(req, resp, platform::http::FailureKind::badResponse, "failed"));
  };
  {
    // The subscriptions keep the watches alive until the end of this block. They are released
    // before the container, which outlives the block.
    auto subs = watchAppServices(c, ServiceWatchScope::appLifetime);
    platform::state::notifierOf(c, sessionOfflineFlagProvider).set(true);
    recordServerFailure();
    // This has to be an ASSERT, because the next line reads entry 0 and would go out of range on
    // an empty log.
    ASSERT_EQ(log.entries().size(), 1u);
    EXPECT_EQ(log.entries()[0].context.value("sessionOffline", false), true);
    platform::state::notifierOf(c, sessionOfflineFlagProvider).set(false);
    log.clear();
    recordServerFailure();
    ASSERT_EQ(log.entries().size(), 1u);
    // With the flag off the key is left out, not written as false. The clear above makes entry 0
    // the new failure and not the earlier one.
    EXPECT_FALSE(log.entries()[0].context.contains("sessionOffline"));
  }
  log.clear();
}

// The resume reconnect: waits of 0, 300 ms, 1 s and 2 s, each after the previous attempt ended;
// it stops once online, when the app left the foreground, or when nobody is signed in.
TEST(ResumeReconnect, AttemptsWaitsAndStops) {
  struct Case {
    const char* name;
    int onlineAfter;        // attempts after which the link is up (0: never)
    bool foreground;        // the flag as the loop starts
    int signedOutAfter;     // attempts after which nobody is signed in (0: never)
    int expectedAttempts;
    // Start times in milliseconds since the loop began. With 100 ms per attempt the four starts
    // are 0, 100 + 300 = 400, 500 + 1000 = 1500 and 1600 + 2000 = 3600.
    std::vector<long> expectedStartsMs;
  } cases[] = {
      {"connected after the second", 2, true, 0, 2, {0, 400}},
      {"never connects", 0, true, 0, 4, {0, 400, 1500, 3600}},
      {"foreground already lost", 1, false, 0, 0, {}},
      {"signed out during the first", 0, true, 1, 1, {0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The fake clock must be in place before the start time is read and before the loop begins, so
    // that both use the same time and the waits pass without real delay.
    platform::ScopedFakeClock clock;
    const auto start = platform::clock().steadyNow();
    std::vector<long> starts;
    int made = 0;
    ResumeReconnectSteps steps{
        .shown = [] { return true; },
        .inForeground = [&c] { return c.foreground; },
        .signedIn = [&] { return c.signedOutAfter == 0 || made < c.signedOutAfter; },
        .online = [&] { return c.onlineAfter != 0 && made >= c.onlineAfter; },
        .attempt = [&]() -> platform::Task<void> {
          // The time is taken before the 100 ms of work, so the list holds starts and not ends.
          starts.push_back(static_cast<long>(
              std::chrono::duration_cast<std::chrono::milliseconds>(platform::clock().steadyNow() - start).count()));
          // Counted before the wait, so signedIn and online already see this attempt while it
          // runs. In the last case the user is therefore gone during the first attempt, and no
          // second one follows.
          ++made;
          auto work = platform::delay(std::chrono::milliseconds(100));  // each attempt takes 100 ms
          co_await std::move(work);
        },
    };
    // -1 is a value that no count can have. In the case with the foreground already lost, the
    // expected 0 thus shows that the loop really reported its count.
    auto attempts = std::make_shared<int>(-1);
    // A detached task hands back no result, so the count comes through the shared pointer, which
    // the loop and the test both hold.
    reconnectAfterResume(std::move(steps), attempts).detach();
    // The longest case ends at 3700 ms, so 10 s lets every loop finish while the locals captured
    // by reference still exist, and leaves time for an unwanted fifth attempt to show up.
    clock.advance(std::chrono::seconds(10));
    EXPECT_EQ(*attempts, c.expectedAttempts);
    EXPECT_EQ(starts, c.expectedStartsMs);
  }
}
