// The home's preferences, the rail's states and badges, and the share sheet, under Xvfb against
// the devserver: a switch on the settings pages changes the home in the same window at once.
#include "application/core/appearance/seasonal_calendar.h"
#include "application/core/appearance/seasonal_theme.h"
#include "application/core/data/conversations_notifier.h"
#include "application/core/data/feedback_tickets_notifier.h"
#include "application/core/home/home_prefs.h"
#include "application/screens/home/share_to_chat_sheet.h"
#include "application/screens/settings/home/settings_screen.h"
#include "application/screens/settings/kit/settings_tiles.h"
#include "application/screens/settings/pages/settings_app_style_screen.h"
#include "application/widgets/home/home_ambient_decor.h"
#include "application/widgets/kit/count_badge.h"
#include "application/widgets/list/recycling_list_view.h"
#include "application/widgets/shell/app_bottom_sheet.h"
#include "application/widgets/weather_ui/home_weather_chip.h"
#include "platform/http/client.h"
#include "support/scoped_test_prefs.h"
#include "support/test_env.h"
#include "support/widget_snapshot.h"
#include "tests/application/screens/home/home_screen_gui_fixture.h"

namespace home_screen_gui {
namespace {

constexpr const char* kReference = "tests/application/screens/home/reference";

bool hasKey(HomeScreen& home, const std::string& key) {
  const auto& keys = home.homeList()->keys();
  return std::find(keys.begin(), keys.end(), key) != keys.end();
}

template <class Page>
Page* waitForPage(VantrelApp* app) {
  Page* page = nullptr;
  pumpUntilDone([&] { return (page = dynamic_cast<Page*>(app->visiblePage())) != nullptr; });
  return page;
}

}  // namespace

TEST_F(HomeGuiTest, EveryHomeSwitchOfTheSettingsPagesChangesTheOpenHomeAtOnce) {
  testsupport::ScopedTestPrefs prefs(dir_.path());
  layout(AppLayoutPreference::mobile);
  signIn("demo1@example.com");
  auto& home = showHome();
  ASSERT_TRUE(pumpUntilDone([&] { return home.homeList() && hasKey(home, "#header") && hasKey(home, "#people"); }));
  ASSERT_TRUE(pumpUntilDone([&] { return mappedNamed(home.homeList(), "NewGroupAction") != nullptr; }));
  ASSERT_NE(home.ambientDecor(), nullptr);
  EXPECT_TRUE(home.ambientDecor()->enabled());
  // The top right corner lies in the lavender glow.
  auto corner = [&] { return testsupport::drawnPixel(home, home.get_allocated_width() - 4, 4); };
  // Read once the decor has drawn (under load the first frames of the home come before it).
  ASSERT_TRUE(pumpUntilDone([&] {
    const auto c = corner();
    return c[2] > c[1];
  })) << "the glow there is lavender";
  const auto withGlow = corner();

  pushAppPage(appNavigator(), AppPage{"SettingsAppStyleScreen", {}}).detach();
  auto* style = waitForPage<SettingsAppStyleScreen>(app_);
  ASSERT_NE(style, nullptr);
  EXPECT_EQ(style->greetingSubtitle(), "Size of the date, greeting, name, and weather on Home (Default)");
  ASSERT_TRUE(pumpUntilIdle());
  shot("app_style_home_section");

  // Decorations: the glows behind the compact home tab go, and come back.
  auto* decor = style->switchRow("HomeAmbient");
  ASSERT_NE(decor, nullptr);
  decor->tap();
  EXPECT_FALSE(home.ambientDecor()->enabled());
  EXPECT_EQ(prefs.prefs().getBool("home_ambient_decor_v1"), std::optional<bool>(false));

  // The greeting: hidden takes the header row away, small brings it back at its own height.
  style->greetingPicker().tapTile(3);
  EXPECT_EQ(style->greetingSubtitle(), "Size of the date, greeting, name, and weather on Home (Hidden)");
  EXPECT_FALSE(hasKey(home, "#header"));
  EXPECT_EQ(prefs.prefs().getString("home_greeting_mode"), std::optional<std::string>("hidden"));
  style->greetingPicker().tapTile(1);
  EXPECT_TRUE(hasKey(home, "#header"));
  style->greetingPicker().tapTile(0);
  EXPECT_EQ(prefs.prefs().getString("home_greeting_mode"), std::optional<std::string>("default"));

  // The group card: gone from the home, and the settings home offers "Start a group chat".
  auto* group = style->switchRow("HideGroupChat");
  ASSERT_NE(group, nullptr);
  group->tap();
  ASSERT_TRUE(pumpUntilDone([&] {
    return findWidget<Gtk::Widget>(home.homeList(), [](Gtk::Widget& w) { return w.get_name() == "NewGroupAction"; }) ==
           nullptr;
  }));
  popAppRoute(appNavigator());
  pushAppPage(appNavigator(), AppPage{"SettingsScreen", {}}).detach();
  auto* settings = waitForPage<SettingsScreen>(app_);
  ASSERT_NE(settings, nullptr);
  EXPECT_NE(settings->row("NewGroupScreen"), nullptr);
  // Not an Ubuntu Touch session: no people switch here.
  EXPECT_EQ(settings->hidePeopleSwitch(), nullptr);
  platform::state::notifierOf(container_, hideGroupChatCardOnHomeProvider).setHidden(false);
  ASSERT_TRUE(pumpUntilDone([&] { return settings->row("NewGroupScreen") == nullptr; }))
      << "the settings home follows the flag while it is open";
  popAppRoute(appNavigator());
  ASSERT_TRUE(pumpUntilDone([&] { return mappedNamed(home.homeList(), "NewGroupAction") != nullptr; }));
  // Still without its glows: the page's own plain colour (#FBFAFF in the light theme), once the
  // page above has gone.
  ASSERT_TRUE(pumpUntilDone([&] { return corner()[0] > 0; }));
  EXPECT_EQ(corner(), (std::array<int, 3>{0xFB, 0xFA, 0xFF}));
  platform::state::notifierOf(container_, homeAmbientDecorEnabledProvider).setEnabled(true);
  EXPECT_EQ(corner(), withGlow);
}

TEST_F(HomeGuiTest, HidePeopleOnHomeInAnUbuntuTouchSessionTakesTheStripAwayAndOffersThePeoplePage) {
  testsupport::ScopedTestPrefs prefs(dir_.path());
  // A converged Ubuntu Touch session: the session's own layout choice still holds.
  testsupport::ScopedEnvironment touch(testsupport::ubuntuTouchSessionVariables(), {{"FORM_FACTOR", "desktop"}});
  layout(AppLayoutPreference::mobile);
  signIn("demo1@example.com");
  auto& home = showHome();
  ASSERT_TRUE(pumpUntilDone([&] { return home.homeList() && hasKey(home, "#people"); }));
  pushAppPage(appNavigator(), AppPage{"SettingsScreen", {}}).detach();
  auto* settings = waitForPage<SettingsScreen>(app_);
  ASSERT_NE(settings, nullptr);
  ASSERT_NE(settings->hidePeopleSwitch(), nullptr);
  EXPECT_EQ(settings->row("PeopleScreen"), nullptr);
  settings->hidePeopleSwitch()->tap();
  EXPECT_FALSE(hasKey(home, "#people")) << "the strip goes at once";
  ASSERT_TRUE(pumpUntilDone([&] { return settings->row("PeopleScreen") != nullptr; })) << "the People entry appears";
  EXPECT_EQ(prefs.prefs().getBool("hide_people_panel_on_home"), std::optional<bool>(true));
  settings->hidePeopleSwitch()->tap();
  EXPECT_TRUE(hasKey(home, "#people"));
  ASSERT_TRUE(pumpUntilDone([&] { return settings->row("PeopleScreen") == nullptr; }));
}

TEST_F(HomeGuiTest, TheHomeShowsItsGlowsAndTheSeasonalLayer) {
  layout(AppLayoutPreference::mobile);
  signIn("demo1@example.com");
  auto& home = showHome();
  ASSERT_TRUE(pumpUntilDone([&] { return home.homeList() && hasKey(home, "#header"); }));
  ASSERT_TRUE(pumpUntilIdle());
  EXPECT_TRUE(home.ambientDecor()->enabled());
  shot("decor_ambient");
  // An administrator's preview stands for a seasonal event: the layer lies over the home.
  platform::state::notifierOf(container_, seasonalPreviewProvider).preview(SeasonalThemeId::christmas);
  ASSERT_TRUE(pumpUntilDone([&] { return home.seasonalDecor().selection().has_value(); }));
  home.seasonalDecor().holdPhaseForTesting(0.25);
  ASSERT_TRUE(testsupport::pumpUntilPainted(*window_));
  EXPECT_TRUE(home.seasonalDecor().get_mapped());
  shot("decor_seasonal");
  // The layer alone: the home below it shows today's date.
  EXPECT_TRUE(testsupport::looksLikeReference(home.seasonalDecor(), kReference, "home", "home_decor_seasonal"));
  // The preview's end takes it away at once.
  platform::state::notifierOf(container_, seasonalPreviewProvider).clear();
  ASSERT_TRUE(pumpUntilDone([&] { return !home.seasonalDecor().selection().has_value(); }));
  EXPECT_FALSE(home.seasonalDecor().get_visible());
}

TEST_F(HomeGuiTest, TurningOffTheAppDecorationSnoozesTodaysEventOnTheHomeAndTheSwitchStaysOn) {
  testsupport::ScopedTestPrefs prefs(dir_.path());
  platform::state::notifierOf(container_, seasonalTouchesEnabledProvider).setEnabled(true);  // the fixture's is off
  layout(AppLayoutPreference::mobile);
  signIn("demo1@example.com");
  auto& home = showHome();
  // Held still: a running full-window animation would keep the test's main loop busy.
  home.seasonalDecor().holdPhaseForTesting(0.25);
  // Today is the signed-in user's birthday.
  AppUser me = *container_.read(sessionProvider).me;
  me.birthday = mmDdOf(localDateOf(platform::clock().wallNow()));
  platform::state::notifierOf(container_, sessionProvider).setSession(SessionState::online(me));
  ASSERT_TRUE(pumpUntilDone([&] {
    const auto& s = home.seasonalDecor().selection();
    return s && s->themeId == SeasonalThemeId::birthday;
  }));
  pushAppPage(appNavigator(), AppPage{"SettingsAppStyleScreen", {}}).detach();
  auto* style = waitForPage<SettingsAppStyleScreen>(app_);
  ASSERT_NE(style, nullptr);
  ASSERT_TRUE(pumpUntilIdle());
  ASSERT_TRUE(container_.read(chatSeasonalThemeProvider(std::nullopt)).has_value());
  EXPECT_TRUE(style->seasonalSnoozeRow().get_visible());
  EXPECT_TRUE(style->seasonalSnoozeRow().get_mapped());
  style->seasonalSnoozeRow().tap();
  EXPECT_FALSE(home.seasonalDecor().selection().has_value()) << "the home's decoration stops at once";
  EXPECT_FALSE(style->seasonalSnoozeRow().get_visible()) << "the row goes with it";
  EXPECT_TRUE(style->switchRow("SeasonalTouches")->value());
  EXPECT_TRUE(prefs.prefs().getString("seasonal_snooze_event_v1").has_value());
}

TEST_F(HomeGuiTest, TheRailShowsLoadingThenRetryAndRecovers) {
  layout(AppLayoutPreference::desktop);
  signIn("demo1@example.com");
  // The first list load fails twice (the load and its one retry of the client, if any).
  server_->call("POST", "/api/dev/chat/http-faults",
                {{"method", "GET"}, {"path", "/api/conversations"}, {"statuses", {500, 500, 500}}});
  server_->call("POST", "/api/dev/delays", {{"responseMs", 600}});
  auto& home = showHome();
  ASSERT_TRUE(pumpUntilDone([&] { return home.rail() != nullptr; }));
  EXPECT_EQ(home.rail()->bodyState(), "loading");
  // The empty home's greeting does not wait for the list.
  ASSERT_TRUE(pumpUntilDone([&] {
    return home.rail()->bodyState() != "loading" ||
           (home.homeList() && findWidget<HomeWeatherChip>(home.homeList(), [](auto&) { return true; }));
  }));
  EXPECT_EQ(home.rail()->bodyState(), "loading") << "the greeting came only with the list";
  shot("rail_loading");
  platform::state::notifierOf(container_, appThemeModeProvider).set(AppThemeMode::dark);
  ASSERT_TRUE(pumpUntilDone([&] { return app_->darkThemeApplied(); }));
  // The server's delays give the loading state time for this look, which only a busy machine outlasts.
  if (home.rail()->bodyState() == "loading") shot("rail_loading_dark");
  platform::state::notifierOf(container_, appThemeModeProvider).set(AppThemeMode::light);
  const bool failed = pumpUntilDone([&] { return home.rail()->bodyState() == "error"; });
  server_->call("POST", "/api/dev/delays", {{"responseMs", 0}});
  ASSERT_TRUE(failed) << home.rail()->bodyState();
  EXPECT_TRUE(home.rail()->keys().empty()) << "no module entries without the list";
  EXPECT_EQ(home.rail()->retryButton().get_tooltip_text(), "Retry");
  ASSERT_TRUE(pumpUntilIdle());
  EXPECT_TRUE(testsupport::looksLikeReference(*home.rail(), kReference, "home", "rail_retry"));
  server_->call("POST", "/api/dev/chat/reset-faults", json::object());
  home.rail()->retryButton().clicked();
  ASSERT_TRUE(pumpUntilDone([&] { return home.rail()->bodyState() == "data" && home.rail()->keys().size() >= 5; }));
}

TEST_F(HomeGuiTest, TheRailBadgesCountOpenBugsAndOpenFeatureRequests) {
  layout(AppLayoutPreference::desktop);
  signIn("demo1@example.com");
  auto file = [&](const std::string& kind) {
    return server_->call("POST", "/api/feedback", {{"kind", kind}, {"body", kind + " ticket"}}, token_)["ticket"];
  };
  file("bug");
  const auto resolvedBug = file("bug");
  file("feature");
  file("feature");
  server_->call("PATCH", "/api/feedback/" + resolvedBug["id"].get<std::string>() + "/resolve",
                {{"buildVersion", "1.0.0"}}, token_);
  auto& home = showHome();
  ASSERT_TRUE(pumpUntilDone([&] { return home.rail() && home.rail()->bodyState() == "data"; }));
  ASSERT_TRUE(pumpUntilDone([&] { return home.rail()->ticketCounts().openBugs.has_value(); }));
  EXPECT_EQ(home.rail()->ticketCounts(), (RailTicketCounts{.openBugs = 1, .openFeatureRequests = 2}));
  auto* bugs = findWidget<Gtk::Label>(&home.rail()->feedbackEntry(), [](Gtk::Label& l) { return l.get_name() == "RailBugBadge"; });
  auto* features =
      findWidget<Gtk::Label>(&home.rail()->feedbackEntry(), [](Gtk::Label& l) { return l.get_name() == "RailFeatureBadge"; });
  ASSERT_TRUE(bugs && features);
  EXPECT_EQ(bugs->get_text(), "1");
  EXPECT_EQ(features->get_text(), "2");
  EXPECT_TRUE(bugs->get_mapped() && features->get_mapped());
  EXPECT_EQ(bugs->get_halign(), Gtk::ALIGN_END) << "bugs at the top right";
  EXPECT_EQ(features->get_halign(), Gtk::ALIGN_START) << "requests at the top left";
  ASSERT_TRUE(pumpUntilIdle());
  EXPECT_TRUE(testsupport::looksLikeReference(home.rail()->footer(), kReference, "home", "rail_footer_badges"));
  // A new bug arrives through the push; the last open request resolved takes its badge away.
  file("bug");
  ASSERT_TRUE(pumpUntilDone([&] { return home.rail()->ticketCounts().openBugs == std::optional<std::int64_t>(2); }));
  EXPECT_EQ(bugs->get_text(), "2");
  // The home entry holds the ring while nothing is selected, a chat takes it.
  EXPECT_TRUE(home.rail()->homeEntry().get_style_context()->has_class("selected"));
  ASSERT_TRUE(pumpUntilIdle());
  EXPECT_TRUE(testsupport::looksLikeReference(home.rail()->homeEntry(), kReference, "home", "rail_home_selected"));
  const std::string chat = directWith("demo2@example.com");
  home.selectWindowsConversation(chat);
  EXPECT_FALSE(home.rail()->homeEntry().get_style_context()->has_class("selected"));
  // The new style is taken up as a frame paints.
  ASSERT_TRUE(pumpUntilIdle());
  ASSERT_TRUE(testsupport::pumpUntilPainted(*window_));
  EXPECT_TRUE(testsupport::looksLikeReference(home.rail()->homeEntry(), kReference, "home", "rail_home_unselected"));
  ASSERT_NE(home.rail()->list().rowWidget(chat), nullptr);
  EXPECT_TRUE(home.rail()->list().rowWidget(chat)->get_style_context()->has_class("selected")) << "the chat takes the ring";
  EXPECT_TRUE(testsupport::looksLikeReference(*home.rail()->list().rowWidget(chat), kReference, "home", "rail_chat_selected"));
  home.selectWindowsConversation(std::nullopt);
  EXPECT_TRUE(home.rail()->homeEntry().get_style_context()->has_class("selected"));
}

TEST_F(HomeGuiTest, ARailChatCountsItsUnreadMessagesAndANewCountOfTheSameWidthOnlyRepaints) {
  layout(AppLayoutPreference::desktop);
  signIn("demo1@example.com");
  const std::string chat = directWith("demo2@example.com");
  const std::string peerToken = server_->login("demo2@example.com")["accessToken"];
  auto say = [&](const std::string& text) {
    server_->call("POST", "/api/conversations/" + chat + "/messages", {{"type", "text"}, {"text", text}}, peerToken);
  };
  auto& home = showHome();
  ASSERT_TRUE(pumpUntilDone([&] { return home.rail() && home.rail()->bodyState() == "data"; }));
  CountBadge* badge = nullptr;
  auto shows = [&](const std::string& count) {
    return pumpUntilDone([&] {
      auto* item = home.rail()->list().rowWidget(chat);
      badge = item ? findWidget<CountBadge>(item, [](CountBadge& b) { return b.get_name() == "RailUnreadBadge"; })
                   : nullptr;
      return badge && badge->get_mapped() && badge->text() == count;
    });
  };
  // Until the list's refreshes for what came so far (a new chat is listed by one) are over.
  auto settled = [&] {
    auto& list = platform::state::notifierOf(container_, conversationsProvider);
    return pumpUntilDone([&] { return !list.eventRefreshQueued() && platform::http::exchangesInFlight() == 0; }) &&
           pumpUntilIdle();
  };
  say("one");
  ASSERT_TRUE(shows("1"));
  ASSERT_TRUE(settled());
  // Shown is not yet placed: the badge's first allocation waits for the next frame.
  ASSERT_TRUE(pumpUntilDone([&] { return badge->get_allocation().get_x() >= 0 && badge->get_allocated_width() > 1; }));
  ASSERT_TRUE(pumpUntilIdle());
  // And a frame has passed: a layout queued before it (what the first count changed) is done, not
  // still waiting for the frame clock's next tick, which an idle loop does not wait for.
  testsupport::PointerShield shield(*window_);
  ASSERT_TRUE(testsupport::pumpUntilPainted(*window_));
  // The next count repaints the badge where it is: the window is not laid out again.
  int layouts = 0;
  int paints = 0;
  double widestAvatarPaint = 0;  // the widest area of the avatar beneath painted again
  auto counted = window_->signal_size_allocate().connect([&](Gtk::Allocation&) { ++layouts; });
  auto* avatar = findWidget<AvatarView>(home.rail()->list().rowWidget(chat), [](AvatarView&) { return true; });
  ASSERT_NE(avatar, nullptr);
  auto under = avatar->signal_draw().connect(
      [&](const Cairo::RefPtr<Cairo::Context>& cr) {
        double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
        cr->get_clip_extents(x1, y1, x2, y2);
        widestAvatarPaint = std::max(widestAvatarPaint, x2 - x1);
        return false;
      },
      false);
  auto painted = badge->signal_draw().connect([&](const Cairo::RefPtr<Cairo::Context>&) { return ++paints, false; }, false);
  testsupport::ExposeWatch exposes(*window_);
  ::testing::AssertionResult drawnAsReference = ::testing::AssertionFailure() << "the count never showed 2";
  int roundLayouts = 0;
  double roundWidest = 0;
  const std::vector<std::pair<std::string, std::string>> rounds = {{"two", "2"}, {"three", "3"}, {"four", "4"}};
  for (const auto& [text, count] : rounds) {
    exposes.reset();
    layouts = paints = 0;
    widestAvatarPaint = 0;
    say(text);
    ASSERT_TRUE(shows(count));
    ASSERT_TRUE(pumpUntilDone([&] { return paints > 0; })) << "the new count was never painted";
    ASSERT_TRUE(pumpUntilIdle());
    roundLayouts = layouts;
    roundWidest = widestAvatarPaint;
    // Drawn from the same style as a label of the count was (the reference is that label's, of
    // "2"); drawn here, after the round's figures are taken, as that drawing paints the avatar too.
    if (count == "2")
      drawnAsReference =
          testsupport::looksLikeReference(*home.rail()->list().rowWidget(chat), kReference, "home", "rail_chat_unread");
    if (exposes.cleanRound()) break;
  }
  counted.disconnect();
  painted.disconnect();
  under.disconnect();
  EXPECT_TRUE(drawnAsReference);
  ASSERT_EQ(exposes.exposes(), 0) << "the display exposed the window in every round";
  EXPECT_EQ(roundLayouts, 0) << "laid out " << roundLayouts << " times";
  EXPECT_LE(roundWidest, badge->get_allocated_width()) << "the avatar beneath was painted beyond the badge";
}

TEST_F(HomeGuiTest, TheShareSheetLabelsAnAlbumLinkAndShowsThePartnersPicture) {
  layout(AppLayoutPreference::mobile);
  signIn("demo1@example.com");
  const std::string picture = seedPicture(0x2E7D32FF);
  server_->call("POST", "/api/dev/user-update", {{"email", "demo2@example.com"}, {"changes", {{"avatarUrl", picture}}}});
  const std::string direct = directWith("demo2@example.com");
  auto& home = showHome();
  ASSERT_TRUE(pumpUntilDone([&] { return home.homeList() && hasKey(home, direct); }));
  refreshUsers();
  const std::string link = "https://vantrel.example/a/alb1?t=tok#k=AAAA";
  showIncomingShareSheet(&home, container_, {{.path = "look " + link, .type = "galleryAlbum", .name = ""}}).detach();
  Gtk::Label* preview = nullptr;
  ASSERT_TRUE(pumpUntilDone([&] {
    preview = findWidget<Gtk::Label>(topModal(), [](Gtk::Label& l) { return l.get_name() == "ShareTextPreview"; });
    return preview != nullptr;
  }));
  EXPECT_EQ(preview->get_text(), "Gallery share to chat") << "the album's label, not the raw link";
  EXPECT_EQ(findWidget<Gtk::Widget>(topModal(), [](Gtk::Widget& w) { return w.get_name() == "ShareToMediaBank"; }),
            nullptr)
      << "a text-only batch has no media-bank row";
  // The one-to-one row shows the partner's own picture.
  AvatarView* avatar = nullptr;
  ASSERT_TRUE(pumpUntilDone([&] {
    avatar = findWidget<AvatarView>(topModal(), [](AvatarView& a) { return a.showsPicture(); });
    return avatar != nullptr;
  }));
  EXPECT_EQ(avatar->pictureUrl(), std::optional<std::string>(picture));
  ASSERT_TRUE(pumpUntilIdle());
  EXPECT_TRUE(testsupport::looksLikeReference(*topModal(), kReference, "home", "share_sheet_album"));
  closeAppBottomSheet();
  ASSERT_TRUE(pumpUntilDone([&] { return ModalLayer::top() == nullptr; }));
}

}  // namespace home_screen_gui
