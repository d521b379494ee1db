// The diagnostic pages under Xvfb against the devserver, reached from the settings home by
// clicks: the issue log lists what was recorded before the app started, opens a card, reports one
// entry and then all as bug tickets, and clears; the offline states page shows the timeline with
// the live status. Pictures in test-artifacts/diagnostics/, light and dark, English and Hungarian.
#include <gtest/gtest.h>
#include <gtkmm.h>

#include "application/core/diagnostics/device_issue_log.h"
#include "application/core/diagnostics/diagnostic_prefs.h"
#include "application/core/diagnostics/live_perf_monitor.h"
#include "application/core/device_logs/offline_debug_log.h"
#include "application/core/shell/app_theme_mode.h"
#include "application/l10n/app_localizations.h"
#include "application/screens/admin/admin_ut_remote_debug_screen.h"
#include "application/screens/admin/settings_admin_screen.h"
#include "application/screens/diagnostics/debug_screen.h"
#include "application/screens/diagnostics/issue_log_screen.h"
#include "application/screens/diagnostics/offline_debug_screen.h"
#include "application/screens/diagnostics/settings_performance_live_screen.h"
#include "application/widgets/diagnostics/live_perf_hud.h"
#include "application/screens/settings/home/settings_screen.h"
#include "application/screens/settings/kit/settings_tiles.h"
#include "application/widgets/kit/app_theme.h"
#include "support/modal_queries.h"
#include "support/pointer_events.h"
#include "support/scoped_test_prefs.h"
#include "support/widget_snapshot.h"
#include "tests/application/screens/home/home_gui_fixture.h"

using namespace vantrel;
using nlohmann::json;
using testsupport::clickWidget;
using testsupport::findWidget;
using testsupport::pumpUntilDone;
using testsupport::pumpUntilIdle;

namespace {

// Handed to looksLikeReference, whose result the refresh test asserts on. The other tests only
// call picture(), which gives them nothing to compare, so a changed look does not fail them.
constexpr const char* kDiagnosticsReferences = "tests/application/screens/diagnostics/reference";

// The issue log and the performance monitor are process-wide singletons, unlike the app and its
// container. Whatever a test leaves in them would reach the next one, so SetUp and TearDown both
// put them right.
class DiagnosticsScreensGuiTest : public testsupport::HomeGuiFixture {
 protected:
  void SetUp() override {
    HomeGuiFixture::SetUp();
    // An entry kept from an earlier test would spoil the counts: the Hungarian test records the
    // same weather error as the issue-log test, which expects to find it counted exactly twice.
    DeviceIssueLog::instance().resetForTesting();
    layout(AppLayoutPreference::mobile);
    window_->set_default_size(420, 860);
    signIn("demo1@example.com");
  }
  void TearDown() override {
    // A failed ASSERT leaves the test body at once, perhaps while the dark theme or Hungarian is
    // set. TearDown still runs then, so both are put back here, and before the base's TearDown
    // while container_ is still there to read from.
    platform::state::notifierOf(container_, appThemeModeProvider).setMode(AppThemeMode::light);
    platform::state::notifierOf(container_, appLanguageProvider).hydrate(AppLanguage::en);
    HomeGuiFixture::TearDown();
    DeviceIssueLog::instance().resetForTesting();
    // Covers a HUD test that stopped between switching the HUD on and switching it off again.
    LivePerfMonitor::instance().setActive(false);
  }
  // Null when another kind of page is in front, or none: a dynamic_cast of a null pointer gives
  // null as well.
  template <class P>
  P* page() {
    return dynamic_cast<P*>(app_->visiblePage());
  }
  template <class P>
  P* waitFor() {
    // EXPECT and not ASSERT, since ASSERT returns without a value and this method has one to
    // return. After a time-out the result may be null, or a page of the right type that is not yet
    // mapped, so callers check it for null before using it.
    EXPECT_TRUE(pumpUntilDone([&] { return page<P>() != nullptr && page<P>()->get_mapped(); }));
    return page<P>();
  }
  void click(Gtk::Widget& w) {
    // GTK gives a widget a 1x1 allocation until its first layout, so a width above 1 means it has
    // a real place to click. The widget must stay alive while this wait runs the main loop; rows
    // that may be rebuilt are therefore looked up inside the caller's own wait and clicked
    // directly. A failed ASSERT leaves only this helper, not the test.
    ASSERT_TRUE(pumpUntilDone([&] { return w.get_mapped() && w.get_allocated_width() > 1; }));
    clickWidget(w.gobj());
  }
  // Settings home, then its "Diagnostic" row.
  DebugScreen* openDiagnostics() {
    // The push runs on as a detached task, and nothing here awaits it: waitFor sees its outcome by
    // the page that comes to the front.
    pushAppPage(appNavigator(), AppPage{"SettingsScreen", {}}).detach();
    auto* home = waitFor<SettingsScreen>();
    if (!home) return nullptr;
    // The home may build its rows again once its data arrives: the row is looked up afresh.
    Gtk::Widget* row = nullptr;
    // The pointer found on the last pass is clicked with no main loop run in between, so a rebuild
    // cannot replace the row before the click reaches it.
    EXPECT_TRUE(pumpUntilDone([&] {
      row = home->row("DebugScreen");
      return row && row->get_mapped() && row->get_allocated_width() > 1;
    }));
    if (!row) return nullptr;
    clickWidget(row->gobj());
    return waitFor<DebugScreen>();
  }
  // Finds the card by its widget name, "issue-card-" followed by the entry's id, and gives null
  // when there is none. Callers that wait for a change ask again on each pass instead of keeping
  // the pointer, so a card built anew with the same name is found too.
  Gtk::Widget* cardOf(IssueLogScreen& s, const std::string& id) {
    for (auto* c : s.cards())
      if (c->get_name() == "issue-card-" + id) return c;
    return nullptr;
  }
  // The message must match in full, line breaks included, and the first match wins. Null when
  // nothing matches.
  const IssueLogEntry* entryWith(const std::string& message) {
    for (const auto& e : DeviceIssueLog::instance().entries())
      if (e.message == message) return &e;
    return nullptr;
  }
  void picture(const std::string& name) { testsupport::screenshot(*window_, name, "diagnostics"); }
  // Asks the server on each call with the signed-in user's token, so two calls in a row are two
  // requests and show the state at that moment.
  json tickets() { return server_->call("GET", "/api/feedback", nullptr, token_)["tickets"]; }

