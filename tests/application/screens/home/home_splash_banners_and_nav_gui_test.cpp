// The home's frame against the devserver under Xvfb: the splash hold for a saved chat, one
// status banner at a time, the compact nav bar's ink and the icon buttons' hover texts.
#include "application/core/chat/chat_controller.h"
#include "application/core/home/home_prefs.h"
#include "support/icon_buttons.h"
#include "application/screens/chat/chat_screen.h"
#include "application/widgets/composer/composer_view.h"
#include "tests/application/screens/home/home_screen_gui_fixture.h"

using namespace vantrel;
using nlohmann::json;
using testsupport::pumpUntilDone;
using testsupport::pumpUntilIdle;
using namespace home_screen_gui;

// The restore must load the chat before pushing its page, and a look taken after the push could
// not tell, as the messages might have arrived in between. So a navigator observer records the
// chat's state inside didPush itself, and the test compares that record once the page is on the
// stack.
TEST_F(HomeGuiTest, SplashHoldsUntilTheSavedChatIsReopened) {
  // The reset takes no container, so the cached position is not bound to this test's one; the
  // position read at start must be the one saved below.
  resetSessionPositionCacheForTesting();
  // The 1.2 s the restore gives the chat is short for a sanitized build on a loaded machine.
  HomeScreen::setWarmLimitsForTesting(std::chrono::milliseconds(20000));
  // The limits are set through a static call and would outlive this test. A destructor puts them
  // back even when an ASSERT returns from the body early.
  struct WarmLimitsBack {
    ~WarmLimitsBack() { HomeScreen::setWarmLimitsForTesting(std::nullopt); }
  } warmLimitsBack;
  layout(AppLayoutPreference::mobile);
  signIn("demo1@example.com");
  const std::string direct = directWith("demo2@example.com");
  // Both the setting and the saved position are waited for here, because the app created further
  // down reads them as it starts.
  platform::blockOn(platform::state::notifierOf(container_, openLastTabOnStartProvider).setEnabled(true));
  platform::blockOn(saveSessionPosition(direct, 0, {}));
  // What the chat holds at the moment its page is pushed.
  struct ChatAtPush : NavigatorObserver {
    platform::state::ProviderContainer& c;
    std::string name, id;
    // Three states: empty until the chat's page is pushed, false when it came without loaded
    // content, true when the content was there. An empty value at the end fails the comparison
    // too.
    std::optional<bool> ready;
    ChatAtPush(platform::state::ProviderContainer& c, std::string id) : c(c), name("chat/" + id), id(std::move(id)) {}
    void didPush(const AppRoute& route, const AppRoute*) override {
      // Only the first push of this chat's page counts. Whether the provider exists is asked
      // before it is read, so a chat nobody has warmed is recorded as not ready.
      if (ready || route.name != name || !c.exists(chatProvider(id))) {
        if (!ready && route.name == name) ready = false;
        return;
      }
      const ChatState& chat = c.read(chatProvider(id));
      // A chat that is still loading but already has messages counts as ready, and so does one
      // that finished loading with none.
      ready = !chat.loading || !chat.messages.empty();
    }
  } atPush(container_, direct);
  app_ = Gtk::make_managed<VantrelApp>(container_);
  appNavigator().addObserver(&atPush);  // after the app set up its own
  window_->add(*app_);
  window_->show_all();
  HomeScreen* home = nullptr;
  ASSERT_TRUE(pumpUntilDone([&] { return (home = dynamic_cast<HomeScreen*>(app_->visiblePage())) != nullptr; }));
  // By the time the home is first seen the restore may already be through, so either the hold is
  // still on or some page is already on the stack.
  EXPECT_TRUE(home->splashHold() || !appNavigationStackObserver().stack().empty())
      << "the splash stays until the chat is pushed";
  ASSERT_TRUE(pumpUntilDone([&] {
    const auto stack = appNavigationStackObserver().stack();
    return !stack.empty() && stack.back() == "chat/" + direct;
  }));
  appNavigator().removeObserver(&atPush);
  // The chat was warmed before its page came: it opens on its loaded messages.
  EXPECT_EQ(atPush.ready, std::optional<bool>(true)) << "the page came before its messages";
  // The hold is waited for on its own: the page being on the stack does not mean the splash has
  // been let go yet.
  EXPECT_TRUE(pumpUntilDone([&] { return !home->splashHold(); }));
  platform::blockOn(platform::state::notifierOf(container_, openLastTabOnStartProvider).setEnabled(false));
}

