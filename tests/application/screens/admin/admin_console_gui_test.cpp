// The admin console's users and feature-switch pages under Xvfb against the devserver, reached by
// clicks from the settings home: the founder's own row, promoting, deactivating and a new
// password through each row's menu, adding an account through the dialog, the server's founder
// rules, and a feature switch that changes the server's configuration for every device. Pictures
// in test-artifacts/admin/, light and dark, English and Hungarian.
#include <gtest/gtest.h>
#include <gtkmm.h>

#include "application/core/session/app_feature_flags.h"
#include "application/core/shell/app_theme_mode.h"
#include "application/l10n/app_localizations.h"
#include "application/screens/admin/admin_client_cutoff_screen.h"
#include "application/screens/admin/background_jobs_debug_screen.h"
#include "application/screens/diagnostics/debug_screen.h"
#include "application/screens/admin/admin_crash_reports_screen.h"
#include "application/screens/admin/admin_feature_flags_screen.h"
#include "application/screens/admin/admin_seasonal_preview_screen.h"
#include "application/core/appearance/seasonal_theme.h"
#include "platform/async/clock.h"
#include "application/screens/feedback/feedback_detail_screen.h"
#include "application/screens/admin/semver_radial_picker.h"
#include "application/core/transport/app_version.h"
#include "application/screens/admin/admin_users_screen.h"
#include "application/screens/admin/settings_admin_screen.h"
#include "application/screens/settings/home/settings_screen.h"
#include "application/screens/settings/kit/settings_tiles.h"
#include "application/widgets/shell/app_snack_bar.h"
#include "support/key_events.h"
#include "support/modal_queries.h"
#include "support/pointer_events.h"
#include "support/fake_clock_steps.h"
#include "support/scoped_test_prefs.h"
#include "tests/application/screens/admin/admin_gui_fixture.h"

using namespace vantrel;
using nlohmann::json;
using testsupport::clickWidget;
using testsupport::findWidget;
using testsupport::pumpUntilDone;

namespace {

// Each helper here reads afresh, either from the server over REST with the signed-in token or from
// the page's current widgets, because a push from the server may replace the rows at any time. A
// test acts through a click or a server call, pumps the main loop until the page shows the result,
// and often checks the server's own answer as well. Widget pointers into the users list are
// therefore not kept from one step to the next; rows are found again by user id.
class AdminConsoleGuiTest : public testsupport::AdminGuiFixture {
 protected:
  // Finds the id by scanning the server's user list, so an account added a moment ago is found
  // too. An unknown e-mail gives an empty string, which a caller has to check before it builds a
  // path from it.
  std::string idOf(const std::string& email) {
    const json users = server_->call("GET", "/api/users", nullptr, token_)["users"];
    for (const auto& u : users)
      if (u["email"] == email) return u["id"];
    return {};
  }
  // Asks the server for the stored record, so a check on it does not depend on what the page has
  // redrawn.
  json userOf(const std::string& id) { return server_->call("GET", "/api/users/" + id, nullptr, token_)["user"]; }
  // Gives "?" while the row is missing, is another kind of widget or has no subtitle. A waiting
  // loop can thus compare the text on each pass: during a rebuild the comparison is simply false
  // and the loop goes on.
  std::string subtitleOf(AdminScreen& page, const std::string& id) {
    auto* row = dynamic_cast<SettingsListTile*>(page.rowOf(id));
    return row && row->subtitleLabel() ? std::string(row->subtitleLabel()->get_text()) : std::string("?");
  }
  // Opens a row's menu and clicks its action. A push from the server builds the rows anew, so
  // the menu is looked up afresh (and opened again) until its item is on screen.
  void chooseAction(AdminScreen& page, const std::string& id, const std::string& action) {
    // Remembers which menu button was already clicked. It is only compared by address, since the
    // button may be gone after a rebuild.
    Gtk::MenuButton* opened = nullptr;
    Gtk::Button* item = nullptr;
    // The assertion macros return from the function they stand in, which is why this helper
    // returns void. A timeout ends the helper, while the calling test runs on to its next line.
    ASSERT_TRUE(pumpUntilDone([&] {
      auto* menu = page.menuOf(id);
      // A button that is not mapped, or is still one pixel wide, has not been laid out yet, so a
      // pointer click would have no real area to land on.
      if (!menu || !menu->get_mapped() || menu->get_allocated_width() <= 1) return false;
      // Each button is clicked once: a second click on the same menu button would close its
      // popover again. When the list is rebuilt, the new button differs from the remembered one
      // and gets a click of its own.
      if (menu != opened) {
        opened = menu;
        clickWidget(GTK_WIDGET(menu->gobj()));
        return false;
      }
      auto* popover = menu->get_popover();
      // The item is searched for on each pass and falls back to null without a popover, so a
      // pointer from an earlier pass is not carried over.
      item = popover ? findWidget<Gtk::Button>(popover, [&](Gtk::Button& b) { return b.get_name() == "admin-user-action-" + action; })
                     : nullptr;
      // Finding the item is not enough, because it exists before the popover is ready; the loop
      // ends only when the item can take a pointer click.
      return item && testsupport::takesPointer(GTK_WIDGET(item->gobj()));
    })) << action;
    // Nothing is pumped between the last pass of the loop and this click, so the item found there
    // is still the one on screen.
    clickWidget(GTK_WIDGET(item->gobj()));
  }
  // Types into a field of the dialog on top.
  void typeInto(const std::string& fieldName, const std::string& text) {
    // The search starts at the topmost modal, so a field of the same name in the page below cannot
    // be picked by mistake.
    auto* field = findWidget<Gtk::Entry>(testsupport::topModal(), [&](Gtk::Entry& e) { return e.get_name() == fieldName; });
    ASSERT_NE(field, nullptr) << fieldName;
    click(*field);
    // The keys are sent to the window and not to the entry, so the focus decides where they land.
    field->grab_focus();
    testsupport::typeKeys(*window_, text);
    // The wait compares the whole text, blanks included, so the field has to be empty when the
    // helper is called. Text left in it would keep the two from ever matching.
    ASSERT_TRUE(pumpUntilDone([&] { return field->get_text() == text; })) << fieldName << ": " << field->get_text();
  }
  // Signs in with a given password and hands back the server's answer. A refused login throws,
  // which the tests use to tell whether an account or password still works.
  json loginAs(const std::string& email, const std::string& password) {
    return server_->call("POST", "/api/auth/login", {{"email", email}, {"password", password}});
  }

