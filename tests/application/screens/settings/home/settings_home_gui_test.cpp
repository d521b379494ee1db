// The settings home, the language page and the look page under Xvfb against the devserver: the
// home's rows in both languages and their conditions, the language switch redrawing home, chat
// and settings at once, and the dark theme reaching an open chat without a restart. Screenshots
// in test-artifacts/settings/.
#include <gtest/gtest.h>
#include <gtkmm.h>

#include <algorithm>
#include <set>

#include "application/core/chat/prefs/chat_prefs.h"
#include "application/core/data/conversations_notifier.h"
#include "application/core/keyboard/in_app_keyboard_prefs.h"
#include "application/core/keyboard/ubuntu_touch_system_keyboard.h"
#include "application/core/shell/app_theme_mode.h"
#include "application/l10n/app_localizations.h"
#include "application/screens/chat/chat_screen.h"
#include "application/screens/home/home_screen.h"
#include "application/core/appearance/seasonal_calendar.h"
#include "application/screens/settings/fun_facts/settings_fun_facts_screen.h"
#include "application/screens/settings/home/settings_screen.h"
#include "application/screens/settings/profile/settings_profile_screen.h"
#include "application/screens/settings/this_device/settings_this_device_screen.h"
#include "application/widgets/shell/app_toast.h"
#include "application/widgets/shell/app_toast_view.h"
#include "platform/async/clock.h"
#include "application/core/common/text_trim.h"
#include "application/core/transport/app_version.h"
#include "application/screens/settings/keyboard/keyboard_shortcuts_screen.h"
#include "application/screens/settings/keyboard/settings_in_app_keyboard_screen.h"
#include "application/screens/settings/kit/settings_tiles.h"
#include "application/screens/settings/language/language_settings_screen.h"
#include "application/screens/settings/pages/bubble_font_preview.h"
#include "application/screens/settings/pages/settings_app_style_screen.h"
#include "application/widgets/shell/modal_layer.h"
#include "support/label_contrast.h"
#include "support/gui_helpers.h"
#include "support/test_env.h"
#include "support/scoped_test_prefs.h"
#include "tests/application/screens/home/home_gui_fixture.h"

using namespace vantrel;
using testsupport::pumpUntilDone;
using testsupport::pumpUntilIdle;

