/*
 * Brings up the window, the account and the navigator that web-app page tests share, and gives
 * them helpers to act as the user and to look at both sides. SetUp prepares the server before
 * signing in, and only then builds the navigator. Pages are pushed without waiting on the push
 * itself; the helpers pump the main loop until the expected state appears, because nothing in the
 * window moves otherwise. The app's state is read from the container and the server's copy through
 * its development addresses, so a test can compare the two.
 */
#pragma once
// The web-app pages in a real window over the root navigator, signed in against the development
// server with this test's own preferences.
#include <gtkmm.h>

#include "application/core/shell/app_navigation.h"
#include "application/core/shell/app_navigator.h"
#include "application/core/web_apps/web_apps_notifier.h"
#include "application/features.h"
#include "application/l10n/app_localizations.h"
#include "application/widgets/kit/app_theme.h"
#include "application/widgets/shell/app_toast.h"
#include "application/widgets/shell/app_toast_view.h"
#include "support/gui_helpers.h"
#include "support/key_events.h"
#include "support/modal_queries.h"
#include "support/pointer_events.h"
#include "support/scoped_test_prefs.h"
#include "tests/application/screens/chat/chat_page_fixture.h"

namespace vantrel::webappstest {

using nlohmann::json;
using testsupport::pumpUntilDone;

class WebAppsGuiTest : public testsupport::chatpage::ChatPageTest {
 protected:
  WebAppsGuiTest(int width = 420, int height = 860) : ChatPageTest(width, height) {}
  void SetUp() override {
    ChatPageTest::SetUp();
    ensureFeaturesRegistered();
    AppTheme::light(false).apply();
    server_->call("POST", "/api/dev/web-apps/fail", json::object());
    // The empty catalog is in place before signIn, so the account does not start with entries left
    // by an earlier test.
    server_->call("POST", "/api/dev/web-apps", {{"email", "demo1@example.com"}, {"catalog", json::object()}});
    signIn("demo1@example.com");
    nav_ = std::make_unique<testsupport::chatpage::NavigatorStack>(*host_, "HomeScreen");
    window_->show_all();
  }
  void TearDown() override {
    // The navigator was built over the base's host, so it goes before the base tears down; left to
    // the destructor, it would outlive that step.
    nav_.reset();
    platform::blockOn(platform::state::notifierOf(*container_, appLanguageProvider).setLanguage(AppLanguage::system));
    AppTheme::light(false).apply();
    server_->call("POST", "/api/dev/web-apps/fail", json::object());
    ChatPageTest::TearDown();
  }
  Gtk::Widget* visible() { return nav_->stack().get_visible_child(); }
  // Returns null after a recorded failure if no P becomes visible. A P that is already showing
  // satisfies the wait at once, so go home before opening a second page of the same type.
  template <class P>
  P* open(const AppPage& page) {
    pushAppPage(appNavigator(), page, {.animate = false}).detach();
    EXPECT_TRUE(pumpUntilDone([&] { return dynamic_cast<P*>(visible()) != nullptr; })) << page.type;
    auto* p = dynamic_cast<P*>(visible());
    if (p) {
      EXPECT_TRUE(testsupport::pumpUntilPainted(*window_));
    }
    return p;
  }
  template <class P>
  P* waitFor() {
    EXPECT_TRUE(pumpUntilDone([&] { return dynamic_cast<P*>(visible()) != nullptr; }));
    return dynamic_cast<P*>(visible());
  }
  const WebAppsState& apps() { return container_->read(webAppsProvider); }
  // A sync that is still due counts as unsettled, just like one that is running. False means the
  // wait ran out.
  bool settled() {
    return pumpUntilDone([&] { return apps().loaded && !apps().syncing && !apps().pendingSync; });
  }
  json serverCatalog() { return server_->call("GET", "/api/dev/web-apps?email=demo1%40example.com")["catalog"]; }
  // Replaces the catalog on the server only; the app's own state is not touched here.
  void seed(const json& entries, int perRow = 4) {
    server_->call("POST", "/api/dev/web-apps",
                  {{"email", "demo1@example.com"}, {"catalog", {{"entries", entries}, {"iconsPerRow", perRow}}}});
  }
  // Clicks `w` with the pointer, through the window that takes its input.
  void click(Gtk::Widget& w) {
    ASSERT_TRUE(pumpUntilDone([&] { return w.get_mapped(); }));
    ASSERT_TRUE(testsupport::pumpUntilPainted(*window_));
    testsupport::clickWidget(w.gobj());
  }
  // Focuses the field with a click and types into it.
  void type(Gtk::Entry& field, const std::string& text) {
    click(field);
    field.grab_focus();
    testsupport::typeKeys(*window_, text);
  }
  std::string toastText() {
    auto* t = AppToast::current();
    return t ? t->text() : std::string();
  }
  void setLanguage(bool hungarian) {
    platform::blockOn(platform::state::notifierOf(*container_, appLanguageProvider)
                          .setLanguage(hungarian ? AppLanguage::hu : AppLanguage::en));
  }
  // The folder is declared before the preferences that are built from its path, and so is also
  // destroyed after them.
  testsupport::TempDir prefsDir_;
  testsupport::ScopedTestPrefs prefs_{prefsDir_.path()};
  std::unique_ptr<testsupport::chatpage::NavigatorStack> nav_;
};

}  // namespace vantrel::webappstest