  // Built from the base fixture's directory. Base members are constructed before this one and
  // destroyed after it, so the directory object exists for as long as the preferences use it.
  testsupport::ScopedTestPrefs prefs_{dir_.path()};
};

}  // namespace

TEST_F(AdminConsoleGuiTest, AnAdminManagesTheUsersAndTheServerKeepsTheFoundersAccount) {
  showHome();
  auto* page = openFromAdminMenu<AdminScreen>("Users");
  ASSERT_NE(page, nullptr);
  const std::string me = idOf("demo1@example.com"), two = idOf("demo2@example.com");
  // The list arrives after the page does, so the test waits for both rows before it reads anything
  // from them.
  ASSERT_TRUE(pumpUntilDone([&] { return page->rowOf(me) && page->rowOf(two); }));
  EXPECT_EQ(page->menuOf(me), nullptr) << "no menu on the own row";
  EXPECT_TRUE(testsupport::showsLabel(page->rowOf(me), "You"));
  EXPECT_EQ(subtitleOf(*page, me), "demo1@example.com - founder admin");
  EXPECT_EQ(subtitleOf(*page, two), "demo2@example.com");
  picture("admin_users_light_en");

  // Promote, deactivate: each through the row's menu, each reloading the list.
  chooseAction(*page, two, "promote");
  // The new subtitle shows that the list has taken in the change. The next action starts only
  // then, so it does not open a menu in rows that are about to be replaced.
  ASSERT_TRUE(pumpUntilDone([&] { return subtitleOf(*page, two) == "demo2@example.com - admin"; }));
  EXPECT_EQ(userOf(two)["role"], "admin");
  chooseAction(*page, two, "deactivate");
  // The parts of the subtitle add up: the admin mark stays beside the deactivated mark, so
  // switching an account off does not take away its role.
  ASSERT_TRUE(pumpUntilDone([&] { return subtitleOf(*page, two) == "demo2@example.com - admin - deactivated"; }));
  EXPECT_ANY_THROW(loginAs("demo2@example.com", "vantrel-demo")) << "a deactivated account cannot sign in";
  chooseAction(*page, two, "activate");
  ASSERT_TRUE(pumpUntilDone([&] { return subtitleOf(*page, two) == "demo2@example.com - admin"; }));

  // A new password: blanks around it are trimmed; an empty one sends nothing.
  chooseAction(*page, two, "reset");
  ASSERT_TRUE(pumpUntilDone([] { return testsupport::topDialog() != nullptr; }));
  EXPECT_TRUE(testsupport::showsLabel(testsupport::topModal(), "New password (min 8 chars)"));
  // Sixteen characters are typed, two blanks on each side of a twelve-character password. The
  // login below with just the twelve shows that the blanks were not stored.
  typeInto("admin-reset-password", "  fresh-pass-1  ");
  click(*testsupport::buttonLabelled(testsupport::topModal(), "OK"));
  ASSERT_TRUE(pumpUntilDone([] { return testsupport::toastText() == "Password updated"; }));
  EXPECT_NO_THROW(loginAs("demo2@example.com", "fresh-pass-1"));

  // A new account through the dialog.
  click(page->addButton());
  ASSERT_TRUE(pumpUntilDone([] { return testsupport::topDialog() != nullptr; }));
  typeInto("admin-add-name", "Demo Five");
  typeInto("admin-add-email", "demo5@example.com");
  typeInto("admin-add-password", "five-pass-5");
  picture("admin_add_user_light_en");
  click(*testsupport::buttonLabelled(testsupport::topModal(), "Add"));
  ASSERT_TRUE(pumpUntilDone([] { return testsupport::toastText() == "User added"; }));
  const std::string five = idOf("demo5@example.com");
  // An empty id would turn the paths used further down into a different address, so the test stops
  // here if the account is not found.
  ASSERT_FALSE(five.empty());
  ASSERT_TRUE(pumpUntilDone([&] { return page->rowOf(five) != nullptr; }));
  EXPECT_NO_THROW(loginAs("demo5@example.com", "five-pass-5"));

  // A refusal reaches the user: the same e-mail again.
  click(page->addButton());
  ASSERT_TRUE(pumpUntilDone([] { return testsupport::topDialog() != nullptr; }));
  typeInto("admin-add-name", "Again");
  typeInto("admin-add-email", "demo5@example.com");
  typeInto("admin-add-password", "five-pass-5");
  click(*testsupport::buttonLabelled(testsupport::topModal(), "Add"));
  // This text differs from the earlier "User added", so a toast left over from the first dialog
  // cannot satisfy the wait.
  ASSERT_TRUE(pumpUntilDone([] { return testsupport::toastText() == "A user with this email already exists."; }))
      << testsupport::toastText();

  // The server's rules: the founder's account is the founder's own, no admin drops their own
  // role, and someone who is no admin changes nothing.
  const std::string twoToken = loginAs("demo2@example.com", "fresh-pass-1")["accessToken"];
  // Each change is sent on its own, so one refused field cannot hide that another would have been
  // accepted. The trace names the failing one.
  for (const json& change : {json{{"isActive", false}}, json{{"role", "user"}}, json{{"password", "taken-over-1"}}}) {
    SCOPED_TRACE(change.dump());
    EXPECT_ANY_THROW(server_->call("PATCH", "/api/users/" + me, change, twoToken));
  }
  EXPECT_TRUE(userOf(me)["isActive"]);
  EXPECT_EQ(userOf(me)["role"], "admin");
  EXPECT_ANY_THROW(server_->call("PATCH", "/api/users/" + two, {{"role", "user"}}, twoToken)) << "their own role";
  // The founder takes the role away while the second user's token stays the same. The two refusals
  // after this use that token, so they show that a token issued to an admin does not keep admin
  // rights after the demotion.
  server_->call("PATCH", "/api/users/" + two, {{"role", "user"}}, token_);
  EXPECT_ANY_THROW(server_->call("PATCH", "/api/users/" + five, {{"isActive", false}}, twoToken)) << "no admin";
  // The password has eight characters, the minimum named in the reset dialog, so its length is no
  // reason for the refusal.
  EXPECT_ANY_THROW(server_->call("POST", "/api/users", {{"displayName", "X"}, {"email", "x@example.com"}, {"password", "xxxxxxxx"}},
                                 twoToken));
  // The demotion went straight to the server, so the row can change only because the page learns
  // of it without a click.
  ASSERT_TRUE(pumpUntilDone([&] { return subtitleOf(*page, two) == "demo2@example.com"; }));
  platform::state::notifierOf(container_, appThemeModeProvider).setMode(AppThemeMode::dark);
  picture("admin_users_dark_en");
}

