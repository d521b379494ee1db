/*
 * Checks the in-app navigation: the table that links route names, pages and parent pages, and the
 * rules for pushing, restoring and going back. A navigator holds the real route stack while a
 * shared observer keeps a separate record of named routes, and many tests compare the two because
 * they may differ on purpose. The observer outlives each navigator, so it has to be cleared around
 * every test that uses it.
 */
#include "application/core/shell/app_navigation.h"

#include <gtest/gtest.h>

#include <iterator>

#include "platform/async/main_context.h"
#include "platform/async/task.h"
#include "support/capture_uncaught.h"

using namespace vantrel;

namespace {

class NavigationTest : public ::testing::Test {
 protected:
  // The record is emptied first because the observer is shared between tests. The home page has no
  // route name, so it appears in names() as "-" and leaves the record empty.
  void SetUp() override {
    appNavigationStackObserver().clear();
    nav_.addObserver(&appNavigationStackObserver());
    nav_.setHomePage(homeScreenPage());
  }
  void TearDown() override { appNavigationStackObserver().clear(); }
  std::vector<std::string> record() const { return appNavigationStackObserver().stack(); }
  std::vector<std::string> names() const {
    std::vector<std::string> v;
    for (const auto& r : nav_.routes()) v.push_back(r->name.value_or("-"));
    return v;
  }
  // Pages a test leaves open fail their detached pushes when the navigator goes; those failures
  // are this test's and are taken here, before a later test's main loop would report them.
  struct LeftOpenPages {
    testsupport::CaptureUncaught failures;
    ~LeftOpenPages() { platform::drainMainContext(); }
  } leftOpen_;
  // Declared after leftOpen_ so that it is destroyed first. The failures of its open pushes are
  // then waiting when ~LeftOpenPages drains the main context, and `failures` still catches them
  // because a member is destroyed only after the destructor body has run.
  AppNavigator nav_;
};

using Names = std::vector<std::string>;

}  // namespace

