// The web-app viewer in a real window: a loopback page rendered by WebKit, a domain rule that
// keeps its requests away (also after a restart), the unreachable card, the floating controls
// driven by pointer events, and the blocked-items sheet.
#include <gtest/gtest.h>

#include <filesystem>

#include "application/core/web_apps/web_app_block_rules_store.h"
#include "application/web_apps/web_app_flying_controls.h"
#include "application/web_apps/web_app_viewer_screen.h"
#include "application/web_apps/web_app_web_surface.h"
#include "application/widgets/shell/app_bottom_sheet.h"
#include "support/devserver_fixture.h"
#include "tests/application/web_apps/web_apps_gui_fixture.h"

namespace vantrel::webappstest {
namespace {

using testsupport::chatpage::screenshot;

// Each test opens the viewer through the base fixture's navigator and judges it from outside: by
// the request log of the development server, by the widget's own state and by real pointer and key
// events. The 800 by 700 window leaves room for the floating controls, whose places are worked out
// from the viewer's height.
class WebAppViewerGuiTest : public WebAppsGuiTest {
 protected:
  WebAppViewerGuiTest() : WebAppsGuiTest(800, 700) {}
  static json viewerEntry(const std::string& id, const std::string& url) {
    return {{"id", id}, {"name", "Garden"}, {"url", url}, {"builtInIconId", "home"}, {"iconShade", "mint"}};
  }
  // The entry travels as JSON text in the page's argument. The result is null when no viewer came
  // up in time, so callers assert on it before use.
  WebAppViewerScreen* openViewer(const json& entry) {
    return open<WebAppViewerScreen>({"WebAppViewerScreen", entry.dump()});
  }
  // Counts log entries whose path matches exactly, over whatever the log holds since it was last
  // reset. A test that expects an exact number therefore posts reset-log before it opens the page.
  int requestsTo(const std::string& path) {
    const json log = server_->call("GET", "/api/dev/requests");
    int n = 0;
    for (const auto& r : log["requests"])
      if (r["path"] == path) ++n;
    return n;
  }
  // Waits for the title as well as for the end of loading, because a viewer that has not started
  // yet, or still shows the page before, can also be idle.
  bool loaded(WebAppViewerScreen& v, const std::string& title) {
    return pumpUntilDone([&] { return !v.loading() && v.surface().title() == title; }, 30000);
  }
  // Writes the whole map with this one app in it, so rules stored for other apps are replaced.
  // Tests call it before openViewer, so that the viewer finds the rules when it starts.
  void storeRules(const std::string& appId, const json& rules) {
    prefs_.prefs().setString(kWebAppBlockRulesKey, json{{appId, rules}}.dump());
  }
  // Held until the long press has done what it does, then let go: a hold of fixed length can end
  // before a loaded machine has even taken the press.
  void longPress(Gtk::Widget& w, const std::function<bool()>& done) {
    // Window and point are taken before the press. A hold on the close button takes the viewer
    // away, so the widget is not touched again and the release still has somewhere to go.
    auto [window, x, y] = testsupport::middleOf(w.gobj());
    testsupport::sendButton(window, GDK_BUTTON_PRESS, x, y);
    // An EXPECT rather than an ASSERT, so the button is released even when the wait runs out and
    // does not stay down for later events.
    EXPECT_TRUE(pumpUntilDone(done)) << "the long press did nothing";
    testsupport::sendButton(window, GDK_BUTTON_RELEASE, x, y);
  }
  std::string gardenUrl() { return server_->url() + "/demo/web-apps/garden"; }
  // A path without a host, as the log is matched by path alone; the host name matters only to the
  // domain rule.
  static constexpr const char* kTracker = "/demo/web-apps-assets/tracker.png";
};

TEST_F(WebAppViewerGuiTest, ALoopbackPageShowsAndADomainRuleKeepsItsRequestsAwayAlsoAfterARestart) {
  server_->call("POST", "/api/dev/reset-log");
  auto* viewer = openViewer(viewerEntry("app_garden", gardenUrl()));
  ASSERT_NE(viewer, nullptr);
  ASSERT_TRUE(loaded(*viewer, "Garden planner")) << viewer->surface().title();
  EXPECT_FALSE(viewer->showingCard());
  EXPECT_EQ(requestsTo("/demo/web-apps/garden"), 1);
  EXPECT_EQ(requestsTo(kTracker), 1) << "the page's picture from the other loopback name";
  // The account's own web data folder, this user's only.
  gchar* digest = g_compute_checksum_for_string(G_CHECKSUM_SHA256, meId_.c_str(), -1);
  // The folder name is the SHA-256 of the account id in hex. The path copies the characters, so
  // the digest can be freed straight after.
  const auto data = std::filesystem::path(g_get_user_data_dir()) / "vantrel" / "web-apps" / digest;
  g_free(digest);
  ASSERT_TRUE(std::filesystem::is_directory(data));
  // The mask drops bits outside the read, write and execute sets; what remains must be exactly
  // 0700, with nothing for group or others.
  EXPECT_EQ(std::filesystem::status(data).permissions() & std::filesystem::perms::all, std::filesystem::perms::owner_all);
  const auto dir = testsupport::outDir().parent_path() / "test-artifacts" / "web_apps";
  std::filesystem::create_directories(dir);
  // The snapshot answers through a callback while the loop is pumped. Two flags keep "answered"
  // apart from "saved", so a failed save ends the wait at once and is reported on its own.
  bool done = false, ok = false;
  viewer->surface().snapshotPng((dir / "viewer_loopback_page.png").string(), [&](bool saved) {
    done = true;
    ok = saved;
  });
  ASSERT_TRUE(pumpUntilDone([&] { return done; }));
  EXPECT_TRUE(ok);
  screenshot(*window_, "web_apps", "viewer_loopback_window");
  // The old viewer has to be gone before the next open: open() waits only for a visible page of
  // the right type and would otherwise hand back this one.
  popToHome(appNavigator());
  ASSERT_TRUE(testsupport::pumpUntilIdle());

  // The rule is stored on the device; a new process reads it from the file and blocks the domain.
  storeRules("app_garden", json::array({{{"id", "r1"}, {"type", "domain"}, {"value", "localhost"}, {"label", "localhost"}}}));
  // A second Preferences object over the same file stands in for the new process: it knows only
  // what storeRules got onto the disk.
  platform::prefs::Preferences restarted(prefsDir_.path() / "prefs.json", platform::prefs::Preferences::Options{false});
  auto* before = platform::prefs::Preferences::setInstanceForTesting(&restarted);
  server_->call("POST", "/api/dev/reset-log");
  viewer = openViewer(viewerEntry("app_garden", gardenUrl()));
  ASSERT_NE(viewer, nullptr);
  EXPECT_EQ(viewer->blockRules().size(), 1u);
  ASSERT_TRUE(loaded(*viewer, "Garden planner"));
  // The page itself still arrives once, so the rule for localhost hits the picture's host name and
  // not the name the page is served under.
  EXPECT_EQ(requestsTo("/demo/web-apps/garden"), 1);
  EXPECT_EQ(requestsTo(kTracker), 0) << "a blocked domain gets no request";
  // With ad blocking off the rules rest: the picture is asked for again.
  viewer->toggleAdBlocking();
  // The log has not been reset since the count of 0 above, so reaching 1 can only come from a
  // request made after the toggle.
  ASSERT_TRUE(pumpUntilDone([&] { return requestsTo(kTracker) == 1; }, 30000));
  popToHome(appNavigator());
  ASSERT_TRUE(testsupport::pumpUntilIdle());
  // The earlier instance goes back while the local one still exists; the fixture's teardown runs
  // after this scope has ended.
  platform::prefs::Preferences::setInstanceForTesting(before);
}

TEST_F(WebAppViewerGuiTest, APageOpensNoWindowWhilePopupsAreBlockedAndInTheViewOtherwise) {
  server_->call("POST", "/api/dev/reset-log");
  auto* viewer = openViewer(viewerEntry("app_popup", server_->url() + "/demo/web-apps/popup"));
  ASSERT_NE(viewer, nullptr);
  ASSERT_TRUE(loaded(*viewer, "Offers"));
  // With blocking still on, the second page must not have been asked for; this makes the single
  // request counted at the end the result of the button.
  EXPECT_EQ(requestsTo("/demo/web-apps/tram"), 0);
  EXPECT_TRUE(viewer->popupBlocking());
  click(viewer->controls().popupButton());
  EXPECT_FALSE(viewer->popupBlocking());
  // The same viewer's surface takes the new title, which shows that the popup opened in the view
  // and not in a window of its own.
  ASSERT_TRUE(loaded(*viewer, "Tram times")) << viewer->surface().title();
  EXPECT_EQ(requestsTo("/demo/web-apps/tram"), 1);
}

TEST_F(WebAppViewerGuiTest, AnAppThatCannotBeReachedShowsTheCardAndTriesAgain) {
  testsupport::RefusingLoopbackPort refusing;
  auto* viewer = openViewer(viewerEntry("app_gone", refusing.url() + "/"));
  ASSERT_NE(viewer, nullptr);
  ASSERT_TRUE(pumpUntilDone([&] { return viewer->showingCard(); }, 30000));
  EXPECT_FALSE(viewer->loading());
  EXPECT_TRUE(testsupport::showsLabel(viewer, "Can\u2019t reach this Web App"));
  click(viewer->tryAgainButton());
  ASSERT_TRUE(pumpUntilDone([&] { return viewer->showingCard() && !viewer->loading(); }, 30000));
  EXPECT_EQ(viewer->currentAddress(), refusing.url() + "/");
  // Four rounds, light and dark in English and Hungarian, each with a freshly opened viewer. The
  // last round leaves dark and Hungarian on, so the checks after the loop read no text; TearDown
  // restores both.
  for (const bool dark : {false, true})
    for (const bool hungarian : {false, true}) {
      setLanguage(hungarian);
      if (dark)
        AppTheme::dark().apply();
      else
        AppTheme::light(false).apply();
      popToHome(appNavigator());
      ASSERT_TRUE(testsupport::pumpUntilIdle());
      viewer = openViewer(viewerEntry("app_gone", refusing.url() + "/"));
      ASSERT_NE(viewer, nullptr);
      ASSERT_TRUE(pumpUntilDone([&] { return viewer->showingCard() && !viewer->loading(); }, 30000));
      EXPECT_TRUE(testsupport::showsLabel(viewer, hungarian ? "A webapp nem érhető el" : "Can\u2019t reach this Web App"));
      screenshot(*window_, "web_apps",
                 std::string("viewer_card_") + (dark ? "dark_" : "light_") + (hungarian ? "hu" : "en"));
    }
  // Plain http elsewhere than the loopback host is never asked for.
  popToHome(appNavigator());
  ASSERT_TRUE(testsupport::pumpUntilIdle());
  viewer = openViewer(viewerEntry("app_plain", "http://plain.example/"));
  ASSERT_NE(viewer, nullptr);
  ASSERT_TRUE(pumpUntilDone([&] { return viewer->showingCard(); }));
  // The card alone could also follow a failed load. The empty address shows that the surface was
  // never sent anywhere.
  EXPECT_TRUE(viewer->surface().currentUrl().empty());
}

TEST_F(WebAppViewerGuiTest, TheControlsDockToALeafComeBackAndAHoldOnCloseLeaves) {
  auto* viewer = openViewer(viewerEntry("app_garden", gardenUrl()));
  ASSERT_NE(viewer, nullptr);
  auto& c = viewer->controls();
  const double h = viewer->get_allocated_height();
  // The panel is 256 by 52, 12 from the left and 18 above the bottom. In a viewer 700 high its top
  // is 700 - 52 - 18 = 630.
  EXPECT_EQ(c.boxOrigin(), std::make_pair(12.0, h - 52 - 18));
  EXPECT_EQ(c.boxSize(), std::make_pair(256.0, 52.0));
  EXPECT_FALSE(c.backButton().get_sensitive());
  EXPECT_TRUE(viewer->popupBlocking());
  EXPECT_TRUE(viewer->adBlocking());
  EXPECT_EQ(c.closeButton().get_tooltip_text(), "Hide controls \u00b7 Hold to exit");
  click(c.closeButton());
  // Size and place are read only once the morph is over, since values in between would match
  // neither shape.
  ASSERT_TRUE(pumpUntilDone([&] { return c.docked() && !c.morphing(); }));
  EXPECT_EQ(c.boxSize(), std::make_pair(36.0, 84.0));
  EXPECT_EQ(c.boxOrigin().first, 0.0);
  // The leaf keeps the panel's vertical centre, clamped so that it fits.
  EXPECT_NEAR(c.boxOrigin().second + 42, std::min(h - 52 - 18 + 26, h - 42), 1.0);
  c.slideLeafBy(-10000);
  EXPECT_EQ(c.boxOrigin().second, 0.0) << "stops at the top inset";
  c.slideLeafBy(10000);
  EXPECT_EQ(c.boxOrigin().second, h - 84) << "and 84 above the bottom";
  ASSERT_TRUE(testsupport::pumpUntilPainted(*window_));
  screenshot(*window_, "web_apps", "viewer_controls_docked");
  click(c.leafButton());
  ASSERT_TRUE(pumpUntilDone([&] { return !c.docked() && !c.morphing() && c.boxOrigin().first == 12.0; }));
  EXPECT_EQ(c.boxSize(), std::make_pair(256.0, 52.0));
  // The leaf was left at the bottom, with its top at 616 of 700 and its centre at 658. The panel
  // takes that centre, so its top is 632, lower than the 630 it started from.
  EXPECT_NEAR(c.boxOrigin().second + 26, h - 42, 1.0) << "centred where the leaf was, clamped into the screen";
  // A long-press drag stops at the screen's bounds and stays where it was let go.
  c.dragStart();
  c.dragBy(-5000, -5000);
  c.dragEnd();
  // A drag may use the full width down to 0; the margin of 12 belongs to the resting place only.
  EXPECT_EQ(c.boxOrigin(), std::make_pair(0.0, 0.0));
  auto closed = [&] { return dynamic_cast<WebAppViewerScreen*>(visible()) == nullptr; };
  // The controls belong to the viewer, so c must not be used after this hold has closed it.
  longPress(c.closeButton(), closed);
  ASSERT_TRUE(pumpUntilDone(closed));
  // Escape (the desktop's back) closes the page too.
  ASSERT_NE(openViewer(viewerEntry("app_garden", gardenUrl())), nullptr);
  testsupport::pressKey(*window_, GDK_KEY_Escape);
  ASSERT_TRUE(pumpUntilDone([&] { return dynamic_cast<WebAppViewerScreen*>(visible()) == nullptr; }));
}

TEST_F(WebAppViewerGuiTest, TheBlockedItemsSheetUnblocksOneRuleOrAll) {
  storeRules("app_rules", json::array({{{"id", "r1"}, {"type", "domain"}, {"value", "ads.example"}, {"label", "ads.example"}},
                                       {{"id", "r2"}, {"type", "selector"}, {"value", ".banner"}, {"label", "Top banner"}},
                                       {{"id", "r3"}, {"type", "selector"}, {"value", "#promo"}, {"label", "Promo"}}}));
  auto* viewer = openViewer(viewerEntry("app_rules", gardenUrl()));
  ASSERT_NE(viewer, nullptr);
  ASSERT_EQ(viewer->blockRules().size(), 3u);
  Gtk::Widget* sheet = nullptr;
  // Besides answering, this stores the sheet it found in the outer variable, which the rest of the
  // test uses. It looks again at each call and counts the sheet only once it is mapped.
  auto sheetShown = [&] {
    sheet = testsupport::findWidget<AppBottomSheetSurface>(testsupport::topModal(), [](auto& s) {
      return s.get_name() == "WebAppBlockedItemsSheet";
    });
    return sheet && sheet->get_mapped();
  };
  longPress(viewer->controls().adButton(), sheetShown);
  ASSERT_TRUE(pumpUntilDone(sheetShown));
  EXPECT_TRUE(testsupport::showsLabel(sheet, "Top banner"));
  EXPECT_TRUE(testsupport::showsLabel(sheet, "Blocked domain"));
  screenshot(*window_, "web_apps", "viewer_blocked_items");
  // Any of the Unblock buttons will do, as the checks below look at how many rules are left and
  // not at which.
  auto* unblock = testsupport::findWidget<Gtk::Button>(sheet, [](Gtk::Button& b) { return b.get_tooltip_text() == "Unblock"; });
  ASSERT_NE(unblock, nullptr);
  click(*unblock);
  ASSERT_TRUE(pumpUntilDone([&] { return viewer->blockRules().size() == 2; }));
  // Read through the store and not the viewer, to show that the removal was saved as well as
  // shown.
  EXPECT_EQ(WebAppBlockRulesStore::load("app_rules").size(), 2u);
  Gtk::Button* clearAll = testsupport::buttonLabelled(sheet, "Clear all");
  ASSERT_NE(clearAll, nullptr);
  click(*clearAll);
  ASSERT_TRUE(pumpUntilDone([&] { return testsupport::showsLabel(sheet, "No custom blocked items for this Web App"); }));
  EXPECT_TRUE(viewer->blockRules().empty());
  // Clearing removes the app's key instead of leaving an empty list behind, while the preference
  // itself must still exist for value() to succeed.
  EXPECT_FALSE(json::parse(prefs_.prefs().getString(kWebAppBlockRulesKey).value()).contains("app_rules"));
  closeAppBottomSheet();
  ASSERT_TRUE(testsupport::pumpUntilIdle());
}

}  // namespace
}  // namespace vantrel::webappstest