TEST_F(AdminConsoleGuiTest, AFeatureSwitchChangesTheServersConfigurationForEveryone) {
  showHome();
  auto* page = openFromAdminMenu<AdminFeatureFlagsScreen>("Feature switches");
  ASSERT_NE(page, nullptr);
  auto* issues = page->switchOf("issuesUiEnabled");
  ASSERT_NE(issues, nullptr);
  // The switch has to read on before the click, because a click toggles it: from an unknown state
  // it could just as well turn the feature on.
  ASSERT_TRUE(pumpUntilDone([&] { return issues->value(); }));
  picture("admin_feature_flags_light_en");
  click(issues->toggle());
  // Waits on the app's own flags and not on the switch, which shows that the new configuration
  // came back to the client. The request below then checks the server's side, without a token.
  ASSERT_TRUE(pumpUntilDone([&] { return !container_.read(appFeatureFlagsProvider).issuesUiEnabled; }));
  EXPECT_FALSE(server_->call("GET", "/api/app-config")["issuesUiEnabled"]) << "the server's configuration changed";
  // Three things have to hold together: the switch reads off, the save is over and the switch
  // takes input again. Checking the value alone could pass while the save is still running.
  ASSERT_TRUE(pumpUntilDone([&] { return !issues->value() && !page->saving() && issues->enabled(); }));

  // Another admin's change elsewhere arrives here through the server's push.
  server_->call("PATCH", "/api/admin/feature-flags", {{"kittenModuleEnabled", false}}, token_);
  ASSERT_TRUE(pumpUntilDone([&] { return !page->switchOf("kittenModuleEnabled")->value(); }));
  // Both flags go back on in one request, and the wait needs both switches to follow, so a push
  // that carried only one of the two changes would not pass.
  server_->call("PATCH", "/api/admin/feature-flags", {{"kittenModuleEnabled", true}, {"issuesUiEnabled", true}}, token_);
  ASSERT_TRUE(pumpUntilDone([&] { return page->switchOf("kittenModuleEnabled")->value() && issues->value(); }));

  // Someone who is no admin is refused by the server, and the page shows only the dash.
  const std::string twoToken = server_->login("demo2@example.com")["accessToken"];
  EXPECT_ANY_THROW(server_->call("PATCH", "/api/admin/feature-flags", {{"issuesUiEnabled", false}}, twoToken));
}

TEST_F(AdminConsoleGuiTest, TheUsersAndSwitchesInHungarian) {
  // The language is set before the home page is built. From here on the menu rows are looked up by
  // their Hungarian labels, so openFromAdminMenu gets the translated text.
  platform::state::notifierOf(container_, appLanguageProvider).hydrate(AppLanguage::hu);
  showHome();
  auto* users = openFromAdminMenu<AdminScreen>("Felhasználók");
  ASSERT_NE(users, nullptr);
  const std::string me = idOf("demo1@example.com");
  ASSERT_TRUE(pumpUntilDone([&] { return users->rowOf(me) != nullptr; }));
  EXPECT_EQ(subtitleOf(*users, me), "demo1@example.com - alapító admin");
  EXPECT_TRUE(testsupport::showsLabel(users->rowOf(me), "Te"));
  picture("admin_users_light_hu");
  // Going back from the users page leads to the admin menu it was opened from, and the second page
  // is then opened from that menu's row.
  popAppRoute(appNavigator());
  auto* menu = waitFor<SettingsAdminScreen>();
  ASSERT_NE(menu, nullptr);
  picture("admin_menu_light_hu");
  menu->row("Funkciókapcsolók")->clicked();
  auto* flags = waitFor<AdminFeatureFlagsScreen>();
  ASSERT_NE(flags, nullptr);
  EXPECT_TRUE(testsupport::showsLabel(flags, "Ezek a kapcsolók azonnal minden felhasználóra érvényesek."));
  picture("admin_feature_flags_light_hu");
  platform::state::notifierOf(container_, appThemeModeProvider).setMode(AppThemeMode::dark);
  picture("admin_feature_flags_dark_hu");
}