// The setting is on here, so the missing conversation alone has to keep the hold from starting.
TEST_F(HomeGuiTest, NoSplashHoldWithoutTheSettingOrASavedChat) {
  resetSessionPositionCacheForTesting();
  layout(AppLayoutPreference::mobile);
  signIn("demo1@example.com");
  // The empty id takes the place of the chat id that the test above saves.
  platform::blockOn(saveSessionPosition(std::nullopt, 0, {}));
  platform::blockOn(platform::state::notifierOf(container_, openLastTabOnStartProvider).setEnabled(true));
  auto& home = showHome();
  EXPECT_FALSE(home.splashHold()) << "no saved conversation";
  ASSERT_TRUE(listShows(home, "Demo Two"));
  platform::blockOn(platform::state::notifierOf(container_, openLastTabOnStartProvider).setEnabled(false));
}

// Walks through connection lost, airplane mode on, airplane mode off, connection back. Each wait
// also looks for an overlap of the two banners, which the last check reports for the whole run.
TEST_F(HomeGuiTest, OneStatusBannerAtATimeAndTheOfflineOneReturnsWhenAirplaneModeEnds) {
  layout(AppLayoutPreference::mobile);
  signIn("demo1@example.com");
  window_->set_default_size(420, 900);
  auto& home = showHome();
  ASSERT_TRUE(listShows(home, "Demo Two"));
  // Both lookups ask for a mapped banner, so one that is kept in the tree but hidden does not
  // count as showing.
  auto airplane = [&] { return mappedNamed(home.homeList(), "AirplaneModeBanner") != nullptr; };
  auto offline = [&] {
    return find<OfflineReconnectBanner>(home.homeList(), [](OfflineReconnectBanner& b) { return b.get_mapped(); }) !=
           nullptr;
  };
  bool both = false;
  auto wait = [&](const std::function<bool()>& done) {
    return pumpUntilDone([&] {
      // Sampled on each poll before the wait's own condition, so the poll that ends the wait is
      // included. Once true it stays true, which keeps a brief overlap during a switch from being
      // lost.
      both = both || (airplane() && offline());
      return done();
    });
  };
  // The realtime connection drops: past the start-up grace and the delay, the offline banner.
  setInput(container_, socketConnectedInputProvider, false);
  ASSERT_TRUE(wait([&] { return offline(); }));
  EXPECT_FALSE(airplane());
  // Airplane mode takes its place.
  platform::state::notifierOf(container_, airplaneModeProvider).setState(true);
  ASSERT_TRUE(wait([&] { return airplane() && !offline(); }));
  // The wait above ends at the first moment the state is right; running to idle lets pending work
  // bring the offline banner back if it is going to.
  ASSERT_TRUE(pumpUntilIdle());
  EXPECT_FALSE(offline());
  // The rule behind the banner must say no as well, not just the widget be out of sight.
  EXPECT_FALSE(container_.read(showOfflineBannerProvider));
  shot("status_airplane");
  // Airplane mode ends with the connection still down: the offline banner comes back.
  platform::state::notifierOf(container_, airplaneModeProvider).setState(false);
  ASSERT_TRUE(wait([&] { return !airplane() && offline(); })) << "the offline rule did not resume";
  shot("status_offline");
  // The connection returns: no banner.
  setInput(container_, socketConnectedInputProvider, true);
  ASSERT_TRUE(wait([&] { return !airplane() && !offline(); }));
  EXPECT_FALSE(both) << "the airplane and the offline banner showed together";
}