  // Lets the tests read what was really stored, next to what the providers hold in memory. As a
  // member of the derived class it is built after the base's dir_ and destroyed before it, so the
  // directory object outlives it.
  testsupport::ScopedTestPrefs prefs_{dir_.path()};
};

}  // namespace

TEST_F(DiagnosticsScreensGuiTest, TheIssueLogOpensAReportsOneAndAllAndClears) {
  // Four records make three entries, because the two equal API errors are counted in one. The test
  // then reports that one alone, which leaves two for "Report all": three entries end up in two
  // tickets.
  auto& log = DeviceIssueLog::instance();
  // Recorded before the app (and so the stored log) is there.
  log.record("zone_error", "Could not open the conversation\nstate: closing", json::object(),
             "#0 vantrel::ChatScreen::open() chat_screen.cpp:120\n#1 g_main_context_dispatch");
  log.record("api_error", "GET /api/weather/usage \u2192 500 (Internal server error)");
  log.record("api_error", "GET /api/weather/usage \u2192 500 (Internal server error)");
  log.record("media_cache", "Media cache index unreadable; rebuilt");
  showHome();
  auto* debug = openDiagnostics();
  ASSERT_NE(debug, nullptr);
  ASSERT_NE(debug->issueLogRow(), nullptr);
  EXPECT_NE(debug->memoryValue().get_text(), "");
  // The server's cards: the weather-API calls, and for an admin the realtime traffic.
  ASSERT_TRUE(pumpUntilDone([&] {
    // The slot is not empty while its request runs, as a skeleton stands in it. The child's name
    // tells the loaded card from the skeleton, and the socket slot is checked as well because the
    // two fill separately.
    const auto weather = debug->weatherSlot().get_children();
    return !weather.empty() && weather[0]->get_name() != "WeatherUsageSkeleton" && !debug->socketSlot().get_children().empty();
  }));
  EXPECT_TRUE(testsupport::showsLabel(debug, "OpenWeatherMap calls today"));
  EXPECT_TRUE(testsupport::showsLabel(debug, "Orlaine"));
  picture("debug_menu_light_en");
  platform::state::notifierOf(container_, appThemeModeProvider).setMode(AppThemeMode::dark);
  picture("debug_menu_dark_en");
  platform::state::notifierOf(container_, appThemeModeProvider).setMode(AppThemeMode::light);
  click(*debug->issueLogRow());
  auto* screen = waitFor<IssueLogScreen>();
  ASSERT_NE(screen, nullptr);
  ASSERT_TRUE(log.loaded());
  const auto* zone = entryWith("Could not open the conversation\nstate: closing");
  const auto* api = entryWith("GET /api/weather/usage \u2192 500 (Internal server error)");
  ASSERT_TRUE(zone && api);
  EXPECT_EQ(api->count, 2);
  // The ids are copied because the rest of the test goes by id: reporting changes the entries, and
  // cardOf needs no more than the id to find the card.
  const std::string zoneId = zone->id, apiId = api->id;
  ASSERT_TRUE(pumpUntilDone([&] { return cardOf(*screen, zoneId) && cardOf(*screen, apiId); }));
  EXPECT_TRUE(screen->unreportedLabel().get_visible());
  EXPECT_TRUE(testsupport::showsLabel(screen, "\u00d72"));
  picture("issue_log_light_en");

  // A tap opens the card: the whole message and the stack.
  auto* toggle = findWidget<Gtk::EventBox>(cardOf(*screen, zoneId), [](Gtk::EventBox& b) { return b.get_name() == "issue-toggle"; });
  ASSERT_NE(toggle, nullptr);
  click(*toggle);
  ASSERT_TRUE(pumpUntilDone([&] { return testsupport::showsLabel(screen, "#0 vantrel::ChatScreen::open() chat_screen.cpp:120\n#1 g_main_context_dispatch"); }));
  picture("issue_log_expanded_light_en");

  // One entry goes as one ticket; its card turns into the "Reported" chip.
  auto* report = findWidget<Gtk::Button>(cardOf(*screen, apiId), [](Gtk::Button& b) { return b.get_name() == "issue-report"; });
  ASSERT_NE(report, nullptr);
  click(*report);
  ASSERT_TRUE(pumpUntilDone([&] {
    auto* card = cardOf(*screen, apiId);
    return card && testsupport::showsLabel(card, "Reported");
  }));
  // There is no wait here on purpose: once the chip says "Reported", the ticket has to be at the
  // server already.
  ASSERT_EQ(tickets().size(), 1u);
  // The number in brackets counts entries, not occurrences: this error was recorded twice and
  // still gives 1.
  EXPECT_EQ(tickets()[0]["summary"], "Device issue log (1)");
  EXPECT_NE(tickets()[0]["body"].get<std::string>().find("/api/weather/usage"), std::string::npos);

  // "Report all" asks, then sends the rest in one ticket.
  click(screen->reportAllButton());
  ASSERT_TRUE(pumpUntilDone([] { return testsupport::topDialog() != nullptr; }));
  EXPECT_TRUE(testsupport::showsLabel(testsupport::topModal(), "Report all issues?"));
  auto* confirm = testsupport::buttonLabelled(testsupport::topModal(), "Report all");
  ASSERT_NE(confirm, nullptr);
  click(*confirm);
  // The button has to be gone and the sending finished before the tickets are counted; either one
  // alone could be seen while the other is still under way.
  ASSERT_TRUE(pumpUntilDone([&] { return !screen->reportAllButton().get_visible() && !screen->isReportingAll(); }));
  EXPECT_FALSE(screen->unreportedLabel().get_visible());
  // The two entries left over, the zone error and the media cache message, went together: one
  // ticket from before and one new one make 2, where a ticket for each entry would make 3.
  EXPECT_EQ(tickets().size(), 2u);
  for (const auto& e : log.entries()) EXPECT_TRUE(e.reportedAt.has_value()) << e.message;
  platform::state::notifierOf(container_, appThemeModeProvider).setMode(AppThemeMode::dark);
  picture("issue_log_reported_dark_en");
  platform::state::notifierOf(container_, appThemeModeProvider).setMode(AppThemeMode::light);

  // Clearing asks too; then the empty text and no delete action.
  click(screen->clearButton());
  ASSERT_TRUE(pumpUntilDone([] { return testsupport::topDialog() != nullptr; }));
  auto* clear = testsupport::buttonLabelled(testsupport::topModal(), "Clear log");
  ASSERT_NE(clear, nullptr);
  click(*clear);
  ASSERT_TRUE(pumpUntilDone([&] {
    return testsupport::showsLabel(screen, "No issues logged yet. Errors and API failures will appear here automatically.");
  }));
  EXPECT_FALSE(screen->clearButton().get_visible());
  // Clearing removes the stored key itself, so an empty list left in the preferences would fail
  // here.
  EXPECT_FALSE(prefs_.prefs().contains(kDeviceIssueLogKey));
}