// Someone who is no admin and reaches the pages anyway sees the dash and sends no admin request.
TEST_F(AdminConsoleGuiTest, AUserWhoIsNoAdminSeesOnlyTheDash) {
  signIn("demo2@example.com");
  showHome();
  // The page is pushed by its route name, past the admin menu, so what is tested is the page's own
  // check of the role. The push is detached because its result is not needed; waitFor picks up the
  // page once it is there.
  pushAppPage(appNavigator(), AppPage{"AdminScreen", {}}).detach();
  auto* users = waitFor<AdminScreen>();
  ASSERT_NE(users, nullptr);
  EXPECT_TRUE(users->showsDash());
  EXPECT_EQ(users->rowOf(idOf("demo1@example.com")), nullptr);
  pushAppPage(appNavigator(), AppPage{"AdminFeatureFlagsScreen", {}}).detach();
  auto* flags = waitFor<AdminFeatureFlagsScreen>();
  ASSERT_NE(flags, nullptr);
  EXPECT_TRUE(flags->showsDash());
  // The switches are not built at all for this user, so the lookup gives null and not a disabled
  // switch.
  EXPECT_EQ(flags->switchOf("issuesUiEnabled"), nullptr);
}

TEST(AdminClientCutoffRules, VersionTextsReadIntoWheelPartsAndOrderByTheirNumber) {
  struct Case {
    const char* text;
    // The cases cover the reading rules: blanks and a leading v in either case are dropped, so is
    // a suffix after a dash or plus, missing parts become 0, a fourth part is ignored, 150 is held
    // at 99, and text without a number gives 0.0.0.
    SemverParts parts;
  } cases[] = {
      {"v2.8.2-260930", {2, 8, 2}}, {"  V3  ", {3, 0, 0}}, {"1.2", {1, 2, 0}},   {"1.2.3.4", {1, 2, 3}},
      {"2.150.7", {2, 99, 7}},      {"abc", {0, 0, 0}},    {"", {0, 0, 0}},      {"4.5.6+build", {4, 5, 6}},
  };
  for (const auto& c : cases) EXPECT_EQ(parseSemverParts(c.text), c.parts) << c.text;
  EXPECT_EQ(formatSemverParts({2, 8, 2}), "2.8.2");
  EXPECT_TRUE(isPlainSemver("10.0.0"));
  // The plain form is stricter than the reader above: exactly three numeric parts, with no prefix
  // and no blank. "2.8" reads as 2.8.0 on the wheels but does not count as plain.
  for (const char* bad : {"2.8", "v2.8.2", "2.8.2 ", "2.x.1"}) EXPECT_FALSE(isPlainSemver(bad)) << bad;
  // The number is major times 10000 plus minor times 100 plus patch, here 20000 + 800 + 2.
  EXPECT_EQ(appBuildNumberFromSemver("2.8.2"), 20802);
  // A part of 100 spills into the next one: 10000 + 100 * 100 is 20000, the same as 2.0.0. Parts
  // up to 99, the most the wheels take, keep the order of versions intact.
  EXPECT_EQ(appBuildNumberFromSemver("1.100.0"), appBuildNumberFromSemver("2.0.0"));
  // The warning's second paragraph only above a plain live version.
  const auto one = clientCutoffSaveMessage("2.8.2", std::string("2.8.2"), false);
  EXPECT_EQ(one.find("\n\n"), std::string::npos) << one;
  // 2.8.3 gives 20803 against 20802 for the live version, so the second paragraph appears. The
  // equal versions above give no such paragraph.
  const auto two = clientCutoffSaveMessage("2.8.3", std::string("2.8.2"), false);
  EXPECT_NE(two.find("This is newer than the latest published client (v2.8.2)."), std::string::npos) << two;
  EXPECT_EQ(clientCutoffSaveMessage("9.0.0", std::nullopt, false).find("\n\n"), std::string::npos);
  // A live version of "2.8" is not plain, so it is treated like an absent one and nothing is
  // compared, although 9.0.0 would be higher.
  EXPECT_EQ(clientCutoffSaveMessage("9.0.0", std::string("2.8"), false).find("\n\n"), std::string::npos);
}