namespace {

// Walks the widget tree depth first and appends label texts in child order. A widget that is
// hidden, or that its parent does not show, cuts off its whole subtree, so the result holds words
// of the shown part of the page. Empty labels are skipped, and widgets that draw their own text
// without a label add nothing.
void collectTexts(Gtk::Widget& w, std::vector<std::string>& out) {
  if (!w.get_visible() || !w.get_child_visible()) return;
  if (auto* l = dynamic_cast<Gtk::Label*>(&w)) {
    if (!l->get_text().empty()) out.push_back(l->get_text());
    return;
  }
  // A stack lists its unshown pages among its children as well, so the walk goes down through the
  // visible child alone. Through the general container branch below, the words of other pages
  // could be collected too.
  if (auto* s = dynamic_cast<Gtk::Stack*>(&w)) {
    if (auto* child = s->get_visible_child()) collectTexts(*child, out);
    return;
  }
  if (auto* c = dynamic_cast<Gtk::Container*>(&w))
    for (auto* child : c->get_children()) collectTexts(*child, out);
}

// Duplicates stay in the result and count: the language test compares how many texts two readings
// hold, not just which ones.
std::vector<std::string> textsOf(Gtk::Widget& w) {
  std::vector<std::string> out;
  collectTexts(w, out);
  return out;
}

// Looks for the button in the topmost modal only and returns false when no button has that label.
// True means that the click went out and the main loop came to rest. It does not say that the
// server has answered, so callers then wait for the effect they expect.
bool pressModal(const std::string& label) {
  auto* top = ModalLayer::top() ? ModalLayer::top()->child() : nullptr;
  auto* b = testsupport::buttonLabelled(top, label);
  if (!b) return false;
  b->clicked();
  return pumpUntilIdle();
}

// Compares whole strings: "Demo" is not found in a list that holds just "Demo One".
bool has(const std::vector<std::string>& texts, const std::string& t) {
  return std::find(texts.begin(), texts.end(), t) != texts.end();
}

// A test signs in first, then shows the home and opens pages through the app's navigator, because
// the helpers here use the token, the container and the window of the base fixture. The narrow
// window and the mobile layout give the pages their phone form.
class SettingsHomeGuiTest : public testsupport::HomeGuiFixture {
 protected:
  void SetUp() override {
    // The base set-up comes first, since the layout and the window size below act on what it
    // prepares.
    HomeGuiFixture::SetUp();
    layout(AppLayoutPreference::mobile);
    window_->set_default_size(420, 900);
  }
  // Theme and language go back to light and system while the container can still be used, which
  // means before the base tear-down. The dark theme test and the language test both end with other
  // values set.
  void TearDown() override {
    platform::state::notifierOf(container_, appThemeModeProvider).set(AppThemeMode::light);
    platform::state::notifierOf(container_, appLanguageProvider).hydrate(AppLanguage::system);
    HomeGuiFixture::TearDown();
  }
  // Pumps the main loop until the visible page is a P, and returns it. A page of another type
  // makes the cast give null, so the wait goes on. A timeout is recorded as a failure but does not
  // stop the test, and the result may then be null, so callers assert on it before use. A P that
  // is already on top satisfies the wait at once.
  template <class P>
  P* waitForTop() {
    P* page = nullptr;
    // Being on top is not enough: a page can be there before it is mapped, and sizes, taps and
    // screenshots want a page that is on the screen.
    EXPECT_TRUE(pumpUntilDone([&] { return (page = dynamic_cast<P*>(app_->visiblePage())) != nullptr && page->get_mapped(); }));
    return page;
  }
  SettingsScreen* openSettings() {
    // The push is started and not awaited here. The page appears while waitForTop pumps the loop.
    pushAppPage(appNavigator(), AppPage{"SettingsScreen", {}}).detach();
    return waitForTop<SettingsScreen>();
  }
  // The loop has to be idle and the window painted before the picture is taken, or it could show a
  // half-drawn page. A failed assertion here leaves this helper alone: the test is marked as
  // failed but its caller runs on.
  void shot(const std::string& name) {
    ASSERT_TRUE(pumpUntilIdle());
    ASSERT_TRUE(testsupport::pumpUntilPainted(*window_));
    testsupport::screenshot(*window_, name, "settings");
  }
  // Creates the group over HTTP as the signed-in user, with demo2 as the other member, so signIn
  // must have run and set the token. Returns the id of the new conversation.
  std::string createGroup() {
    const std::string group = server_->call("POST", "/api/conversations/group",
                                            {{"name", "Lookers"}, {"memberIds", {userIdOf("demo2@example.com")}}},
                                            token_)["conversation"]["id"];
    // The request above went past the app, so the conversation list is fetched again and waited
    // for. A chat page pushed afterwards then finds the group in the list.
    platform::blockOn(platform::state::notifierOf(container_, conversationsProvider).refreshList());
    return group;
  }
  // Returns as soon as the push has started. The caller still has to wait for the ChatScreen.
  std::string openGroupChat() {
    const std::string group = createGroup();
    pushChatPage(appNavigator(), group).detach();
    return group;
  }
  // Searches the server's user list and returns the first match. An unknown address gives an empty
  // string rather than an error, which would then go into the group request as a member id.
  std::string userIdOf(const std::string& email) {
    for (const auto& u : nlohmann::json(server_->call("GET", "/api/users", nullptr, token_)["users"]))
      if (u["email"] == email) return u["id"];
    return {};
  }
  // The directory belongs to the base fixture, and base members are constructed before this one
  // and destroyed after it, so the path is valid for the whole life of the preferences.
  testsupport::ScopedTestPrefs prefs_{dir_.path()};
};

// The expected titles are compared as one list, so a row that is added, renamed or moved has to be
// changed here as well.
TEST_F(SettingsHomeGuiTest, TheHomeListsItsEntriesByTitleAndOpensThem) {
  signIn("demo1@example.com");  // an admin
  showHome();
  auto* home = openSettings();
  ASSERT_NE(home, nullptr);
  EXPECT_FALSE(home->showsLoader());
  EXPECT_EQ(home->entryTitles(),
            (std::vector<std::string>{"Administrator", "App Maker", "Bugs & feature requests", "Camera", "Car", "Language", "Notes and what not", "Privacy & account", "Read aloud", "Storage", "Sync settings"}))
      << "a desktop session: no keyboard or notifications (read aloud and car work here); the tracker gives no access";
  EXPECT_TRUE(home->headerShowsAdminBadge());
  // rfind with start position 0 can match at index 0 alone, which makes this a "starts with"
  // check. The number that follows is left open.
  EXPECT_EQ(home->versionLine().rfind("Version ", 0), 0u);
  ASSERT_NE(home->row("LanguageSettingsScreen"), nullptr);
  EXPECT_EQ(home->row("LanguageSettingsScreen")->subtitleLabel()->get_text(), "System default");
  ASSERT_NE(home->row("SettingsThisDeviceScreen"), nullptr);
  EXPECT_FALSE(home->row("SettingsThisDeviceScreen")->subtitleLabel()->get_text().empty());
  shot("settings_home");

  // Rows of pages still to come open their titled page; built ones their screen.
  home->row("SettingsStorageScreen")->tap();
  // This check goes by the route's type string, since it needs no page class, unlike waitForTop.
  ASSERT_TRUE(pumpUntilDone([&] { return appNavigator().top()->page.type == "SettingsStorageScreen"; }));
  popAppRoute(appNavigator());
  // The same settings page is tapped again below, so the test first waits until it is back on top
  // and mapped.
  ASSERT_NE(waitForTop<SettingsScreen>(), nullptr);
  home->row("SettingsAppStyleScreen")->tap();
  auto* style = waitForTop<SettingsAppStyleScreen>();
  ASSERT_NE(style, nullptr);
  // The keyboard shortcut sheet is one row away.
  style->keyboardShortcutsRow().tap();
  ASSERT_NE(waitForTop<KeyboardShortcutsScreen>(), nullptr);
}

TEST_F(SettingsHomeGuiTest, FunFactsCountTheDaysAndLayTheFiguresInTwoColumnsOnAPhone) {
  signIn("demo2@example.com");
  showHome();
  auto* home = openSettings();
  ASSERT_NE(home, nullptr);
  home->row("SettingsFunFactsScreen")->tap();
  auto* facts = waitForTop<SettingsFunFactsScreen>();
  ASSERT_NE(facts, nullptr);
  // The count grows by the day, so the expected figure is computed from the app's clock instead of
  // being written out.
  EXPECT_EQ(facts->liveValue(), std::to_string(daysSinceVantrelBorn(localDateOf(platform::clock().wallNow()))));
  // The number of columns follows from the page's width, which is known only after a layout, hence
  // the wait. The window is 420 wide here.
  ASSERT_TRUE(pumpUntilDone([&] { return facts->columns() == 2; }));
  EXPECT_EQ(facts->tileValues().size(), 13u);
  EXPECT_EQ(facts->tileValues().front(), "184,877");
  // The wait also serves the screenshot, which would otherwise catch blocks that are still partly
  // transparent.
  ASSERT_TRUE(pumpUntilDone([&] { return facts->entered(); })) << "every block fades in";
  shot("fun_facts");
}

// Runs name, voice, photo and password one after the other on a single account. Changes are
// checked in the session, on the page or on the server, often in more than one of them, so a
// change that stays local does not pass. The password comes last because it replaces the one the
// account signed in with.
TEST_F(SettingsHomeGuiTest, TheProfileChangesNameVoicePhotoAndPasswordOnTheServer) {
  signIn("demo1@example.com");
  showHome();
  auto* home = openSettings();
  ASSERT_NE(home, nullptr);
  pushAppPage(appNavigator(), AppPage{"SettingsProfileScreen", {}}).detach();
  auto* profile = waitForTop<SettingsProfileScreen>();
  ASSERT_NE(profile, nullptr);
  EXPECT_EQ(profile->shownName(), "Demo One");
  EXPECT_FALSE(profile->removeAvatarRow()->get_visible()) << "no photo yet";
  shot("profile");
  // Looks the field up by widget name in the topmost modal each time it is called, so no pointer
  // outlives its dialog. The waits below test ModalLayer::top() first, and the && keeps the lookup
  // from running while no dialog is open.
  auto modalEntry = [](const char* name) {
    return testsupport::findWidget<Gtk::Entry>(ModalLayer::top(), [&](Gtk::Entry& e) { return e.get_name() == name; });
  };
  // The other side sees the new name: another user's view of the server, and the session here.
  const std::string other = server_->login("demo2@example.com")["accessToken"];
  profile->changeName().detach();
  ASSERT_TRUE(pumpUntilDone([&] { return ModalLayer::top() && modalEntry("profileNameField"); }));
  EXPECT_EQ(modalEntry("profileNameField")->get_text(), "Demo One");
  // The spaces on both sides are there to be trimmed: the checks below expect "Demo Renamed"
  // without them.
  modalEntry("profileNameField")->set_text("  Demo Renamed  ");
  ASSERT_TRUE(pressModal("Save"));
  // pressModal returns once the loop is idle, and the server's answer may come later, so the
  // session is polled until the new name is in it.
  ASSERT_TRUE(pumpUntilDone([&] { return container_.read(sessionProvider).me->displayName == "Demo Renamed"; }));
  EXPECT_EQ(server_->call("GET", "/api/users/" + me_, nullptr, other)["user"]["displayName"], "Demo Renamed");
  EXPECT_EQ(profile->shownName(), "Demo Renamed");
  popAppRoute(appNavigator());
  // The settings page is looked up again after the pop instead of trusting the pointer from before
  // the profile was opened.
  home = waitForTop<SettingsScreen>();
  ASSERT_NE(home, nullptr);
  EXPECT_TRUE(has(textsOf(*home), "Demo Renamed")) << "the settings header follows the session";
  pushAppPage(appNavigator(), AppPage{"SettingsProfileScreen", {}}).detach();
  profile = waitForTop<SettingsProfileScreen>();
  ASSERT_NE(profile, nullptr);

  // The voice picker sends the choice; "Not set" sends null.
  profile->voicePicker().tapTile(1);
  // Tile 1 stands for "female" and tile 0 for no choice. The wait is on the session, so the
  // picker's own value is compared once the choice has been taken over there.
  ASSERT_TRUE(pumpUntilDone([&] { return container_.read(sessionProvider).me->voiceSex == std::optional<std::string>("female"); }));
  EXPECT_EQ(profile->voicePicker().value(), std::optional<std::string>("female"));
  profile->voicePicker().tapTile(0);
  // No choice is a missing value, not an empty string: the optional itself has to be empty.
  ASSERT_TRUE(pumpUntilDone([&] { return !container_.read(sessionProvider).me->voiceSex; }));

  // A picture as it is becomes the photo; removing it asks first.
  const std::string picture = (dir_.path() / "face.png").string();
  auto pixels = Gdk::Pixbuf::create(Gdk::COLORSPACE_RGB, false, 8, 64, 64);
  // The colour is read as red, green, blue and alpha from the highest byte down. The pixbuf was
  // created without an alpha channel, so the last byte has no effect.
  pixels->fill(0x7C6FF0FF);
  pixels->save(picture, "png");
  profile->useAvatar(picture).detach();
  ASSERT_TRUE(pumpUntilDone([&] { return container_.read(sessionProvider).me->avatarUrl.has_value(); }));
  // The session can hold the new URL while the page is still busy, so the row for removing the
  // photo is checked after both waits.
  ASSERT_TRUE(pumpUntilDone([&] { return !profile->busy(); }));
  EXPECT_TRUE(profile->removeAvatarRow()->get_visible());
  EXPECT_FALSE(server_->call("GET", "/api/users/" + me_, nullptr, other)["user"]["avatarUrl"].is_null());
  shot("profile_with_photo");
  profile->removeAvatarRow()->tap();
  ASSERT_TRUE(pumpUntilDone([] { return ModalLayer::top() != nullptr; }));
  ASSERT_TRUE(pressModal("Delete"));
  ASSERT_TRUE(pumpUntilDone([&] { return !container_.read(sessionProvider).me->avatarUrl; }));
  EXPECT_FALSE(profile->removeAvatarRow()->get_visible());

  // The password: a confirmation that differs sends nothing; a wrong current one is the server's
  // refusal; the right one changes it.
  auto askPassword = [&](const char* current, const char* next, const char* again) {
    // Opens a fresh dialog for each attempt and fills its three fields. An assertion that fails in
    // here leaves just this lambda, and the toast check after the call then reports the missing
    // result as well.
    profile->changePassword().detach();
    ASSERT_TRUE(pumpUntilDone([&] { return ModalLayer::top() && modalEntry("profileNewPassword"); }));
    EXPECT_FALSE(modalEntry("profileNewPassword")->get_visibility()) << "obscured";
    modalEntry("profileCurrentPassword")->set_text(current);
    modalEntry("profileNewPassword")->set_text(next);
    modalEntry("profileNewPasswordAgain")->set_text(again);
    ASSERT_TRUE(pressModal("Save"));
  };
  // Waits for the exact text, so a toast left over from the attempt before keeps the wait going
  // instead of passing for the new one. This works because the three expected texts differ.
  auto toastSays = [](const std::string& text) {
    return pumpUntilDone([&] { return AppToast::current() && AppToast::current()->text() == text; });
  };
  // The two new passwords differ in their last letter alone. Neither this attempt nor the next may
  // change anything, since the third one gives "vantrel-demo" as the current password again and
  // must succeed.
  askPassword("vantrel-demo", "brand-new-pass", "brand-new-pasz");
  EXPECT_TRUE(toastSays("The new passwords do not match"));
  askPassword("not-my-password", "brand-new-pass", "brand-new-pass");
  EXPECT_TRUE(toastSays("Current password is incorrect."));
  askPassword("vantrel-demo", "brand-new-pass", "brand-new-pass");
  EXPECT_TRUE(toastSays("Password changed"));
  // A toast alone would not prove the change, so a new login with the new password has to yield a
  // token.
  EXPECT_TRUE(server_->call("POST", "/api/auth/login", {{"email", "demo1@example.com"}, {"password", "brand-new-pass"}})
                  .contains("accessToken"));
}

// On a phone whose built-in keyboard serves, the profile dialogs' fields ask for no system
// keyboard, as every other field of the app; the password fields stay obscured.
TEST_F(SettingsHomeGuiTest, OnAPhoneTheProfileDialogsFieldsKeepTheSystemKeyboardAway) {
  signIn("demo1@example.com");
  showHome();
  ASSERT_NE(openSettings(), nullptr);
  auto names = testsupport::ubuntuTouchSessionVariables();
  // The phone variables are set before the profile page and its dialogs are built, and they stay
  // in force until the end of the test, where this object puts the environment back.
  testsupport::ScopedEnvironment phone(names, {{"XDG_CURRENT_DESKTOP", "Lomiri"}, {"FORM_FACTOR", "handset"}});
  pushAppPage(appNavigator(), AppPage{"SettingsProfileScreen", {}}).detach();
  auto* shown = waitForTop<SettingsProfileScreen>();
  ASSERT_NE(shown, nullptr);
  auto& profile = *shown;
  auto modalEntry = [](const char* name) {
    return testsupport::findWidget<Gtk::Entry>(ModalLayer::top(), [&](Gtk::Entry& e) { return e.get_name() == name; });
  };
  profile.changeName().detach();
  ASSERT_TRUE(pumpUntilDone([&] { return ModalLayer::top() && modalEntry("profileNameField"); }));
  // keyboardTypeOf takes the plain GTK widget, hence the step from the C++ wrapper to the C object
  // and its cast.
  EXPECT_EQ(keyboardTypeOf(GTK_WIDGET(modalEntry("profileNameField")->gobj())), KeyboardType::none);
  ASSERT_TRUE(pressModal("Cancel"));
  // The name dialog has to be gone before the next one opens, because modalEntry looks in
  // whichever modal is on top.
  ASSERT_TRUE(pumpUntilDone([] { return ModalLayer::top() == nullptr; }));
  profile.changePassword().detach();
  // Waits for the repeat field and then checks all three password fields of the same dialog.
  ASSERT_TRUE(pumpUntilDone([&] { return ModalLayer::top() && modalEntry("profileNewPasswordAgain"); }));
  for (const char* name : {"profileCurrentPassword", "profileNewPassword", "profileNewPasswordAgain"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(keyboardTypeOf(GTK_WIDGET(modalEntry(name)->gobj())), KeyboardType::none);
    EXPECT_FALSE(modalEntry(name)->get_visibility());
  }
  ASSERT_TRUE(pressModal("Cancel"));
  ASSERT_TRUE(pumpUntilDone([] { return ModalLayer::top() == nullptr; }));
}

TEST_F(SettingsHomeGuiTest, ThisDeviceShowsItsFactsAndTheAccountsActiveClients) {
  // The second login below comes before the page is opened, so the list of clients that the page
  // loads already includes the other device.
  signIn("demo1@example.com");
  // Another device of the account, as the server keeps its label.
  server_->call("POST", "/api/auth/login",
                {{"email", "demo1@example.com"}, {"password", "vantrel-demo"}, {"clientLabel", "v2.8.2-ubitouch · 720×1520@2"}});
  showHome();
  auto* home = openSettings();
  ASSERT_NE(home, nullptr);
  home->row("SettingsThisDeviceScreen")->tap();
  auto* page = waitForTop<SettingsThisDeviceScreen>();
  ASSERT_NE(page, nullptr);
  auto& card = page->card();
  // The facts about this device and the account's clients have separate ready flags. Both are
  // awaited, since the checks below read from the one and from the other.
  ASSERT_TRUE(pumpUntilDone([&] { return card.snapshotReady() && card.clientsLoaded(); }));
  EXPECT_NE(card.deviceLabel(), "…");
  // A result of 0 means that the line begins with the version label followed by "-linux". What
  // comes after it is not checked, and the whole line is printed on a failure.
  EXPECT_EQ(card.primaryLine().find(appVersionLabel() + "-linux"), 0u) << card.primaryLine();
  EXPECT_TRUE(has(card.clients(), "v2.8.2-ubitouch · 720×1520@2")) << "the account's other device";
  // Lowering the letters first catches "Unknown" and "UNKNOWN" as well.
  for (const auto& c : card.clients()) EXPECT_NE(asciiLowered(c), "unknown");
  shot("this_device");
}

TEST_F(SettingsHomeGuiTest, SignOutAsksFirstAndACancelKeepsTheSession) {
  signIn("demo2@example.com");
  showHome();
  auto* home = openSettings();
  ASSERT_NE(home, nullptr);
  home->signOutRow()->tap();
  ASSERT_TRUE(pumpUntilDone([] { return ModalLayer::top() != nullptr; }));
  shot("sign_out_dialog");
  ASSERT_TRUE(pressModal("Cancel"));
  ASSERT_TRUE(pumpUntilDone([] { return ModalLayer::top() == nullptr; }));
  EXPECT_TRUE(container_.read(sessionProvider).loggedIn()) << "a cancel changes nothing";
  EXPECT_EQ(appNavigator().top()->page.type, "SettingsScreen");

  // The cancel left the settings page on top, so the same pointer serves for the second round.
  home->signOutRow()->tap();
  ASSERT_TRUE(pumpUntilDone([] { return ModalLayer::top() != nullptr; }));
  ASSERT_TRUE(pressModal("Sign out"));
  ASSERT_TRUE(pumpUntilDone([&] { return !container_.read(sessionProvider).loggedIn(); }));
  ASSERT_TRUE(pumpUntilDone([] { return appNavigator().routes().size() == 1; })) << "back to the first page";
  // The clean-up can still be running when the session already counts as signed out. Waiting for
  // it here keeps it from overlapping with the fixture's tear-down.
  platform::blockOn(platform::state::notifierOf(container_, sessionProvider).whenSignOutCleanupDone());
}

TEST_F(SettingsHomeGuiTest, OnUbuntuTouchTheKeyboardRowShowsTheKeyboardsSummary) {
  signIn("demo2@example.com");
  {
    // This screen is built directly, without the navigator, and its block destroys it before the
    // environment becomes that of a phone. The second screen is built after the change, so the two
    // show the rows of the two kinds of session.
    SettingsScreen desktop;
    EXPECT_FALSE(desktop.keyboardRow());
    EXPECT_FALSE(desktop.adminRow()) << "no admin";
  }
  auto names = testsupport::ubuntuTouchSessionVariables();
  testsupport::ScopedEnvironment phone(names, {{"XDG_CURRENT_DESKTOP", "Lomiri"}, {"FORM_FACTOR", "handset"}});
  SettingsScreen home;
  ASSERT_TRUE(home.keyboardRow());
  for (const char* t : {"Keyboard", "Read aloud", "Car", "Notifications"}) {
    const auto titles = home.entryTitles();
    EXPECT_TRUE(has(titles, t)) << t;
  }
  EXPECT_EQ(home.keyboardSummary(), "Vantrel Keyboard · QWERTY");
  platform::blockOn(platform::state::notifierOf(container_, inAppKeyboardLayoutProvider).setLayout(InAppKeyboardLayout::azerty));
  // The existing screen gives the new summary at once. It is not built anew after a preference
  // changes.
  EXPECT_EQ(home.keyboardSummary(), "Vantrel Keyboard · AZERTY");
  platform::blockOn(platform::state::notifierOf(container_, inAppKeyboardSourceProvider).setSource(InAppKeyboardSource::system));
  // The layout is still AZERTY here, but the summary leaves it out when the system keyboard is the
  // source.
  EXPECT_EQ(home.keyboardSummary(), "System keyboard");
  // The summary function is called directly with its last argument true for Hungarian, so this
  // check does not depend on the language the app is set to.
  EXPECT_EQ(inAppKeyboardSettingsSummary(InAppKeyboardSource::vantrel, InAppKeyboardLayout::qwerty, true),
            "Vantrel-billentyűzet · QWERTY");
}

TEST_F(SettingsHomeGuiTest, HungarianAndBackRedrawHomeChatAndSettingsAtOnce) {
  signIn("demo1@example.com");
  auto& homeScreen = showHome();
  const std::string group = createGroup();
  // The list shows the new group before its words are taken.
  ASSERT_TRUE(pumpUntilDone([&] { return has(textsOf(homeScreen), "Lookers"); }));
  ASSERT_TRUE(pumpUntilIdle());
  // Works on a copy, so two readings can be compared by their texts and how often each occurs,
  // whatever the order of the rows.
  auto sorted = [](std::vector<std::string> v) {
    std::sort(v.begin(), v.end());
    return v;
  };
  // The English readings are taken while the choice is still "system", so the test relies on that
  // resolving to English here. They are the yardstick for both the Hungarian pages and the return
  // to English.
  const auto homeEn = textsOf(homeScreen);
  shot("language_home_en");
  pushChatPage(appNavigator(), group).detach();
  auto* chat = waitForTop<ChatScreen>();
  ASSERT_NE(chat, nullptr);
  // The empty chat's words come once its first fill is in: an idle loop may still be waiting for it.
  ASSERT_TRUE(pumpUntilDone([&] { return has(textsOf(*chat), "No messages yet"); }));
  ASSERT_TRUE(pumpUntilIdle());
  const auto chatEn = textsOf(*chat);
  shot("language_chat_en");
  auto* home = openSettings();
  ASSERT_NE(home, nullptr);
  const auto settingsEn = textsOf(*home);
  home->row("LanguageSettingsScreen")->tap();
  auto* language = waitForTop<LanguageSettingsScreen>();
  ASSERT_NE(language, nullptr);
  EXPECT_EQ(language->pageTitle(), "Language");
  EXPECT_EQ(language->highlighted(), AppLanguage::system);
  shot("language_page_en");

  language->row(AppLanguage::hu).tap();
  // Read straight after the tap with no pumping in between, so the choice must be stored by the
  // time tap returns.
  EXPECT_EQ(prefs_.prefs().getString("app_locale"), std::optional<std::string>("hu"));
  // The page itself redraws in Hungarian, and so does every page below it.
  language = waitForTop<LanguageSettingsScreen>();
  ASSERT_NE(language, nullptr);
  // The page type is the same before and after the switch, so the title is what tells that the
  // words have changed.
  ASSERT_TRUE(pumpUntilDone([&] { return language->pageTitle() == "Nyelv"; }));
  EXPECT_EQ(language->highlighted(), AppLanguage::hu);
  EXPECT_TRUE(has(textsOf(*language), "Magyar"));
  EXPECT_TRUE(has(textsOf(*language), "Angol"));
  shot("language_page_hu");
  popAppRoute(appNavigator());
  home = waitForTop<SettingsScreen>();
  ASSERT_NE(home, nullptr);
  const auto settingsHu = textsOf(*home);
  EXPECT_TRUE(has(settingsHu, "Beállítások"));
  EXPECT_TRUE(has(settingsHu, "Kijelentkezés"));
  EXPECT_EQ(home->row("LanguageSettingsScreen")->subtitleLabel()->get_text(), "Magyar");
  // Rows are ordered by their translated titles, so the last one changes with the language: "Sync
  // settings" in English, "Tárhely" in Hungarian.
  EXPECT_EQ(home->entryTitles().back(), "Tárhely") << "no Ubuntu Touch rows, so no \"Értesítések\" last";
  shot("settings_home_hu");
  popAppRoute(appNavigator());
  chat = waitForTop<ChatScreen>();
  ASSERT_NE(chat, nullptr);
  ASSERT_TRUE(pumpUntilDone([&] { return has(textsOf(*chat), "Még nincsenek üzenetek"); }));
  ASSERT_TRUE(pumpUntilIdle());
  const auto chatHu = textsOf(*chat);
  shot("language_chat_hu");
  popToHome(appNavigator());
  auto* homeHu = waitForTop<HomeScreen>();
  ASSERT_NE(homeHu, nullptr);
  // The rebuilt home fills its list again.
  ASSERT_TRUE(pumpUntilDone([&] { return has(textsOf(*homeHu), "Lookers") && textsOf(*homeHu).size() >= homeEn.size(); }));
  // The wait above asks for at least as many texts as in English, not for exactly as many. A
  // surplus therefore shows up in the size comparison below, under the name of the page, instead
  // of as a timeout.
  ASSERT_TRUE(pumpUntilIdle());
  const auto homeTextsHu = textsOf(*homeHu);
  shot("language_home_hu");

  // What stays the same in both languages is the users' own content (names, the group, the
  // message, the e-mail, the device's label) and the few texts whose owners give one form: the
  // short message time, the connection banner and the maker line.
  const std::set<std::string> content = {"Demo", "Demo One", "Demo Two", "Demo Pending wants to connect",
                                         "Hello, Demo Two!", "Now", "Say hi!", "Lookers", "demo1@example.com",
                                         "Made by Brennic"};
  // Compares the two readings page by page. For example, "Storage" among the Hungarian settings
  // texts would be reported, while "Lookers" passes because it is in the content set.
  for (const auto& [what, en, hu] : {std::tuple{"home", homeEn, homeTextsHu}, std::tuple{"chat", chatEn, chatHu},
                                     std::tuple{"settings", settingsEn, settingsHu}}) {
    SCOPED_TRACE(what);
    EXPECT_EQ(en.size(), hu.size()) << "the same page, other words";
    // The search covers the whole Hungarian page, not the same position, so reordered rows do not
    // matter. Texts that begin with "v2." are let through as device labels.
    for (const auto& t : en)
      if (has(hu, t) && !content.count(t) && t.rfind("v2.", 0) != 0) ADD_FAILURE() << "still English: " << t;
  }

  // And back to English from the language page.
  pushAppPage(appNavigator(), AppPage{"LanguageSettingsScreen", {}}).detach();
  language = waitForTop<LanguageSettingsScreen>();
  ASSERT_NE(language, nullptr);
  language->row(AppLanguage::en).tap();
  language = waitForTop<LanguageSettingsScreen>();
  // No assertion on the pointer stands before this wait, so the condition itself checks for null
  // and a missing page ends as a failed wait.
  ASSERT_TRUE(pumpUntilDone([&] { return language && language->pageTitle() == "Language"; }));
  popToHome(appNavigator());
  auto* homeBack = waitForTop<HomeScreen>();
  ASSERT_NE(homeBack, nullptr);
  // Polled because the home fills its list again after the switch. Sorting both sides lets the
  // rows come back in another order but not with other words or another number of them.
  EXPECT_TRUE(pumpUntilDone([&] { return sorted(textsOf(*homeBack)) == sorted(homeEn); }))
      << "back in English, the home reads as before";
  EXPECT_EQ(prefs_.prefs().getString("app_locale"), std::optional<std::string>("en"));
}

TEST_F(SettingsHomeGuiTest, TheDarkThemeReachesAnOpenChatAtOnceAndIsKept) {
  signIn("demo1@example.com");
  showHome();
  openGroupChat();
  auto* chat = waitForTop<ChatScreen>();
  ASSERT_NE(chat, nullptr);
  ASSERT_TRUE(pumpUntilIdle());
  // Reads the colour afresh from the same chat page each time it is called. The second call
  // happens while the look page covers the chat, so it shows that pages further down take the
  // theme as well.
  auto background = [&] {
    auto ctx = chat->get_style_context();
    return ctx->get_background_color(ctx->get_state());
  };
  const Gdk::RGBA light = background();
  pushAppPage(appNavigator(), AppPage{"SettingsAppStyleScreen", {}}).detach();
  auto* style = waitForTop<SettingsAppStyleScreen>();
  ASSERT_NE(style, nullptr);
  EXPECT_EQ(style->themePicker().value(), AppThemeMode::light);
  shot("app_style_light");
  style->themePicker().tapTile(2);
  // Nothing pumps the loop between the tap and this line, so the theme has to be applied within
  // the tap itself.
  EXPECT_TRUE(app_->darkThemeApplied()) << "no restart, no wait";
  EXPECT_EQ(style->themePicker().value(), AppThemeMode::dark);
  EXPECT_EQ(prefs_.prefs().getString("app_theme_mode"), std::optional<std::string>("dark"));
  shot("app_style_dark");
  // Comparing with an empty list, instead of checking for emptiness, makes a failure print the
  // labels concerned.
  EXPECT_EQ(testsupport::unreadableLabels(*window_), std::vector<std::string>{}) << "the look page";
  // The chat below has taken the dark colours already.
  const Gdk::RGBA dark = background();
  EXPECT_NE(dark.to_string(), light.to_string());
  // Each channel runs from 0 to 1, so the sum goes from 0 for black to 3 for white, and a smaller
  // sum means a darker background.
  EXPECT_LT(dark.get_red() + dark.get_green() + dark.get_blue(), light.get_red() + light.get_green() + light.get_blue());
  popAppRoute(appNavigator());
  // The pointer must be the same one: the chat was recoloured in place and not built again.
  ASSERT_EQ(waitForTop<ChatScreen>(), chat);
  shot("app_style_dark_chat");
  EXPECT_EQ(loadSavedAppThemeMode(), AppThemeMode::dark) << "the next start reads it back";
  // These pages are pushed on top of one another and not popped, so each one is opened while the
  // dark theme is already in force.
  for (const char* page : {"SettingsScreen", "LanguageSettingsScreen", "SettingsThisDeviceScreen"}) {
    pushAppPage(appNavigator(), AppPage{page, {}}).detach();
    ASSERT_TRUE(pumpUntilDone([&] { return appNavigator().top()->page.type == page && app_->visiblePage()->get_mapped(); }));
    shot(std::string(page) + "_dark");
    EXPECT_EQ(testsupport::unreadableLabels(*window_), std::vector<std::string>{}) << page;
  }
}

TEST_F(SettingsHomeGuiTest, TheLookPageShowsAndSetsTheChatPreferences) {
  signIn("demo2@example.com");
  showHome();
  pushAppPage(appNavigator(), AppPage{"SettingsAppStyleScreen", {}}).detach();
  auto* style = waitForTop<SettingsAppStyleScreen>();
  ASSERT_NE(style, nullptr);
  auto& c = container_;
  // Font size: the row shows the rounded size, the preview the size itself.
  platform::blockOn(platform::state::notifierOf(c, chatBubbleFontSizeProvider).setSize(15.5));
  // The label rounds while the preference keeps its fraction: 15.5 reads as "16", and the preview
  // still draws at 15.5.
  EXPECT_EQ(style->fontSizeText(), "16");
  EXPECT_DOUBLE_EQ(style->preview().size(), 15.5);
  // Moving the slider writes to the provider at once, so the value can be read on the next line
  // without pumping.
  style->fontSizeScale().set_value(20);
  EXPECT_DOUBLE_EQ(c.read(chatBubbleFontSizeProvider), 20);
  EXPECT_EQ(style->fontSizeText(), "20");
  style->fontWeightScale().set_value(700);
  EXPECT_EQ(c.read(chatBubbleFontWeightProvider), 700);
  EXPECT_EQ(style->fontWeightText(), "700");
  // The preview holds a font weight type and not the bare number, so the 700 goes through the same
  // conversion before the two are compared.
  EXPECT_EQ(style->preview().weight(), chatBubbleFontWeightOf(700));

  // A switch row sets its notifier; its subtitle says what the new value does.
  auto* anim = style->switchRow("BubbleAnim");
  ASSERT_NE(anim, nullptr);
  EXPECT_TRUE(anim->value());
  anim->tap();
  EXPECT_FALSE(c.read(chatBubbleAnimationsEnabledProvider));
  EXPECT_FALSE(anim->value());
  EXPECT_EQ(anim->subtitleLabel()->get_text(), "Messages appear and disappear instantly");
  EXPECT_EQ(prefs_.prefs().getBool("chat_bubble_animations"), std::optional<bool>(false));

  // Without link cards, the Instagram and TikTok switches cannot change but keep their values.
  auto* link = style->switchRow("Link");
  auto* tiktok = style->switchRow("TikTok");
  ASSERT_TRUE(link && tiktok);
  link->tap();
  EXPECT_FALSE(c.read(linkPreviewsEnabledProvider));
  EXPECT_FALSE(tiktok->enabled());
  tiktok->tap();
  // The tap on the row and the direct change of the switch are two separate ways in. Both must
  // leave the preference on while the row is disabled.
  tiktok->toggle().set_active(false);
  EXPECT_TRUE(c.read(tiktokPreviewsEnabledProvider));
  EXPECT_EQ(tiktok->subtitleLabel()->get_text(), "Show cards when someone shares a TikTok video");
  link->tap();
  EXPECT_TRUE(tiktok->enabled());
  // Turning link cards back on brings the row's old value back, because the dependent preference
  // was not overwritten in the meantime.
  EXPECT_TRUE(tiktok->value());
  shot("app_style_chats");
}

}  // namespace