TEST_F(DiagnosticsScreensGuiTest, TheOfflineStatesPageShowsTheTimelineAndTheLiveStatus) {
  showHome();
  auto* debug = openDiagnostics();
  ASSERT_NE(debug, nullptr);
  // The field telemetry stays off until its switch is moved.
  EXPECT_FALSE(debug->telemetrySwitch()->value());
  click(debug->telemetrySwitch()->toggle());
  // The click returns before the value is necessarily stored, so the preference is waited for and
  // not read once.
  ASSERT_TRUE(pumpUntilDone([&] { return prefs_.prefs().getBool(kUtFieldTelemetryKey) == std::optional<bool>(true); }));
  auto& offline = platform::state::notifierOf(container_, offlineDebugLogProvider);
  // The events below are sent only when the log says it is active; the expected four rows rely on
  // each of them being taken.
  ASSERT_TRUE(pumpUntilDone([&] { return offline.active(); }));
  click(*debug->offlineRow());
  auto* screen = waitFor<OfflineDebugScreen>();
  ASSERT_NE(screen, nullptr);
  EXPECT_EQ(screen->statusLabel().get_text(), "Currently online");
  EXPECT_FALSE(screen->clearButton().get_visible());
  picture("offline_states_empty_light_en");

  // The session going offline and back, and a socket event, arrive at the top.
  auto& session = platform::state::notifierOf(container_, sessionProvider);
  // A copy, since the session it is read from is replaced by the next line and the same user is
  // needed again to go back online.
  const auto me = *container_.read(sessionProvider).me;
  // The states are set on the notifier directly, so the connection to the server is not cut. Going
  // from online to degraded is what the log writes down as "Went offline", and the return to
  // online as "Back online".
  session.setSession(SessionState::degraded(me));
  offline.recordSocketEvent("socket disconnected");
  session.setSession(SessionState::online(me));
  offline.recordComposerSendEvent("send took 3200 ms (ack)", true);
  ASSERT_TRUE(pumpUntilDone([&] { return screen->rowTitles().size() == 4u; }));
  // Newest first, so the titles are the reverse of the four calls above: the send recorded last
  // leads and the loss of connection, which came first, ends the list.
  EXPECT_EQ(screen->rowTitles(),
            (std::vector<std::string>{"send took 3200 ms (ack)", "Back online", "socket disconnected", "Went offline"}));
  EXPECT_TRUE(prefs_.prefs().getStringList(kOfflineDebugLogKey).has_value());
  picture("offline_states_light_en");
  platform::state::notifierOf(container_, appThemeModeProvider).setMode(AppThemeMode::dark);
  picture("offline_states_dark_en");
  platform::state::notifierOf(container_, appThemeModeProvider).setMode(AppThemeMode::light);

  click(screen->clearButton());
  ASSERT_TRUE(pumpUntilDone([] { return testsupport::topDialog() != nullptr; }));
  auto* clear = testsupport::buttonLabelled(testsupport::topModal(), "Clear log");
  ASSERT_NE(clear, nullptr);
  click(*clear);
  ASSERT_TRUE(pumpUntilDone([&] { return screen->rowTitles().empty(); }));
  EXPECT_TRUE(testsupport::showsLabel(screen, "No connection changes logged yet."));
}