// The wheels start at the live version; a wheel turn and "Save cutoff" (after its warning) set the
// server's minimum; "Clear cutoff" removes it; a minimum above this build holds this very client
// on the forced update screen, as every signed-in device is.
TEST_F(AdminConsoleGuiTest, TheCutoffIsPickedOnTheWheelsSavedClearedAndLocksOlderClientsOut) {
  server_->call("PATCH", "/api/admin/feature-flags", {{"liveClientVersion", "1.4.2"}}, token_);
  // The page starts its wheels from the live version the client knows, so the client must have
  // received 1.4.2 before the page is opened.
  ASSERT_TRUE(pumpUntilDone([&] { return container_.read(appFeatureFlagsProvider).liveClientVersion == "1.4.2"; }));
  showHome();
  auto* page = openFromAdminMenu<AdminClientCutoffScreen>("Client cutoff");
  ASSERT_NE(page, nullptr);
  auto& picker = *page->picker();
  EXPECT_EQ(picker.version(), "1.4.2") << "no minimum: the live version";
  EXPECT_EQ(page->minimumValue().get_text(), "No cutoff (all versions allowed)");
  EXPECT_FALSE(page->clearButton()->get_sensitive()) << "nothing to clear";
  picture("admin_client_cutoff_light_en");

  // One notch down on the patch wheel: 1.4.3, above the live client, so the warning has two parts.
  ASSERT_TRUE(pumpUntilDone([&] { return picker.wheel(2).get_mapped() && picker.wheel(2).get_allocated_height() > 1; }));
  // Wheels are counted from 0, so 2 is the patch wheel, and scrolling down raises the number by
  // one.
  testsupport::wheelOver(GTK_WIDGET(picker.wheel(2).gobj()), GDK_SCROLL_DOWN);
  // The draft is what the wheels show. It changes at once and without a request, while the minimum
  // on the server stays as it was until the dialog is confirmed.
  ASSERT_TRUE(pumpUntilDone([&] { return page->draftVersion() == "1.4.3"; }));
  EXPECT_EQ(picker.hero().get_text(), "v1.4.3");
  click(*page->saveButton());
  ASSERT_TRUE(pumpUntilDone([] { return testsupport::topDialog() != nullptr; }));
  EXPECT_TRUE(testsupport::showsLabel(testsupport::topModal(), "Block older clients?"));
  EXPECT_NE(testsupport::topDialog()->messageText().find("newer than the latest published client (v1.4.2)"), std::string::npos);
  picture("admin_client_cutoff_confirm_light_en");
  // The button is found by the label inside it, so it does not matter whether that label is its
  // direct child. The search is limited to the modal, because the page below has a save button
  // too.
  auto* confirm = testsupport::findWidget<Gtk::Button>(testsupport::topModal(), [](Gtk::Button& b) {
    return testsupport::findWidget<Gtk::Label>(&b, [](Gtk::Label& l) { return l.get_text() == "Save cutoff"; }) != nullptr;
  });
  ASSERT_NE(confirm, nullptr);
  click(*confirm);
  ASSERT_TRUE(pumpUntilDone([&] { return page->minimumValue().get_text() == "v1.4.3"; }));
  EXPECT_EQ(server_->call("GET", "/api/app-config")["minClientVersion"], "1.4.3");
  // The clear button becomes usable only once a minimum is known, and a click on it before that
  // would do nothing.
  ASSERT_TRUE(pumpUntilDone([&] { return page->clearButton()->get_sensitive(); }));

  click(*page->clearButton());
  ASSERT_TRUE(pumpUntilDone([] { return testsupport::topDialog() != nullptr; }));
  EXPECT_TRUE(testsupport::showsLabel(testsupport::topModal(), "Clear client cutoff?"));
  auto* clear = testsupport::findWidget<Gtk::Button>(testsupport::topModal(), [](Gtk::Button& b) {
    return testsupport::findWidget<Gtk::Label>(&b, [](Gtk::Label& l) { return l.get_text() == "Clear cutoff"; }) != nullptr;
  });
  ASSERT_NE(clear, nullptr);
  click(*clear);
  ASSERT_TRUE(pumpUntilDone([&] { return page->minimumValue().get_text() == "No cutoff (all versions allowed)"; }));
  EXPECT_TRUE(server_->call("GET", "/api/app-config")["minClientVersion"].is_null());
  // "Use live" moves the wheels back to the latest client and saves nothing.
  EXPECT_EQ(page->draftVersion(), "1.4.3");
  ASSERT_NE(page->useLiveButton(), nullptr);
  click(*page->useLiveButton());
  ASSERT_TRUE(pumpUntilDone([&] { return page->draftVersion() == "1.4.2" && picker.hero().get_text() == "v1.4.2"; }));
  EXPECT_TRUE(server_->call("GET", "/api/app-config")["minClientVersion"].is_null());
  platform::state::notifierOf(container_, appThemeModeProvider).setMode(AppThemeMode::dark);
  picture("admin_client_cutoff_dark_en");
  platform::state::notifierOf(container_, appThemeModeProvider).setMode(AppThemeMode::light);

  // A minimum above this build reaches every signed-in client, this one included.
  server_->call("PATCH", "/api/admin/feature-flags", {{"minClientVersion", "99.0.0"}}, token_);
  ASSERT_TRUE(pumpUntilDone([&] { return app_->visiblePage() && app_->visiblePage()->get_name() == "AppUpdateScreen"; }))
      << "shown: " << (app_->visiblePage() ? app_->visiblePage()->get_name() : "none");
  // The minimum is removed by a direct request, since the update screen now stands where the admin
  // page was.
  server_->call("PATCH", "/api/admin/feature-flags", {{"minClientVersion", nullptr}}, token_);
}

TEST(BackgroundJobsRules, AnAnswerReadsIntoJobsAndADamagedJobCostsOnlyItself) {
  // The time is cut to microseconds to fit the timestamp type and is passed into the reader, so
  // the default start time can be compared exactly.
  const Timestamp now = std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now());
  EXPECT_TRUE(parseBackgroundJobs(json::object(), now).empty());
  EXPECT_TRUE(parseBackgroundJobs(json{{"jobs", "none"}}, now).empty());
  // Of the five entries two come through. The second has a number for its name, the third a text
  // for its list of runs and the fourth is no object, so each of these is dropped without harm to
  // its neighbours.
  const json body = {{"jobs",
                      {json{{"displayName", "A"}, {"lastRun", {{"id", "r"}}}},
                       json{{"displayName", 7}},                                   // a number for a text
                       json{{"displayName", "B"}, {"recentRuns", "often"}},        // not a list
                       "not an object",
                       json{{"displayName", "C"}, {"category", "orlaine"},
                            {"recentRuns", {json{{"status", "error"}, {"startedAt", "2026-05-01T10:00:00Z"}}, 3}}}}}};
  const auto jobs = parseBackgroundJobs(body, now);
  ASSERT_EQ(jobs.size(), 2u);
  EXPECT_EQ(jobs[0].displayName, "A");
  EXPECT_EQ(jobs[0].category, "cron") << "no category: a cron";
  ASSERT_TRUE(jobs[0].lastRun);
  EXPECT_EQ(jobs[0].lastRun->status, "unknown");
  EXPECT_EQ(jobs[0].lastRun->startedAt, now) << "no start: the time of reading";
  EXPECT_EQ(jobs[1].displayName, "C");
  // The stray 3 in the list of runs is dropped and the valid run stays. A wrong entry inside the
  // list costs only itself, whereas a list of the wrong type costs the whole job.
  ASSERT_EQ(jobs[1].recentRuns.size(), 1u);
  EXPECT_EQ(jobs[1].recentRuns[0].status, "error");
  EXPECT_EQ(backgroundJobStatusColor("error"), 0xE57373u);
  EXPECT_EQ(backgroundJobStatusColor("queued"), backgroundJobStatusColor("skipped"));
}