TEST(RouteTable, NamesTypesAndParents) {
  // The table as the navigation rules give it, in its order: name, page opened, parent page.
  struct Row {
    const char* name;
    const char* type;
    const char* parent;  // empty: none
  } const expected[] = {
      {"settings", "SettingsScreen", ""},
      {"settings/profile", "SettingsProfileScreen", "SettingsScreen"},
      {"settings/this-device", "SettingsThisDeviceScreen", "SettingsScreen"},
      {"settings/app-style", "SettingsAppStyleScreen", "SettingsScreen"},
      {"settings/app-maker", "SettingsAppMakerScreen", "SettingsScreen"},
      {"settings/language", "LanguageSettingsScreen", "SettingsScreen"},
      {"settings/kitten", "SettingsKittenScreen", "SettingsScreen"},
      {"settings/journal", "SettingsJournalScreen", "SettingsScreen"},
      {"settings/privacy", "SettingsPrivacyScreen", "SettingsScreen"},
      {"settings/storage", "SettingsStorageScreen", "SettingsScreen"},
      {"settings/admin", "SettingsAdminScreen", "SettingsScreen"},
      {"settings/fun-facts", "SettingsFunFactsScreen", "SettingsScreen"},
      {"settings/debug", "DebugScreen", "SettingsScreen"},
      {"settings/privacy/sessions", "SessionsScreen", "SettingsPrivacyScreen"},
      {"settings/privacy/mfa", "SettingsMfaScreen", "SettingsPrivacyScreen"},
      {"settings/privacy/orlaine-peeks", "OrlaineLocationPeeksScreen", "SettingsPrivacyScreen"},
      {"settings/kitten/health-list", "KittenHealthListScreen", "SettingsKittenScreen"},
      {"settings/kitten/tracking", "KittenTrackingScreen", "SettingsKittenScreen"},
      {"settings/kitten/label-zones", "KittenLabelZonesScreen", "SettingsKittenScreen"},
      {"settings/kitten/house-geofence", "KittenHouseGeofenceScreen", "SettingsKittenScreen"},
      {"settings/kitten/viewers", "KittenViewersScreen", "SettingsKittenScreen"},
      {"settings/admin/hub", "AdminScreen", "SettingsAdminScreen"},
      {"settings/admin/feature-flags", "AdminFeatureFlagsScreen", "SettingsAdminScreen"},
      {"settings/admin/client-cutoff", "AdminClientCutoffScreen", "SettingsAdminScreen"},
      {"settings/admin/sticker-labels", "StickerLabelsScreen", "SettingsAdminScreen"},
      {"settings/admin/stickers", "AdminStickersScreen", "SettingsAdminScreen"},
      {"settings/admin/orlaine-debug", "OrlaineDebugScreen", "SettingsAdminScreen"},
      {"settings/people", "PeopleScreen", "SettingsScreen"},
      {"settings/new-group", "NewGroupScreen", "SettingsScreen"},
      {"settings/stats", "StatsScreen", "SettingsScreen"},
      {"settings/app-update", "AppUpdateScreen", "SettingsScreen"},
  };
  // The sizes must agree before the loop, which indexes both lists with the same position.
  ASSERT_EQ(appRouteNames().size(), std::size(expected));
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    const auto& row = expected[i];
    SCOPED_TRACE(row.name);
    EXPECT_EQ(appRouteNames()[i], row.name) << "at position " << i;
    auto page = pageForRoute(row.name);
    ASSERT_TRUE(page);
    EXPECT_EQ(page->type, row.type);
    auto parent = parentPageFor(*page);
    // A page without a parent is compared as an empty string, which matches the empty third
    // column.
    EXPECT_EQ(parent ? parent->type : std::string(), row.parent);
  }
  // The literal count also catches a row dropped from the code and from the table above together.
  EXPECT_EQ(appRouteNames().size(), 31u);
  // Round trip: the page opened for a name has to give back that same name, so no two names may
  // open an equal page.
  for (const auto& name : appRouteNames()) {
    auto page = pageForRoute(name);
    ASSERT_TRUE(page) << name;
    EXPECT_EQ(routeNameFor(*page), name);
  }
  EXPECT_EQ(parentPageFor(*pageForRoute("settings/privacy/mfa"))->type, "SettingsPrivacyScreen");
  EXPECT_FALSE(parentPageFor(*pageForRoute("settings")));
  EXPECT_FALSE(pageForRoute("chat/abc"));
  EXPECT_FALSE(pageForRoute("settings/"));
  EXPECT_FALSE(routeNameFor(chatScreenPage("abc")));
  // The type alone does not decide the name: the plain AppUpdateScreen is "settings/app-update",
  // but with the argument "forced" it has none.
  EXPECT_FALSE(routeNameFor({"AppUpdateScreen", "forced"}));
  // This name is not among the 31 of the table; it is resolved through the asynchronous lookup,
  // yet it has a name and a parent like the others.
  auto link = platform::blockOn(pageForRouteAsync("settings/privacy/link-device"));
  ASSERT_TRUE(link);
  EXPECT_EQ(link->type, "E2eLinkDeviceScreen");
  EXPECT_EQ(routeNameFor(*link), "settings/privacy/link-device");
  EXPECT_EQ(parentPageFor(*link)->type, "SettingsPrivacyScreen");
}

TEST_F(NavigationTest, StackRecordFollowsNamedPushesAndPops) {
  pushAppPage(nav_, *pageForRoute("settings")).detach();
  pushAppPage(nav_, {"SomeFeatureScreen", {}}).detach();  // no name: never recorded
  EXPECT_EQ(record(), Names{"settings"});
  // This removes the unnamed page, so the record must not lose "settings".
  nav_.pop();
  EXPECT_EQ(record(), Names{"settings"});
  pushAppPage(nav_, *pageForRoute("settings/privacy")).detach();
  pushAppPage(nav_, *pageForRoute("settings")).detach();
  // A replacement is not followed; popping a name that is not last removes its first entry.
  nav_.replaceTop(appMaterialRoute(*pageForRoute("settings/privacy"), {.routeName = "settings/privacy"}));
  EXPECT_EQ(record(), (Names{"settings", "settings/privacy", "settings"}));
  // The route popped here is named "settings/privacy" while the record ends in "settings". The
  // entry at index 1 goes, which leaves "settings" twice although the navigator holds it once.
  nav_.pop();
  EXPECT_EQ(record(), (Names{"settings", "settings"}));
}

TEST_F(NavigationTest, PushChatPageNeverStacksTheSameConversation) {
  auto first = pushChatPage(nav_, "A");
  EXPECT_EQ(record(), Names{"chat/A"});
  auto again = pushChatPage(nav_, "A");
  // The refused push is finished at once and without a value, so a caller waiting for the page's
  // result is not left hanging.
  EXPECT_TRUE(again.isDone());
  EXPECT_FALSE(platform::blockOn(std::move(again)).has_value());
  EXPECT_EQ(record(), Names{"chat/A"});
  // The home page and one conversation.
  EXPECT_EQ(nav_.routes().size(), 2u);
  EXPECT_EQ(nav_.top()->backFallback->type, "HomeScreen");
  first.detach();
}