TEST_F(DiagnosticsScreensGuiTest, TheDiagnosticPagesInHungarian) {
  // Set before showHome, so the pages are built in Hungarian from the start and need no switch of
  // language while open.
  platform::state::notifierOf(container_, appLanguageProvider).hydrate(AppLanguage::hu);
  DeviceIssueLog::instance().record("api_error", "GET /api/weather/usage \u2192 500 (Internal server error)");
  showHome();
  auto* debug = openDiagnostics();
  ASSERT_NE(debug, nullptr);
  EXPECT_TRUE(testsupport::showsLabel(debug, "Diagnosztika"));
  picture("debug_menu_light_hu");
  click(*debug->issueLogRow());
  auto* issues = waitFor<IssueLogScreen>();
  ASSERT_NE(issues, nullptr);
  // The 1 is the single error recorded at the top of this test. Anything else logged as an issue
  // on the way here would raise the number and let the wait run out.
  ASSERT_TRUE(pumpUntilDone([&] { return testsupport::showsLabel(issues, "1 még nem jelentett"); }));
  EXPECT_TRUE(testsupport::showsLabel(issues, "Hibanapló"));
  picture("issue_log_light_hu");
  platform::state::notifierOf(container_, appThemeModeProvider).setMode(AppThemeMode::dark);
  picture("issue_log_dark_hu");
  platform::state::notifierOf(container_, appThemeModeProvider).setMode(AppThemeMode::light);
  popAppRoute(appNavigator());
  // The pointer is fetched again after the pop, and the wait makes sure the menu is back in front
  // and mapped before its row is clicked.
  debug = waitFor<DebugScreen>();
  ASSERT_NE(debug, nullptr);
  click(*debug->offlineRow());
  auto* offline = waitFor<OfflineDebugScreen>();
  ASSERT_NE(offline, nullptr);
  EXPECT_EQ(offline->statusLabel().get_text(), "Jelenleg online");
  picture("offline_states_light_hu");
}