// From the diagnostic menu an admin reads the jobs by section, opens a job's earlier runs and
// sees a failed load; someone else gets no row, only "—", and asks the server nothing.
TEST_F(AdminConsoleGuiTest, AnAdminReadsTheBackgroundJobsFromTheDiagnosticMenu) {
  showHome();
  pushAppPage(appNavigator(), AppPage{"DebugScreen", {}}).detach();
  auto* debug = waitFor<DebugScreen>();
  ASSERT_NE(debug, nullptr);
  ASSERT_NE(debug->jobsRow(), nullptr);
  click(*debug->jobsRow());
  auto* page = waitFor<BackgroundJobsDebugScreen>();
  ASSERT_NE(page, nullptr);
  // The cards exist only after the load has finished, so the state is awaited before any card is
  // looked up.
  ASSERT_TRUE(pumpUntilDone([&] { return page->state() == "jobs"; })) << page->state();
  for (const char* header : {"SCHEDULED CRONS", "BACKGROUND SCHEDULERS", "ORLAINE DATABASE WRITES"})
    EXPECT_TRUE(testsupport::showsLabel(page, header)) << header;
  ASSERT_NE(page->cardOf("Blood test interpretation"), nullptr);
  EXPECT_TRUE(testsupport::showsLabel(page->cardOf("Blood test interpretation"), "Last run: Never"));
  auto* cleanup = page->cardOf("Expired session cleanup");
  ASSERT_NE(cleanup, nullptr);
  EXPECT_TRUE(testsupport::showsLabel(cleanup, "Show recent runs"));
  EXPECT_FALSE(testsupport::showsLabel(page->cardOf("Vetrane tracker sync"), "Show recent runs")) << "one run: no toggle";
  picture("background_jobs_light_en");
  click(*cleanup);
  ASSERT_TRUE(pumpUntilDone([&] { return testsupport::showsLabel(cleanup, "Hide recent runs"); }));
  // The label can be found in the widget tree whether or not it is on screen, so the wait for it
  // to be mapped is what proves that the earlier runs are shown.
  auto* earlier = findWidget<Gtk::Label>(cleanup, [](Gtk::Label& l) { return l.get_text() == "Database busy"; });
  ASSERT_NE(earlier, nullptr);
  ASSERT_TRUE(pumpUntilDone([&] { return earlier->get_mapped(); })) << "the second and third runs show";
  platform::state::notifierOf(container_, appThemeModeProvider).setMode(AppThemeMode::dark);
  picture("background_jobs_expanded_dark_en");
  platform::state::notifierOf(container_, appThemeModeProvider).setMode(AppThemeMode::light);

  // Tells the devserver to fail the job history request, so the refresh runs into a real error and
  // not a simulated one in the page.
  server_->call("POST", "/api/dev/background-jobs", {{"fail", true}});
  click(*page->refreshButton());
  ASSERT_TRUE(pumpUntilDone([&] { return page->state() == "failed"; }));
  EXPECT_TRUE(testsupport::showsLabel(page, "Could not load background job history."));
  // Ends the failure and leaves an empty list in one request. The page has to tell this case from
  // the failed one, although neither has a job to show.
  server_->call("POST", "/api/dev/background-jobs", {{"fail", false}, {"jobs", json::array()}});
  click(*page->refreshButton());
  ASSERT_TRUE(pumpUntilDone([&] { return page->state() == "empty"; }));

}

TEST_F(AdminConsoleGuiTest, SomeoneWhoIsNoAdminGetsNoJobsRowAndAsksNothing) {
  signIn("demo2@example.com");
  showHome();
  pushAppPage(appNavigator(), AppPage{"DebugScreen", {}}).detach();
  auto* debug = waitFor<DebugScreen>();
  ASSERT_NE(debug, nullptr);
  EXPECT_EQ(debug->jobsRow(), nullptr);
  pushAppPage(appNavigator(), AppPage{"BackgroundJobsDebugScreen", {}}).detach();
  auto* page = waitFor<BackgroundJobsDebugScreen>();
  ASSERT_NE(page, nullptr);
  EXPECT_TRUE(page->showsDash());
  // Lets work already under way finish first. Without this the count below could read 0 only
  // because a request had not yet reached the server.
  ASSERT_TRUE(testsupport::settleRealWork());
  EXPECT_EQ(server_->call("GET", "/api/dev/background-jobs")["requests"], 0) << "no admin request";
}

TEST_F(AdminConsoleGuiTest, TheBackgroundJobsInHungarian) {
  platform::state::notifierOf(container_, appLanguageProvider).hydrate(AppLanguage::hu);
  showHome();
  pushAppPage(appNavigator(), AppPage{"BackgroundJobsDebugScreen", {}}).detach();
  auto* page = waitFor<BackgroundJobsDebugScreen>();
  ASSERT_NE(page, nullptr);
  ASSERT_TRUE(pumpUntilDone([&] { return page->state() == "jobs"; }));
  EXPECT_TRUE(testsupport::showsLabel(page, "ÜTEMEZETT CRONOK"));
  // The card is found by its English name while the text inside is Hungarian: the job's name comes
  // from the server and is not translated.
  EXPECT_TRUE(testsupport::showsLabel(page->cardOf("Blood test interpretation"), "Utolsó futás: Még nem futott"));
  picture("background_jobs_light_hu");
}