TEST_F(HomeGuiTest, CompactNavBarWritesItsLabelsInTheThemesInk) {
  layout(AppLayoutPreference::mobile);
  signIn("demo1@example.com");
  window_->set_default_size(420, 800);
  auto& home = showHome();
  ASSERT_TRUE(listShows(home, "Demo Two"));
  // Looked up anew on each call, so no label pointer is carried over the theme change.
  auto labels = [&] {
    std::vector<Gtk::Label*> out;
    for (int i = 0; i < 3; ++i) {
      auto* item = mappedNamed(&home, "HomeNavItem" + std::to_string(i));
      if (auto* l = item ? find<Gtk::Label>(item) : nullptr) out.push_back(l);
    }
    return out;
  };
  // Three labels are required first, since the colour loop below would pass without checking
  // anything on an empty list.
  ASSERT_TRUE(pumpUntilDone([&] { return labels().size() == 3; }));
  auto inkOf = [](Gtk::Label& l) {
    // This is the colour the style resolves to for the label's current state, not a pixel read
    // from the screen.
    const Gdk::RGBA c = l.get_style_context()->get_color(l.get_state_flags());
    // Channels run from 0 to 1. Adding 0.5 rounds to the nearest step: 0x1A is 26, and a product
    // of 25.9999 would be cut to 25 without it.
    return std::array<int, 3>{int(c.get_red() * 255 + 0.5), int(c.get_green() * 255 + 0.5), int(c.get_blue() * 255 + 0.5)};
  };
  for (auto* l : labels()) EXPECT_EQ(inkOf(*l), (std::array<int, 3>{0x1A, 0x14, 0x30})) << l->get_text();
  ASSERT_TRUE(pumpUntilIdle());
  shot("nav_bar_light");
  platform::state::notifierOf(container_, appThemeModeProvider).set(AppThemeMode::dark);
  ASSERT_TRUE(pumpUntilDone([&] { return app_->darkThemeApplied(); }));
  // The dark theme being applied is not enough; a paint is awaited so that the labels and the
  // screenshot both have the new style.
  ASSERT_TRUE(testsupport::pumpUntilPainted(*window_));
  for (auto* l : labels()) EXPECT_EQ(inkOf(*l), (std::array<int, 3>{0xF1, 0xEE, 0xFB})) << l->get_text();
  shot("nav_bar_dark");
  platform::state::notifierOf(container_, appThemeModeProvider).set(AppThemeMode::light);
}

TEST_F(HomeGuiTest, IconButtonsOfTheHomeTheChatAndTheSettingsSayWhatTheyDoOnHover) {
  const auto bareButtons = [&] {
    std::string shown;
    // Joins what the scan of the whole window finds, so a failed comparison with the empty string
    // prints the offending buttons.
    for (const auto& b : testsupport::iconButtonsWithoutTooltip(GTK_WIDGET(window_->gobj()))) shown += b + "; ";
    return shown;
  };
  layout(AppLayoutPreference::mobile);
  signIn("demo1@example.com");
  auto& home = showHome();
  ASSERT_TRUE(listShows(home, "Demo Two"));
  ASSERT_TRUE(pumpUntilIdle());
  EXPECT_EQ(bareButtons(), "") << "on the home";
  // The chat page with its header and composer, opened by a tap on its row.
  auto* row = findWidget<Gtk::Widget>(home.homeList(), [](Gtk::Widget& w) {
    return w.get_name() == "ConversationRow" && w.get_mapped();
  });
  ASSERT_NE(row, nullptr);
  // The release is handed straight to the row without passing through the display. Fields not set
  // here stay zero, so it carries no window and the position 0, 0.
  GdkEventButton e{};
  e.type = GDK_BUTTON_RELEASE;
  e.button = 1;
  row->event(reinterpret_cast<GdkEvent*>(&e));
  ASSERT_TRUE(pumpUntilDone([&] {
    auto* chat = findWidget<ChatScreen>(window_.get(), [](ChatScreen& c) { return c.get_mapped(); });
    // The composer has its own icon buttons to scan, so the chat page being mapped is not enough.
    return chat && findWidget<ComposerView>(chat, [](ComposerView& v) { return v.get_mapped(); });
  }));
  ASSERT_TRUE(pumpUntilIdle());
  EXPECT_EQ(bareButtons(), "") << "on the chat";
  // The settings home and a settings page.
  for (const char* type : {"SettingsScreen", "SettingsAppStyleScreen", "SettingsStorageScreen"}) {
    // The type string serves twice, as the page to push and as the widget name to wait for. The
    // push is detached, so the mapped widget is what tells that the page has come.
    pushAppPage(appNavigator(), AppPage{type, {}}).detach();
    ASSERT_TRUE(pumpUntilDone([&] {
      return findWidget<Gtk::Widget>(window_.get(), [&](Gtk::Widget& w) { return w.get_name() == type && w.get_mapped(); });
    })) << type;
    ASSERT_TRUE(pumpUntilIdle());
    EXPECT_EQ(bareButtons(), "") << "on " << type;
  }
}