TEST_F(DiagnosticsScreensGuiTest, TheHudComesWithItsSwitchDragsCompactsAndTheLiveScreenCopiesJson) {
  auto& monitor = LivePerfMonitor::instance();
  showHome();
  auto* host = findWidget<LivePerfHudHost>(app_, [](LivePerfHudHost&) { return true; });
  ASSERT_NE(host, nullptr) << "the root view wraps everything in the HUD host";
  EXPECT_FALSE(host->hudShown());
  EXPECT_FALSE(monitor.active());
  // The one child is the wrapped app content. The chip is the second, so a count of 2 here would
  // mean that it was built while the HUD was still off.
  EXPECT_EQ(host->get_children().size(), 1u) << "the chip is built when the HUD first shows";
  auto* debug = openDiagnostics();
  ASSERT_NE(debug, nullptr);
  EXPECT_FALSE(debug->hudLine().get_visible());

  // On: the chip shows in the top right corner and the monitor samples.
  click(debug->hudSwitch()->toggle());
  ASSERT_TRUE(pumpUntilDone(
      [&] { return host->hudShown() && host->chip().get_mapped() && host->chip().get_allocated_width() > 1; }));
  EXPECT_TRUE(monitor.active());
  EXPECT_TRUE(host->pump() != nullptr) << "the upload is on by default";
  ASSERT_TRUE(pumpUntilDone([&] { return debug->hudLine().get_visible(); }));
  EXPECT_NE(debug->hudLine().get_text().find(" fps ui"), std::string::npos);
  ASSERT_TRUE(host->chipPosition().has_value());
  const int hostWidth = host->get_allocated_width();
  // The position is the chip's left edge, so left edge plus width must reach the host's right
  // edge, give or take 2 px.
  EXPECT_NEAR(host->chipPosition()->first + host->chip().get_allocated_width(), hostWidth, 2);
  EXPECT_NEAR(host->chipPosition()->second, 0, 1);
  picture("hud_over_debug_menu_light_en");

  // A drag past the bottom left stops at the edges and is stored.
  auto [window, x, y] = testsupport::middleOf(GTK_WIDGET(host->chip().gobj()));
  // Handling the press or the motion may lead the toolkit to drop this window; the extra reference
  // keeps it valid until the release has been sent.
  g_object_ref(window);
  testsupport::sendButton(window, GDK_BUTTON_PRESS, x, y);
  // The window is asked for at 420 by 860, so 2000 px left and 3000 px down lie far outside it in
  // both directions. The stored offset is a share of the way and not pixels: 0.0 is the left edge
  // and 1.0 the bottom one. Because the drag is held at the edges, the values can be compared
  // exactly.
  testsupport::sendButtonMotion(window, x - 2000, y + 3000);
  testsupport::sendButton(window, GDK_BUTTON_RELEASE, x - 2000, y + 3000);
  g_object_unref(window);
  ASSERT_TRUE(pumpUntilDone([&] { return container_.read(performanceHudOffsetProvider) == PerformanceHudOffset{0.0, 1.0}; }));
  EXPECT_EQ(prefs_.prefs().getDouble(kPerformanceHudNxKey), 0.0);
  EXPECT_EQ(prefs_.prefs().getDouble(kPerformanceHudNyKey), 1.0);
  EXPECT_NEAR(host->chipPosition()->first, 0, 1);
  // A tap makes it compact, and stays so.
  ASSERT_TRUE(pumpUntilIdle());
  // The chip must be laid out again after the drag before it can be clicked. The long message is
  // put together only on failure and tells a hidden chip from one without a size or outside the
  // host.
  ASSERT_TRUE(pumpUntilDone([&] { return host->chip().get_mapped() && host->chip().get_allocated_width() > 1; }))
      << "shown " << host->hudShown() << " visible " << host->chip().get_visible() << " w "
      << host->chip().get_allocated_width() << " h " << host->chip().get_allocated_height() << " pos "
      << host->chipPosition()->first << "," << host->chipPosition()->second << " host " << host->get_allocated_width()
      << "x" << host->get_allocated_height();
  click(host->chip());
  ASSERT_TRUE(pumpUntilDone([&] { return container_.read(performanceHudCompactProvider); }));
  EXPECT_EQ(prefs_.prefs().getBool(kPerformanceHudCompactKey), true);
  picture("hud_compact_bottom_left_light_en");

  // The live screen from its row; the copy is JSON.
  auto* row = findWidget<Gtk::Widget>(debug, [](Gtk::Widget& w) { return w.get_name() == "debug-row-SettingsPerformanceLiveScreen"; });
  ASSERT_NE(row, nullptr);
  click(*row);
  auto* live = waitFor<SettingsPerformanceLiveScreen>();
  ASSERT_NE(live, nullptr);
  // Two lines are waited for because the copied JSON is expected to hold at least two history
  // samples further down.
  ASSERT_TRUE(pumpUntilDone([&] { return live->sampleLineCount() >= 2; }));
  EXPECT_EQ(live->metricValues().at(5), "\u2014") << "no battery on this platform";
  click(live->copyButton());
  ASSERT_TRUE(pumpUntilDone([] { return Gtk::Clipboard::get()->wait_is_text_available(); }));
  // The wait_ calls of the clipboard run the main loop themselves, which the app needs here: it
  // owns the text and has to answer the request in the same process. parse throws on anything that
  // is not JSON, and that fails the test too.
  const auto copied = nlohmann::json::parse(Gtk::Clipboard::get()->wait_for_text());
  EXPECT_TRUE(copied.contains("version") && copied.contains("now") && copied.contains("history"));
  EXPECT_GE(copied["history"].size(), 2u);
  picture("live_performance_light_en");
  platform::state::notifierOf(container_, appThemeModeProvider).setMode(AppThemeMode::dark);
  picture("live_performance_dark_en");
  platform::state::notifierOf(container_, appThemeModeProvider).setMode(AppThemeMode::light);

  // Off: no chip, no sampling, no timer.
  popAppRoute(appNavigator());
  debug = waitFor<DebugScreen>();
  ASSERT_NE(debug, nullptr);
  click(debug->hudSwitch()->toggle());
  ASSERT_TRUE(pumpUntilDone([&] { return !host->hudShown(); }));
  EXPECT_FALSE(monitor.active());
  EXPECT_FALSE(monitor.tickArmed());
  // Switching off drops the samples as well as the timer, and the upload object is gone, not just
  // idle.
  EXPECT_TRUE(monitor.history().empty());
  EXPECT_EQ(host->pump(), nullptr);
}