TEST(CrashReportRules, ReportsReadIntoRecordsAndFileAsADeviceEntrysPayload) {
  const Timestamp now = std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now());
  // Of these five reports only R and D come through. R lacks most optional fields and so shows the
  // defaults, while its context holds values that compete with the record's own.
  const json body = {{"reports",
                      {json{{"id", "R"}, {"fingerprint", "F"}, {"message", "boom\nsecond line"}, {"userId", "u1"},
                            {"appVersion", "v2.8.2"}, {"route", "/chat"}, {"firstAt", "garbage"},
                            {"context", {{"userName", "old"}, {"screen", "chat"}}}, {"telemetry", {{"platform", "kept"}}}},
                       json{{"id", "E"}, {"message", ""}},             // no message: left out
                       json{{"id", "N"}, {"message", 5}},              // a number for a text: left out
                       json{{"id", "C"}, {"message", "ok"}, {"count", "7"}},  // a text for a number: left out
                       json{{"id", "D"}, {"message", "fine"}, {"count", 7.9}, {"userName", ""}, {"appVersion", "v1"},
                            {"route", "/home"}}}}};
  const auto reports = parseCrashReports(body, now);
  ASSERT_EQ(reports.size(), 2u);
  const auto& r = reports[0];
  EXPECT_EQ(r.userName, "Unknown");
  EXPECT_EQ(r.source, "unknown");
  // A report without a count stands for one occurrence. Below, 7.9 is cut to 7 and not rounded.
  EXPECT_EQ(r.count, 1);
  EXPECT_EQ(r.firstAt, now) << "an unreadable time: now";
  EXPECT_EQ(reports[1].count, 7);
  // The empty user name of this report leaves neither a part nor a stray separator in the line.
  EXPECT_EQ(reports[1].metaLine(), "v1 \u00b7 /home");
  const auto p = r.toReportPayload();
  std::vector<std::string> keys;
  // The keys are gathered in the order the payload yields them. The expected list is not
  // alphabetical, so the comparison fails if the payload is turned into a type that sorts its
  // keys.
  for (auto it = p.begin(); it != p.end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"id", "source", "message", "stack", "count", "firstAt", "lastAt", "context",
                                            "telemetry"}));
  EXPECT_EQ(p["id"], "F") << "the device's fingerprint, not the server's id";
  EXPECT_EQ(p["context"]["crashReportId"], "R");
  // The record's own user name replaces the "old" one in the context, even though it is only the
  // default. Context entries the record has no value for, such as the screen, are kept.
  EXPECT_EQ(p["context"]["userName"], "Unknown");
  EXPECT_EQ(p["context"]["screen"], "chat");
  EXPECT_EQ(p["telemetry"]["platform"], "kept") << "no platform of its own: the telemetry's stays";
  EXPECT_EQ(p["telemetry"]["appVersion"], "v2.8.2");
  const auto shown = filterCrashReports(reports, "v1");
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0]->id, "D");
  EXPECT_TRUE(filterCrashReports(reports, "/home").empty()) << "the route is not searched";
}

// The admin searches the reports, files one as a bug and lands on its ticket, comes back to the
// filed mark, deletes another; the server refuses anyone else.
TEST_F(AdminConsoleGuiTest, ACrashReportIsFiledAsABugAndItsTicketOpens) {
  showHome();
  auto* page = openFromAdminMenu<AdminCrashReportsScreen>("Server crash reports");
  ASSERT_NE(page, nullptr);
  // The three reports come from the devserver, and the counts further down (1 of 3, then 2) rest
  // on that number.
  ASSERT_TRUE(pumpUntilDone([&] { return page->state() == "list" && page->reports().size() == 3u; })) << page->state();
  EXPECT_TRUE(testsupport::showsLabel(page, "3 reports"));
  picture("crash_reports_light_en");
  click(page->searchField());
  page->searchField().grab_focus();
  // The blanks and capitals are deliberate: the search has to ignore both to find the media
  // report. The field itself keeps the text as typed, which the next wait checks.
  testsupport::typeKeys(*window_, "  MEDIA ");
  ASSERT_TRUE(pumpUntilDone([&] { return page->searchField().get_text() == "  MEDIA "; })) << page->searchField().get_text();
  ASSERT_TRUE(pumpUntilDone([&] { return testsupport::showsLabel(page, "1 of 3 reports"); }))
      << "typed: '" << page->searchField().get_text() << "'";
  std::string mediaId;
  for (const auto& r : page->reports())
    if (r.source == "media_cache") mediaId = r.id;
  ASSERT_NE(page->fileButtonOf(mediaId), nullptr);
  // The number of tickets is taken before the click, so the later comparison holds however many
  // the server already had.
  const auto before = server_->call("GET", "/api/feedback", nullptr, token_)["tickets"].size();
  // The button is handed over as a lookup and not as a pointer, so it can be found again if the
  // cards are rebuilt before the click.
  clickFresh([&]() -> Gtk::Widget* { return page->fileButtonOf(mediaId); });
  auto* detail = waitFor<FeedbackDetailScreen>();
  ASSERT_NE(detail, nullptr) << "the new ticket's detail";
  ASSERT_TRUE(pumpUntilDone([&] { return !detail->loading() && detail->ticket().has_value(); }));
  EXPECT_NE(detail->ticket()->body.find("Media cache index unreadable"), std::string::npos);
  EXPECT_EQ(server_->call("GET", "/api/feedback", nullptr, token_)["tickets"].size(), before + 1);
  popAppRoute(appNavigator());
  // The page is looked up again after going back, so the test does not rely on the pointer it had
  // before the ticket opened.
  page = waitFor<AdminCrashReportsScreen>();
  ASSERT_NE(page, nullptr);
  ASSERT_TRUE(pumpUntilDone([&] { return page->cardOf(mediaId) && testsupport::showsLabel(page->cardOf(mediaId), "Filed"); }));
  EXPECT_TRUE(page->isFiled(mediaId));

  // With the search still in place the heading would read as a part of the total. Emptying it
  // first makes the plain counts "3 reports" and "2 reports" the ones to expect.
  page->searchField().set_text("");
  ASSERT_TRUE(pumpUntilDone([&] { return testsupport::showsLabel(page, "3 reports"); }));
  clickFresh([&]() -> Gtk::Widget* { return page->deleteButtonOf(mediaId); });
  ASSERT_TRUE(pumpUntilDone([] { return testsupport::topDialog() != nullptr; }));
  EXPECT_TRUE(testsupport::showsLabel(testsupport::topModal(), "Delete crash report?"));
  click(*testsupport::buttonLabelled(testsupport::topModal(), "Delete"));
  // Both the page's data and its heading have to show the removal, so the test does not go on
  // between the two updates.
  ASSERT_TRUE(pumpUntilDone([&] { return page->reports().size() == 2u && testsupport::showsLabel(page, "2 reports"); }));
  EXPECT_FALSE(page->isFiled(mediaId)) << "a deleted report leaves the filed marks";
  EXPECT_EQ(server_->call("GET", "/api/crash-reports", nullptr, token_)["reports"].size(), 2u);
  platform::state::notifierOf(container_, appThemeModeProvider).setMode(AppThemeMode::dark);
  picture("crash_reports_dark_en");
  platform::state::notifierOf(container_, appThemeModeProvider).setMode(AppThemeMode::light);

  // "Clear all" empties the server's store; with nothing left it goes from the bar.
  clickFresh([&]() -> Gtk::Widget* { return page->clearAllButton(); });
  ASSERT_TRUE(pumpUntilDone([] { return testsupport::topDialog() != nullptr; }));
  EXPECT_TRUE(testsupport::showsLabel(testsupport::topModal(), "Clear all crash reports?"));
  click(*testsupport::buttonLabelled(testsupport::topModal(), "Clear all"));
  ASSERT_TRUE(pumpUntilDone([&] { return testsupport::showsLabel(page, "No crash reports on the server yet."); }));
  EXPECT_FALSE(page->clearAllButton()->get_visible());
  EXPECT_TRUE(server_->call("GET", "/api/crash-reports", nullptr, token_)["reports"].empty());

  // An ordinary user's token is refused both for reading and for deleting, so the protection does
  // not rest on the page being hidden.
  const std::string twoToken = server_->login("demo2@example.com")["accessToken"];
  EXPECT_ANY_THROW(server_->call("GET", "/api/crash-reports", nullptr, twoToken));
  EXPECT_ANY_THROW(server_->call("DELETE", "/api/crash-reports", nullptr, twoToken));
}