TEST_F(NavigationTest, PushChatPagePopsDuplicateCopies) {
  pushAppPage(nav_, *pageForRoute("settings")).detach();
  // Two routes of the same conversation, as a replay could leave them.
  for (int i = 0; i < 2; ++i) nav_.push(appMaterialRoute(chatScreenPage("A"), {.routeName = "chat/A"})).detach();
  EXPECT_EQ(record(), (Names{"settings", "chat/A", "chat/A"}));
  // With two copies on the stack, asking for the conversation again must leave exactly one, and
  // the settings page below it must survive.
  pushChatPage(nav_, "A").detach();
  EXPECT_EQ(record(), (Names{"settings", "chat/A"}));
  EXPECT_EQ(names(), (Names{"-", "settings", "chat/A"}));
  // From deeper in the stack, it returns to the existing copy.
  pushAppPage(nav_, *pageForRoute("settings/privacy")).detach();
  // The privacy page lies above the conversation and is removed on the way back to it.
  pushChatPage(nav_, "A").detach();
  EXPECT_EQ(names(), (Names{"-", "settings", "chat/A"}));
}

TEST_F(NavigationTest, RestoreSkipsConversationsAndPushesTheRestAtOnce) {
  // Of the four saved names, "chat/x" is a conversation and "nowhere" opens no page, so two pushes
  // remain and their order is kept.
  platform::blockOn(restoreSavedRoutes(nav_, {"chat/x", "settings", "nowhere", "settings/privacy"}));
  EXPECT_EQ(names(), (Names{"-", "settings", "settings/privacy"}));
  EXPECT_EQ(nav_.routes().size(), 3u);  // two pages pushed
  EXPECT_FALSE(nav_.top()->animate);
  EXPECT_EQ(record(), (Names{"settings", "settings/privacy"}));
}

TEST_F(NavigationTest, RestoreStopsWhenTheViewIsGone) {
  nav_.setAttached(false);
  platform::blockOn(restoreSavedRoutes(nav_, {"settings"}));
  // Only the home page from SetUp is left, as a detached navigator takes no restored pages.
  EXPECT_EQ(nav_.routes().size(), 1u);
}

// Uses its own navigator without a home page, so that the route under test is the first one and
// cannot simply be popped.
TEST(PopAppRoute, FallbackReplacesOrGoesHome) {
  struct Case {
    Names recordBefore;
    bool replaced;
  } cases[] = {
      {{"settings"}, true},
      {{"settings/privacy"}, true},
      {{}, false},
  };
  for (const auto& c : cases) {
    appNavigationStackObserver().clear();
    AppNavigator nav;
    // A lone route that cannot pop, falling back to the privacy page.
    nav.push(appMaterialRoute(*pageForRoute("settings/privacy/mfa"),
                              {.backFallback = AppPage{"SettingsPrivacyScreen", {}},
                               .routeName = "settings/privacy/mfa"}))
        .detach();
    // The record is seeded by hand, and the observer is attached only after the push above.
    // Otherwise "settings/privacy/mfa" would be in the record too and the empty case could not be
    // tested.
    for (const auto& n : c.recordBefore) appNavigationStackObserver().didPush(AppRoute{.name = n}, nullptr);
    nav.addObserver(&appNavigationStackObserver());
    popAppRoute(nav);
    if (c.replaced) {
      EXPECT_EQ(nav.top()->page.type, "SettingsPrivacyScreen");
      EXPECT_EQ(nav.top()->name, "settings/privacy");
      // The replacement gets a fallback of its own, one level further up: from the mfa page to
      // privacy, and from there to settings.
      EXPECT_EQ(nav.top()->backFallback->type, "SettingsScreen");
    } else {
      EXPECT_EQ(nav.top()->page.type, "SettingsMfaScreen");  // popToHome: already the first route
    }
  }
  appNavigationStackObserver().clear();
}

TEST_F(NavigationTest, PopAppRouteAsksTheHomeShellWithoutFallback) {
  int asked = 0;
  // The handler counts before it throws, so the test can tell a handler that failed from one that
  // was not asked.
  setHomeShellBackHandler([&asked]() -> bool {
    ++asked;
    throw std::runtime_error("home shell gone");
  });
  popAppRoute(nav_);  // a failing handler ends in popToHome
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(nav_.routes().size(), 1u);
  // The handler refers to the local `asked`, so it must be removed before that variable goes out
  // of scope.
  setHomeShellBackHandler({});
}