TEST_F(DiagnosticsScreensGuiTest, TheLivePerformanceScreenInHungarian) {
  platform::state::notifierOf(container_, appLanguageProvider).hydrate(AppLanguage::hu);
  showHome();
  pushAppPage(appNavigator(), AppPage{"SettingsPerformanceLiveScreen", {}}).detach();
  auto* live = waitFor<SettingsPerformanceLiveScreen>();
  ASSERT_NE(live, nullptr);
  // Nothing in this test switches the monitor on, and TearDown switched it off after any earlier
  // one. The zero and the missing sample lines depend on both.
  EXPECT_EQ(live->fpsLabel().get_text(), "0") << "the HUD is off: the idle figures";
  EXPECT_EQ(live->sampleLineCount(), 0u);
  EXPECT_TRUE(testsupport::showsLabel(live, "Élő teljesítmény"));
  picture("live_performance_idle_light_hu");
}

TEST_F(DiagnosticsScreensGuiTest, AnAdminReadsAndDeletesTheFieldTelemetrySessions) {
  // A phone uploaded a session (no credentials on that road).
  const json batch = {{"sessionId", "phone-session-0001"},
                      {"appVersion", "v2.8.2-260930"},
                      {"platform", "ubuntouch"},
                      {"deviceLabel", "handset \u00b7 gu 18 \u00b7 hu"},
                      {"events", json::array({json{{"kind", "startup"}, {"at", "2026-01-31T08:15:30.000Z"}}})},
                      {"snapshot", {{"mediaQuery", {{"size", {{"w", 360}, {"h", 640}}}, {"dpr", 3}}},
                                    {"env", {{"FORM_FACTOR", "handset"}}}}}};
  server_->call("POST", "/api/ut-debug", batch);
  showHome();
  pushAppPage(appNavigator(), AppPage{"SettingsScreen", {}}).detach();
  auto* home = waitFor<SettingsScreen>();
  ASSERT_NE(home, nullptr);
  ASSERT_TRUE(pumpUntilDone([&] {
    auto* row = home->adminRow();
    return row && row->get_mapped() && row->get_allocated_width() > 1;
  }));
  clickWidget(GTK_WIDGET(home->adminRow()->gobj()));
  auto* menu = waitFor<SettingsAdminScreen>();
  ASSERT_NE(menu, nullptr);
  // The menu builds its rows again as the session settles: the row is looked up until shown.
  ASSERT_TRUE(pumpUntilDone([&] {
    auto* row = menu->row("UT remote debug");
    return row && row->get_mapped() && row->get_allocated_width() > 1;
  }));
  // Looked up once more instead of keeping a pointer out of the wait. The main loop does not run
  // between the two lookups, so it is the same row that was just found mapped.
  clickWidget(GTK_WIDGET(menu->row("UT remote debug")->gobj()));
  auto* screen = waitFor<AdminUtRemoteDebugScreen>();
  ASSERT_NE(screen, nullptr);
  ASSERT_TRUE(pumpUntilDone([&] { return screen->cardOf("phone-session-0001") != nullptr; }));
  EXPECT_EQ(screen->banner().get_text().rfind("Ingest ON", 0), 0u);
  auto* subtitle = findWidget<Gtk::Label>(screen->cardOf("phone-session-0001"), [](Gtk::Label& l) {
    return l.get_text().find(" events") != std::string::npos;
  });
  ASSERT_NE(subtitle, nullptr);
  // rfind with position 0 can match only at the very start, so a result of 0 means "begins with".
  // Whatever follows the last separator is left out of the comparison.
  EXPECT_EQ(subtitle->get_text().rfind("v2.8.2-260930 \u00b7 handset \u00b7 gu 18 \u00b7 hu \u00b7 size 360\u00d7640 \u00b7 "
                                       "dpr 3 \u00b7 FORM=handset \u00b7 1 events \u00b7 ",
                                       0),
            0u)
      << subtitle->get_text();
  picture("ut_remote_debug_light_en");

  // The card opens the raw JSON; the copy is that text.
  click(*screen->cardOf("phone-session-0001"));
  auto* detail = waitFor<UtDebugDetailScreen>();
  ASSERT_NE(detail, nullptr);
  // Parsed before it is compared, so the check holds for the content and not for spacing or the
  // order of keys.
  const auto parsed = json::parse(detail->text());
  EXPECT_EQ(parsed["session"]["sessionId"], "phone-session-0001");
  EXPECT_EQ(parsed["events"].size(), 1u);
  click(detail->copyButton());
  ASSERT_TRUE(pumpUntilDone([&] { return Gtk::Clipboard::get()->wait_for_text() == detail->text(); }));
  picture("ut_remote_debug_detail_light_en");
  popAppRoute(appNavigator());
  screen = waitFor<AdminUtRemoteDebugScreen>();
  ASSERT_NE(screen, nullptr);

  // A user without the admin role is refused by the server too.
  const auto two = server_->login("demo2@example.com");
  // The second user's token is passed for this one call in place of token_. The helper throws when
  // the server refuses, and that is the expected outcome.
  EXPECT_ANY_THROW(server_->call("GET", "/api/ut-debug", nullptr, two["accessToken"].get<std::string>()));

  // Deleting asks, then the list is empty.
  ASSERT_NE(screen->deleteOf("phone-session-0001"), nullptr);
  click(*screen->deleteOf("phone-session-0001"));
  ASSERT_TRUE(pumpUntilDone([] { return testsupport::topDialog() != nullptr; }));
  auto* confirm = testsupport::buttonLabelled(testsupport::topModal(), "Delete");
  ASSERT_NE(confirm, nullptr);
  click(*confirm);
  ASSERT_TRUE(pumpUntilDone([&] { return testsupport::showsLabel(screen, "No UT debug sessions yet."); }))
      << "toast " << testsupport::toastText() << " server " << server_->call("GET", "/api/dev/ut-debug")["sessions"].size()
      << " shown " << screen->shownSessions().size();
  EXPECT_TRUE(server_->call("GET", "/api/dev/ut-debug")["sessions"].empty());
  // A tap on the card opens the detail page, as seen above; the click on its delete button must
  // not count as such a tap.
  EXPECT_NE(dynamic_cast<AdminUtRemoteDebugScreen*>(app_->visiblePage()), nullptr) << "the delete opened nothing";
}