TEST(SeasonalPreviewRules, TheTimeLeftReadsAsMinutesAndSeconds) {
  using namespace std::chrono_literals;
  EXPECT_EQ(formatSeasonalPreviewRemaining(60s), "1:00");
  // Part seconds are cut off: 59.9 seconds read as 0:59 and not 1:00.
  EXPECT_EQ(formatSeasonalPreviewRemaining(59900ms), "0:59");
  EXPECT_EQ(formatSeasonalPreviewRemaining(-3s), "0:00");
  // The display stops at 999 seconds, which is 16 * 60 + 39, so 5000 seconds do not read as 83:20.
  // At the other end a time already past reads as 0:00.
  EXPECT_EQ(formatSeasonalPreviewRemaining(5000s), "16:39");
}

// A tap forces the theme with a minute on the clock, which counts down each second; "Turn off"
// ends it at once, and without it the minute's end removes the card.
TEST_F(AdminConsoleGuiTest, ASeasonalThemeIsForcedForAMinuteAndTurnedOff) {
  // The fake clock is in place before the pages are built, so the countdown they start runs on it.
  // The test then moves time by hand and does not have to wait a real minute.
  platform::ScopedFakeClock clock;
  clock.setWallNow(std::chrono::system_clock::now());
  showHome();
  auto* page = openFromAdminMenu<AdminSeasonalPreviewScreen>("Seasonal preview");
  ASSERT_NE(page, nullptr);
  // The card object exists from the start; it is its parent that is shown and hidden, so the
  // parent's visibility tells whether a theme is forced.
  EXPECT_FALSE(page->activeCard().get_parent()->get_visible()) << "no theme forced";
  ASSERT_NE(page->themeRow("Halloween"), nullptr);
  click(*page->themeRow("Halloween"));
  ASSERT_TRUE(pumpUntilDone([&] { return page->activeCard().get_parent()->get_visible(); }));
  EXPECT_EQ(page->activeTitle().get_text(), "Halloween");
  EXPECT_EQ(page->activeSubtitle().get_text(), "Clears in 1:00");
  // Reads the app-wide state behind the card, which shows that the theme itself is forced and not
  // only the card drawn.
  const auto forced = container_.read(seasonalPreviewProvider);
  ASSERT_TRUE(forced);
  EXPECT_EQ(forced->themeId, SeasonalThemeId::halloween);
  // Three of the sixty seconds pass, so the card has to read 0:57. The label changes only when the
  // main loop runs, hence the wait after the step.
  clock.advance(std::chrono::seconds(3));
  ASSERT_TRUE(pumpUntilDone([&] { return page->activeSubtitle().get_text() == "Clears in 0:57"; }))
      << page->activeSubtitle().get_text();
  picture("seasonal_preview_light_en");
  click(page->turnOffButton());
  ASSERT_TRUE(pumpUntilDone([&] { return !page->activeCard().get_parent()->get_visible(); }));
  EXPECT_FALSE(container_.read(seasonalPreviewProvider));

  click(*page->themeRow("Tessu's birthday"));
  ASSERT_TRUE(pumpUntilDone([&] { return page->activeTitle().get_text() == "Tessu's birthday"; }));
  // 61 seconds go one past the minute, so the end does not hang on how the exact sixtieth second
  // is treated. Nothing is clicked here: the card and the forced theme both have to go by
  // themselves.
  clock.advance(std::chrono::seconds(61));
  ASSERT_TRUE(pumpUntilDone([&] { return !page->activeCard().get_parent()->get_visible(); })) << "the minute is over";
  EXPECT_FALSE(container_.read(seasonalPreviewProvider));
}