// The menu's refresh (the bar's button, as a pull would) loads the server's cards again with the
// new figures; the link-device scan switch is kept on this device.
TEST_F(DiagnosticsScreensGuiTest, TheMenuRefreshesItsCardsAndKeepsTheLinkScanSwitch) {
  // Set before the app shows the menu, so that the first load already brings 500 and the later 900
  // can only come from a refresh.
  server_->call("POST", "/api/dev/weather-usage", {{"totalCalls", 500}});
  showHome();
  auto* debug = openDiagnostics();
  ASSERT_NE(debug, nullptr);
  ASSERT_TRUE(pumpUntilDone([&] { return testsupport::showsLabel(debug, "500 / 1000 total across all users and Orlaine"); }));
  ASSERT_TRUE(pumpUntilDone([&] { return !debug->socketSlot().get_children().empty(); }));
  // Read once both cards are there, so the first load is already counted. One more at the end then
  // proves that the click started exactly one load.
  const int loads = debug->loadsStarted();
  server_->call("POST", "/api/dev/weather-usage", {{"totalCalls", 900}, {"bySource", {{"orlaine", 40}}}});
  ASSERT_NE(debug->refreshButton(), nullptr);
  // While the refresh loads, a skeleton holds the weather card's place.
  server_->call("POST", "/api/dev/delays", {{"sendMs", 600}});
  click(*debug->refreshButton());
  ASSERT_TRUE(pumpUntilDone([&] {
    const auto weather = debug->weatherSlot().get_children();
    return weather.size() == 1 && weather[0]->get_name() == "WeatherUsageSkeleton" && weather[0]->get_mapped();
  }));
  ASSERT_TRUE(pumpUntilDone([&] { return testsupport::showsLabel(debug, "900 / 1000 total across all users and Orlaine"); }))
      << "the refresh loaded the new figures";
  server_->call("POST", "/api/dev/delays", {{"sendMs", 0}});
  EXPECT_EQ(debug->loadsStarted(), loads + 1);
  // The card's look: 900 of 1000 is red, the assistant's own row violet.
  ASSERT_EQ(debug->weatherSlot().get_children().size(), 1u);
  // Taken only now, because the refresh put a skeleton and then a new card into the slot. The same
  // widget is drawn again after the theme switch, which restyles it in place.
  auto& card = *debug->weatherSlot().get_children()[0];
  ASSERT_TRUE(pumpUntilIdle());
  EXPECT_TRUE(testsupport::looksLikeReference(card, kDiagnosticsReferences, "diagnostics", "weather_usage_card_light_en"));
  platform::state::notifierOf(container_, appThemeModeProvider).setMode(AppThemeMode::dark);
  ASSERT_TRUE(pumpUntilIdle());
  EXPECT_TRUE(testsupport::looksLikeReference(card, kDiagnosticsReferences, "diagnostics", "weather_usage_card_dark_en"));
  EXPECT_TRUE(testsupport::looksLikeReference(*debug->linkScanSwitch(), kDiagnosticsReferences, "diagnostics",
                                              "link_scan_switch_dark_en"));
  platform::state::notifierOf(container_, appThemeModeProvider).setMode(AppThemeMode::light);
  ASSERT_TRUE(pumpUntilDone([&] { return !debug->socketSlot().get_children().empty(); })) << "the admin's card came back";
  server_->call("POST", "/api/dev/weather-usage", {{"reset", true}});

  ASSERT_NE(debug->linkScanSwitch(), nullptr);
  EXPECT_FALSE(container_.read(e2eLinkScanDebugProvider)) << "off until turned on";
  click(debug->linkScanSwitch()->toggle());
  ASSERT_TRUE(pumpUntilDone([&] { return container_.read(e2eLinkScanDebugProvider); }));
  // The provider changes first and the stored value may follow later, so each gets a wait of its
  // own; the second one shows that the choice was really written to the preferences.
  ASSERT_TRUE(pumpUntilDone([&] { return prefs_.prefs().getBool(kE2eLinkScanDebugKey) == std::optional<bool>(true); }));
}
