// The home against the devserver under Xvfb: the splash hold for a saved chat, avatars with the
// server's pictures, the people page and its bricks, the status banners, the start-new-chat
// sheet, the compact nav bar, the contact and group pages with their admin actions, the chat
// search field's focus and the chat header's title.
#include "application/core/chat/chat_controller.h"
#include "application/core/home/home_prefs.h"
#include "application/core/transport/socket_service.h"
#include "support/icon_buttons.h"
#include "support/key_events.h"
#include "support/pointer_events.h"
#include "support/widget_snapshot.h"
#include "application/l10n/app_localizations.h"
#include "application/screens/settings/kit/settings_page_scaffold.h"
#include "application/screens/chat/chat_screen.h"
#include "application/widgets/composer/composer_view.h"
#include "tests/application/screens/home/home_screen_gui_fixture.h"

using namespace vantrel;
using nlohmann::json;
using testsupport::pumpUntilDone;
using testsupport::pumpUntilIdle;
using namespace home_screen_gui;

TEST_F(HomeGuiTest, SplashHoldsUntilTheSavedChatIsReopened) {
  resetSessionPositionCacheForTesting();
  // The 1.2 s the restore gives the chat is short for a sanitized build on a loaded machine.
  HomeScreen::setWarmLimitsForTesting(std::chrono::milliseconds(20000));
  struct WarmLimitsBack {
    ~WarmLimitsBack() { HomeScreen::setWarmLimitsForTesting(std::nullopt); }
  } warmLimitsBack;
  layout(AppLayoutPreference::mobile);
  signIn("demo1@example.com");
  const std::string direct = directWith("demo2@example.com");
  platform::blockOn(platform::state::notifierOf(container_, openLastTabOnStartProvider).setEnabled(true));
  platform::blockOn(saveSessionPosition(direct, 0, {}));
  // What the chat holds at the moment its page is pushed.
  struct ChatAtPush : NavigatorObserver {
    platform::state::ProviderContainer& c;
    std::string name, id;
    std::optional<bool> ready;
    ChatAtPush(platform::state::ProviderContainer& c, std::string id) : c(c), name("chat/" + id), id(std::move(id)) {}
    void didPush(const AppRoute& route, const AppRoute*) override {
      if (ready || route.name != name || !c.exists(chatProvider(id))) {
        if (!ready && route.name == name) ready = false;
        return;
      }
      const ChatState& chat = c.read(chatProvider(id));
      ready = !chat.loading || !chat.messages.empty();
    }
  } atPush(container_, direct);
  app_ = Gtk::make_managed<VantrelApp>(container_);
  appNavigator().addObserver(&atPush);  // after the app set up its own
  window_->add(*app_);
  window_->show_all();
  HomeScreen* home = nullptr;
  ASSERT_TRUE(pumpUntilDone([&] { return (home = dynamic_cast<HomeScreen*>(app_->visiblePage())) != nullptr; }));
  EXPECT_TRUE(home->splashHold() || !appNavigationStackObserver().stack().empty())
      << "the splash stays until the chat is pushed";
  ASSERT_TRUE(pumpUntilDone([&] {
    const auto stack = appNavigationStackObserver().stack();
    return !stack.empty() && stack.back() == "chat/" + direct;
  }));
  appNavigator().removeObserver(&atPush);
  // The chat was warmed before its page came: it opens on its loaded messages.
  EXPECT_EQ(atPush.ready, std::optional<bool>(true)) << "the page came before its messages";
  EXPECT_TRUE(pumpUntilDone([&] { return !home->splashHold(); }));
  platform::blockOn(platform::state::notifierOf(container_, openLastTabOnStartProvider).setEnabled(false));
}

TEST_F(HomeGuiTest, NoSplashHoldWithoutTheSettingOrASavedChat) {
  resetSessionPositionCacheForTesting();
  layout(AppLayoutPreference::mobile);
  signIn("demo1@example.com");
  platform::blockOn(saveSessionPosition(std::nullopt, 0, {}));
  platform::blockOn(platform::state::notifierOf(container_, openLastTabOnStartProvider).setEnabled(true));
  auto& home = showHome();
  EXPECT_FALSE(home.splashHold()) << "no saved conversation";
  ASSERT_TRUE(listShows(home, "Demo Two"));
  platform::blockOn(platform::state::notifierOf(container_, openLastTabOnStartProvider).setEnabled(false));
}


TEST_F(HomeGuiTest, AvatarsPaintTheServersPictureOfAUserInsteadOfTheInitials) {
  AvatarView::clearPictureMemoryForTesting();
  layout(AppLayoutPreference::mobile);
  signIn("demo1@example.com");
  window_->set_default_size(420, 900);
  directWith("demo2@example.com");
  auto& home = showHome();
  ASSERT_TRUE(listShows(home, "Demo Two"));
  auto avatarOfDemoTwo = [&](bool inStrip) {
    return find<AvatarView>(home.homeList(), [&](AvatarView& a) {
      if (!a.get_mapped() || a.initials() != "DT") return false;
      const bool strip = a.get_ancestor(Gtk::Button::get_type()) &&
                         a.get_ancestor(Gtk::Button::get_type())->get_name() == "PersonTile";
      return strip == inStrip;
    });
  };
  ASSERT_TRUE(pumpUntilDone([&] { return avatarOfDemoTwo(false) && avatarOfDemoTwo(true); }));
  // Before: the initials on the name's colour, never the yellow of the picture below.
  auto before = pixelAtCentre(*avatarOfDemoTwo(false));
  EXPECT_FALSE(before[0] > 230 && before[1] > 230 && before[2] < 40);

  // The user's picture changes on the server; everyone hears of it.
  const std::string url = seedPicture(0xFFFF00FF);
  server_->call("POST", "/api/dev/user-update", {{"email", "demo2@example.com"}, {"changes", {{"avatarUrl", url}}}});
  for (const bool inStrip : {false, true}) {
    SCOPED_TRACE(inStrip ? "people strip" : "conversation row");
    AvatarView* avatar = nullptr;
    ASSERT_TRUE(pumpUntilDone([&] {
      avatar = avatarOfDemoTwo(inStrip);
      return avatar && avatar->pictureUrl() == url && avatar->showsPicture();
    })) << "the picture was not loaded";
    std::array<int, 3> px{};
    EXPECT_TRUE(pumpUntilDone([&] {
      px = pixelAtCentre(*avatar);
      return px[0] > 230 && px[1] > 230 && px[2] < 40;
    })) << "centre pixel " << px[0] << "," << px[1] << "," << px[2];
  }
  shot("avatar_picture");

  // A picture chosen on this device for the contact comes first, in every view of the contact.
  std::string twoId;
  for (const auto& u : json(server_->call("GET", "/api/users", nullptr, token_)["users"]))
    if (u["email"] == "demo2@example.com") twoId = u["id"];
  const auto local = (dir_.path() / "contact.png").string();
  auto green = Gdk::Pixbuf::create(Gdk::COLORSPACE_RGB, true, 8, 64, 64);
  green->fill(0x00FF00FF);
  green->save(local, "png");
  auto& prefs = platform::prefs::Preferences::instance();
  prefs.setString(ContactPrefs::avatarKey(twoId), local);
  container_.invalidate(contactAvatarPathProvider(twoId));
  for (const bool inStrip : {false, true}) {
    SCOPED_TRACE(inStrip ? "people strip, local" : "conversation row, local");
    std::array<int, 3> px{};
    EXPECT_TRUE(pumpUntilDone([&] {
      auto* avatar = avatarOfDemoTwo(inStrip);
      if (!avatar || avatar->localPicturePath() != local || !avatar->showsPicture()) return false;
      px = pixelAtCentre(*avatar);
      return px[0] < 40 && px[1] > 230 && px[2] < 40;
    })) << "centre pixel " << px[0] << "," << px[1] << "," << px[2];
  }
  // Without it, the server's picture again.
  prefs.remove(ContactPrefs::avatarKey(twoId));
  container_.invalidate(contactAvatarPathProvider(twoId));
  EXPECT_TRUE(pumpUntilDone([&] {
    auto* avatar = avatarOfDemoTwo(false);
    if (!avatar || avatar->localPicturePath() || !avatar->showsPicture()) return false;
    const auto px = pixelAtCentre(*avatar);
    return px[0] > 230 && px[1] > 230 && px[2] < 40;
  }));
}

TEST_F(HomeGuiTest, PeoplePageLaysItsTilesInBricksWithEveryOtherRowShiftedByHalfACell) {
  onlyDemoTwoSeeded();
  for (int i = 0; i < 3; ++i)
    server_->call("POST", "/api/dev/users",
                  {{"email", "b" + std::to_string(i) + "@example.com"}, {"displayName", "Brick " + std::to_string(i)}});
  layout(AppLayoutPreference::mobile);
  signIn("demo1@example.com");
  window_->set_default_size(420, 900);
  showHome();
  pushAppPage(appNavigator(), AppPage{"PeopleScreen", ""}).detach();
  PeopleScreen* page = nullptr;
  ASSERT_TRUE(pumpUntilDone([&] { return (page = dynamic_cast<PeopleScreen*>(app_->visiblePage())) != nullptr; }));
  // Tiles by row, each as its box relative to the page.
  auto rows = [&] {
    std::vector<std::vector<Gtk::Allocation>> out;
    auto* grid = find<Gtk::Box>(page, [](Gtk::Box& b) { return b.get_name() == "StaggeredPeopleGrid" && b.get_mapped(); });
    if (!grid) return out;
    for (auto* r : grid->get_children()) {
      std::vector<Gtk::Allocation> tiles;
      for (auto* cell : static_cast<Gtk::Box*>(r)->get_children()) {
        if (cell->get_name() != "PersonTile" || !cell->get_mapped()) continue;
        int x = 0, y = 0;
        cell->translate_coordinates(*page, 0, 0, x, y);
        tiles.emplace_back(x, y, cell->get_allocated_width(), cell->get_allocated_height());
      }
      out.push_back(tiles);
    }
    return out;
  };
  auto expectBricks = [&](const std::vector<std::size_t>& perRow) {
    std::vector<std::vector<Gtk::Allocation>> got;
    // Laid out at the page's own width (the grid follows it after an allocation).
    auto settled = [&] {
      got = rows();
      if (got.size() != perRow.size() || page->get_allocated_width() < 100) return false;
      const double cell = (page->get_allocated_width() - 40) / 3.0;
      for (std::size_t r = 0; r < got.size(); ++r) {
        if (got[r].size() != perRow[r]) return false;
        if (r % 2 == 0 && std::abs(got[r][0].get_width() - cell) > 1) return false;
      }
      return true;
    };
    ASSERT_TRUE(pumpUntilDone(settled)) << "rows: " << got.size();
    ASSERT_TRUE(pumpUntilIdle());
    ASSERT_TRUE(settled());
    const int width = page->get_allocated_width();
    const double cell = (width - 40) / 3.0;
    for (std::size_t r = 0; r < got.size(); ++r) {
      SCOPED_TRACE("row " + std::to_string(r));
      const double inset = r % 2 ? 20 + cell / 2 : 20;
      EXPECT_NEAR(got[r][0].get_x(), inset, 1);
      EXPECT_EQ(got[r][0].get_height(), 118);
      if (r > 0) {
        EXPECT_EQ(got[r][0].get_y() - got[r - 1][0].get_y(), 118 + 4) << "4 between rows";
      }
      for (std::size_t j = 0; j < got[r].size(); ++j) {
        if (r % 2 == 0) {
          EXPECT_NEAR(got[r][j].get_width(), cell, 1);
        }
        if (j > 0) {
          EXPECT_EQ(got[r][j].get_x(), got[r][j - 1].get_x() + got[r][j - 1].get_width()) << "cells touch";
        }
        EXPECT_EQ(got[r][j].get_y(), got[r][0].get_y());
        EXPECT_LE(got[r][j].get_x() + got[r][j].get_width(), width) << "no tile leaves the page";
      }
      // A shifted row keeps three cells in the room right of its inset, the last one empty or not.
      if (r % 2) {
        EXPECT_NEAR(got[r][0].get_width(), (width - inset - 20) / 3.0, 1);
      }
    }
  };
  // Four people: three tiles, then one shifted right by half a cell.
  expectBricks({3, 1});
  shot("people_page_four");
  for (int i = 3; i < 6; ++i)
    server_->call("POST", "/api/dev/users",
                  {{"email", "b" + std::to_string(i) + "@example.com"}, {"displayName", "Brick " + std::to_string(i)}});
  refreshUsers();
  // Seven: the third row is back at the plain inset.
  expectBricks({3, 3, 1});
  shot("people_page_seven");
}

TEST_F(HomeGuiTest, OneStatusBannerAtATimeAndTheOfflineOneReturnsWhenAirplaneModeEnds) {
  layout(AppLayoutPreference::mobile);
  signIn("demo1@example.com");
  window_->set_default_size(420, 900);
  auto& home = showHome();
  ASSERT_TRUE(listShows(home, "Demo Two"));
  auto airplane = [&] { return mappedNamed(home.homeList(), "AirplaneModeBanner") != nullptr; };
  auto offline = [&] {
    return find<OfflineReconnectBanner>(home.homeList(), [](OfflineReconnectBanner& b) { return b.get_mapped(); }) !=
           nullptr;
  };
  bool both = false;
  auto wait = [&](const std::function<bool()>& done) {
    return pumpUntilDone([&] {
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
  ASSERT_TRUE(pumpUntilIdle());
  EXPECT_FALSE(offline());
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

TEST_F(HomeGuiTest, StartNewChatSheetListsPeopleAndRunsThePersonFlow) {
  server_->call("POST", "/api/dev/users", {{"email", "newbie@example.com"}, {"displayName", "Newbie"}});
  server_->call("POST", "/api/dev/users", {{"email", "helper@example.com"}, {"displayName", "Zed Helper"}, {"isBot", true}});
  server_->call("POST", "/api/dev/users", {{"email", "gone@example.com"}, {"displayName", "Gone"}, {"isActive", false}});
  layout(AppLayoutPreference::mobile);
  signIn("newbie@example.com");
  window_->set_default_size(420, 900);
  auto& home = showHome();
  auto startButton = [&] {
    return findWidget<Gtk::Button>(home.homeList(), [](Gtk::Button& b) {
      return b.get_mapped() && b.get_label() == "Start new chat";
    });
  };
  auto rowNames = [] {
    std::vector<std::string> names;
    findWidget<Gtk::Button>(topModal(), [&](Gtk::Button& b) {
      if (b.get_name() == "StartConversationRow")
        if (auto* l = findWidget<Gtk::Label>(&b, [](Gtk::Label&) { return true; })) names.push_back(l->get_text());
      return false;
    });
    return names;
  };
  ASSERT_TRUE(pumpUntilDone([&] { return startButton() != nullptr; })) << "no empty-chats hint";
  startButton()->clicked();
  ASSERT_TRUE(pumpUntilDone([&] { return rowNames().size() >= 3; }));
  EXPECT_TRUE(showsLabel(topModal(), "People"));
  const auto names = rowNames();
  ASSERT_FALSE(names.empty());
  EXPECT_EQ(names.front(), "Zed Helper") << "bots first";
  for (const auto& n : names) {
    EXPECT_NE(n, "Newbie") << "not the signed-in user";
    EXPECT_NE(n, "Gone") << "not an inactive user";
  }
  EXPECT_NE(std::find(names.begin(), names.end(), "Demo Two"), names.end());
  ASSERT_TRUE(pumpUntilIdle());
  shot("start_conversation_sheet");

  // Someone not connected: the request dialog, then the request.
  auto* two = findWidget<Gtk::Button>(topModal(), [](Gtk::Button& b) {
    return b.get_name() == "StartConversationRow" && showsLabel(&b, "Demo Two");
  });
  ASSERT_NE(two, nullptr);
  two->clicked();
  ASSERT_TRUE(pumpUntilDone([] { return buttonLabelled(topModal(), "Send request") != nullptr; }));
  EXPECT_TRUE(showsLabel(topModal(), "Send a connection request to Demo Two? You can chat once they accept."));
  ASSERT_TRUE(pressModal("Send request"));
  ASSERT_TRUE(pumpUntilDone([] {
    return AppToast::current() && AppToast::current()->text() == "Connection request sent to Demo Two";
  }));
  std::string twoId;
  for (const auto& u : json(server_->call("GET", "/api/users", nullptr, token_)["users"]))
    if (u["email"] == "demo2@example.com") twoId = u["id"];
  const auto status = server_->call("GET", "/api/connections/status/" + twoId, nullptr, token_);
  EXPECT_EQ(status["status"], "pending_outgoing");

  // A bot: the chat opens as a page once the sheet has closed (the list is still empty).
  ASSERT_TRUE(pumpUntilDone([&] { return startButton() != nullptr && !ModalLayer::top(); }));
  startButton()->clicked();
  ASSERT_TRUE(pumpUntilDone([&] { return !rowNames().empty(); }));
  auto* bot = findWidget<Gtk::Button>(topModal(), [](Gtk::Button& b) {
    return b.get_name() == "StartConversationRow" && showsLabel(&b, "Zed Helper");
  });
  ASSERT_NE(bot, nullptr);
  bot->clicked();
  ASSERT_TRUE(pumpUntilDone([&] {
    const auto stack = appNavigationStackObserver().stack();
    return !stack.empty() && stack.back().rfind("chat/", 0) == 0 && !ModalLayer::top();
  })) << "the bot's chat did not open";
}

TEST_F(HomeGuiTest, CompactNavBarWritesItsLabelsInTheThemesInk) {
  layout(AppLayoutPreference::mobile);
  signIn("demo1@example.com");
  window_->set_default_size(420, 800);
  auto& home = showHome();
  ASSERT_TRUE(listShows(home, "Demo Two"));
  auto labels = [&] {
    std::vector<Gtk::Label*> out;
    for (int i = 0; i < 3; ++i) {
      auto* item = mappedNamed(&home, "HomeNavItem" + std::to_string(i));
      if (auto* l = item ? find<Gtk::Label>(item) : nullptr) out.push_back(l);
    }
    return out;
  };
  ASSERT_TRUE(pumpUntilDone([&] { return labels().size() == 3; }));
  auto inkOf = [](Gtk::Label& l) {
    const Gdk::RGBA c = l.get_style_context()->get_color(l.get_state_flags());
    return std::array<int, 3>{int(c.get_red() * 255 + 0.5), int(c.get_green() * 255 + 0.5), int(c.get_blue() * 255 + 0.5)};
  };
  for (auto* l : labels()) EXPECT_EQ(inkOf(*l), (std::array<int, 3>{0x1A, 0x14, 0x30})) << l->get_text();
  ASSERT_TRUE(pumpUntilIdle());
  shot("nav_bar_light");
  platform::state::notifierOf(container_, appThemeModeProvider).set(AppThemeMode::dark);
  ASSERT_TRUE(pumpUntilDone([&] { return app_->darkThemeApplied(); }));
  ASSERT_TRUE(testsupport::pumpUntilPainted(*window_));
  for (auto* l : labels()) EXPECT_EQ(inkOf(*l), (std::array<int, 3>{0xF1, 0xEE, 0xFB})) << l->get_text();
  shot("nav_bar_dark");
  platform::state::notifierOf(container_, appThemeModeProvider).set(AppThemeMode::light);
}

TEST_F(HomeGuiTest, ContactPageKeepsANicknameOnThisDeviceAndTellsTheServerAboutSeenStatus) {
  layout(AppLayoutPreference::mobile);
  signIn("demo1@example.com");
  window_->set_default_size(420, 900);
  const std::string direct = directWith("demo2@example.com");
  std::string twoId;
  for (const auto& u : json(server_->call("GET", "/api/users", nullptr, token_)["users"]))
    if (u["email"] == "demo2@example.com") twoId = u["id"];
  auto& prefs = platform::prefs::Preferences::instance();
  prefs.remove(ContactPrefs::nicknameKey(twoId));
  showHome();
  pushAppPage(appNavigator(), contactInfoPage(twoId, direct)).detach();
  ContactInfoScreen* page = nullptr;
  ASSERT_TRUE(pumpUntilDone([&] { return (page = dynamic_cast<ContactInfoScreen*>(app_->visiblePage())) != nullptr; }));
  ASSERT_TRUE(pumpUntilDone([&] { return page->shownName() == "Demo Two"; }));
  EXPECT_NE(mappedNamed(page, "ContactDeleteChatRow"), nullptr);
  ASSERT_TRUE(pumpUntilIdle());
  shot("contact_info");

  // The nickname: trimmed, kept on this device, the page's title follows.
  auto* nick = find<Gtk::Button>(page, [](Gtk::Button& b) { return b.get_name() == "ContactNicknameRow"; });
  ASSERT_NE(nick, nullptr);
  nick->clicked();
  Gtk::Entry* field = nullptr;
  ASSERT_TRUE(pumpUntilDone([&] {
    field = find<Gtk::Entry>(topModal(), [](Gtk::Entry& e) { return e.get_name() == "ContactNicknameField"; });
    return field != nullptr;
  }));
  EXPECT_EQ(field->get_text(), "Demo Two") << "starts from the display name";
  field->set_text("  Twosie  ");
  ASSERT_TRUE(pressModal("Save"));
  ASSERT_TRUE(pumpUntilDone([&] { return page->shownName() == "Twosie"; }));
  EXPECT_EQ(prefs.getString(ContactPrefs::nicknameKey(twoId)), std::optional<std::string>("Twosie"));
  // Only spaces: no nickname, the display name again.
  nick->clicked();
  ASSERT_TRUE(pumpUntilDone([&] {
    field = find<Gtk::Entry>(topModal(), [](Gtk::Entry& e) { return e.get_name() == "ContactNicknameField"; });
    return field != nullptr;
  }));
  field->set_text("   ");
  ASSERT_TRUE(pressModal("Save"));
  ASSERT_TRUE(pumpUntilDone([&] { return page->shownName() == "Demo Two"; }));
  EXPECT_FALSE(prefs.contains(ContactPrefs::nicknameKey(twoId)));

  // Hide seen status goes to the server.
  ASSERT_TRUE(pumpUntilDone([&] { return page->hideSeenSwitch().get_sensitive(); }));
  page->hideSeenSwitch().set_active(true);
  ASSERT_TRUE(pumpUntilDone([&] {
    for (const auto& id : json(server_->call("GET", "/api/users/me/privacy", nullptr, token_)["hideSeenFrom"]))
      if (id == twoId) return true;
    return false;
  }));
  EXPECT_TRUE(pumpUntilDone([&] { return page->hideSeenSwitch().get_active(); }));
}

TEST_F(HomeGuiTest, GroupPageListsMembersAndTheServerRefusesARemovalByANonAdmin) {
  server_->call("POST", "/api/dev/users", {{"email", "gus@example.com"}, {"displayName", "Gus"}});
  server_->call("POST", "/api/dev/users", {{"email", "ann@example.com"}, {"displayName", "ann"}});
  server_->call("POST", "/api/dev/users", {{"email", "gone@example.com"}, {"displayName", "Gone"}, {"isActive", false}});
  layout(AppLayoutPreference::mobile);
  signIn("demo1@example.com");
  window_->set_default_size(420, 900);
  // Demo Two runs the group; Demo One is a member only.
  const auto two = server_->login("demo2@example.com");
  const std::string twoToken = two["accessToken"];
  const std::string gus = userIdOf("gus@example.com");
  const std::string group = server_->call("POST", "/api/conversations/group",
                                          {{"name", "Walkers"}, {"memberIds", {me_, gus, userIdOf("ann@example.com")}}},
                                          twoToken)["conversation"]["id"];
  refreshUsers();
  showHome();
  platform::blockOn(platform::state::notifierOf(container_, conversationsProvider).refreshList());
  auto* page = openGroupInfo(group);
  ASSERT_NE(page, nullptr);
  ASSERT_TRUE(pumpUntilDone([&] { return page->memberNames().size() == 4; }));
  EXPECT_EQ(page->memberNames(), (std::vector<std::string>{"Demo One", "Demo Two", "Gus", "ann"}));
  EXPECT_EQ(page->memberCountText(), "4 members");
  EXPECT_EQ(page->shownName(), "Walkers");
  // A member sees no admin actions, but the wallpaper and leave rows.
  for (const char* name : {"GroupChangePhoto", "GroupRename", "GroupAddMembers"})
    EXPECT_EQ(mappedNamed(page, name), nullptr) << name;
  EXPECT_TRUE(removeButtons(page).empty());
  EXPECT_NE(mappedNamed(page, "GroupWallpaper"), nullptr);
  EXPECT_NE(mappedNamed(page, "GroupLeave"), nullptr);
  EXPECT_TRUE(showsLabel(page, "Group admin"));
  ASSERT_TRUE(pumpUntilIdle());
  shot("group_info_member");

  // Even a client that believes it runs the group is refused by the server.
  auto stale = serverConversation(group, token_);
  stale["admins"] = json::array({me_});
  platform::blockOn(platform::state::notifierOf(container_, conversationsProvider).mergeConversation(stale));
  ASSERT_TRUE(pumpUntilDone([&] { return removeButtons(page).size() == 3; }));
  // The rows are sorted: Demo Two, Gus, ann (not my own).
  removeButtons(page)[1]->clicked();
  ASSERT_TRUE(pumpUntilDone([] { return topModal() != nullptr; }));
  EXPECT_TRUE(showsLabel(topModal(), "Remove Gus?"));
  ASSERT_TRUE(pressModal("Remove"));
  ASSERT_TRUE(pumpUntilDone([] {
    return AppToast::current() && AppToast::current()->text() == "Only a group admin can remove members.";
  }));
  const auto members = serverMembers(group);
  EXPECT_NE(std::find(members.begin(), members.end(), gus), members.end()) << "still a member";
}

// Search opened from a chat page of the running app: typing goes straight into its field.
TEST_F(HomeGuiTest, TheChatSearchFieldHasTheFocusWhenSearchOpens) {
  signIn("demo1@example.com");
  const std::string group = server_->call("POST", "/api/conversations/group",
                                          {{"name", "Searchers"}, {"memberIds", {userIdOf("demo2@example.com")}}},
                                          token_)["conversation"]["id"];
  layout(AppLayoutPreference::mobile);
  window_->set_default_size(420, 900);
  showHome();
  platform::blockOn(platform::state::notifierOf(container_, conversationsProvider).refreshList());
  pushChatPage(appNavigator(), group).detach();
  ChatScreen* chat = nullptr;
  ASSERT_TRUE(pumpUntilDone([&] { return (chat = dynamic_cast<ChatScreen*>(app_->visiblePage())) != nullptr; }));
  ASSERT_TRUE(testsupport::pumpUntilPainted(*window_));
  // The chat page holds the focus, as when the user typed there before searching.
  chat->composer().field().textView().grab_focus();
  chat->openSearch();
  ChatSearchScreen* search = nullptr;
  ASSERT_TRUE(pumpUntilDone([&] { return (search = dynamic_cast<ChatSearchScreen*>(app_->visiblePage())) != nullptr; }));
  ASSERT_TRUE(testsupport::pumpUntilPainted(*window_));
  ASSERT_TRUE(pumpUntilIdle());
  EXPECT_TRUE(search->queryField().is_focus())
      << "focus on " << (window_->get_focus() ? std::string(window_->get_focus()->get_name()) : "nothing");
}

TEST_F(HomeGuiTest, GroupAdminRenamesAddsRemovesAndLeavesToTheHome) {
  server_->call("POST", "/api/dev/users", {{"email", "rita@example.com"}, {"displayName", "Rita"}});
  layout(AppLayoutPreference::mobile);
  signIn("demo1@example.com");
  window_->set_default_size(420, 900);
  const std::string two = userIdOf("demo2@example.com");
  const std::string rita = userIdOf("rita@example.com");
  const std::string group =
      server_->call("POST", "/api/conversations/group", {{"name", "Hikers"}, {"memberIds", {two}}}, token_)["conversation"]["id"];
  refreshUsers();
  showHome();
  platform::blockOn(platform::state::notifierOf(container_, conversationsProvider).refreshList());
  pushChatPage(appNavigator(), group).detach();
  ASSERT_TRUE(pumpUntilDone([&] { return dynamic_cast<ChatScreen*>(app_->visiblePage()) != nullptr; }));
  auto* page = openGroupInfo(group);
  ASSERT_NE(page, nullptr);
  ASSERT_TRUE(pumpUntilDone([&] { return page->memberNames().size() == 2; }));
  EXPECT_NE(mappedNamed(page, "GroupChangePhoto"), nullptr);
  EXPECT_EQ(removeButtons(page).size(), 1u) << "every row but my own";

  // The picture: while it uploads the camera ignores taps; then the server has it and the page
  // offers its removal, which asks first.
  const auto png = dir_.path() / "group.png";
  {
    auto pb = Gdk::Pixbuf::create(Gdk::COLORSPACE_RGB, false, 8, 48, 48);
    pb->fill(0x3DDC84FF);
    pb->save(png.string(), "png");
  }
  auto upload = page->changeAvatarFrom(png.string());
  EXPECT_TRUE(page->uploadingPicture());
  EXPECT_FALSE(find<Gtk::Button>(page, [](Gtk::Button& b) { return b.get_name() == "GroupChangePhoto"; })->get_sensitive());
  platform::blockOn(std::move(upload));
  ASSERT_TRUE(pumpUntilDone([&] { return mappedNamed(page, "GroupRemovePhoto") != nullptr; }));
  EXPECT_FALSE(page->uploadingPicture());
  const json withPicture = serverConversation(group, token_)["avatarUrl"];
  ASSERT_TRUE(withPicture.is_string());
  EXPECT_FALSE(withPicture.get<std::string>().empty());
  findWidget<Gtk::Button>(page, [](Gtk::Button& b) { return b.get_name() == "GroupRemovePhoto"; })->clicked();
  ASSERT_TRUE(pumpUntilDone([] { return topModal() != nullptr; }));
  EXPECT_TRUE(showsLabel(topModal(), "Remove group photo?"));
  ASSERT_TRUE(pressModal("Delete"));
  ASSERT_TRUE(pumpUntilDone([&] { return mappedNamed(page, "GroupRemovePhoto") == nullptr; }));
  EXPECT_TRUE(serverConversation(group, token_)["avatarUrl"].is_null());

  // Rename: blanks send nothing; the trimmed name goes to the server and shows on the page.
  auto rename = [&](const std::string& text) {
    findWidget<Gtk::Button>(page, [](Gtk::Button& b) { return b.get_name() == "GroupRename"; })->clicked();
    Gtk::Entry* field = nullptr;
    EXPECT_TRUE(pumpUntilDone([&] {
      field = find<Gtk::Entry>(topModal(), [](Gtk::Entry& e) { return e.get_name() == "GroupRenameField"; });
      return field != nullptr;
    }));
    EXPECT_EQ(field->get_text(), page->shownName());
    field->set_text(text);
    EXPECT_TRUE(pressModal("Save"));
  };
  rename("   ");
  ASSERT_TRUE(pumpUntilIdle());
  EXPECT_EQ(serverConversation(group, token_)["name"], "Hikers");
  rename("  Ramblers ");
  ASSERT_TRUE(pumpUntilDone([&] { return page->shownName() == "Ramblers"; }));
  EXPECT_EQ(serverConversation(group, token_)["name"], "Ramblers");
  // An over-long name shows cut to its start; saved unchanged, the server keeps it whole.
  const std::string longName(400, 'r');
  server_->call("PATCH", "/api/conversations/" + group, {{"name", longName}}, token_);
  ASSERT_TRUE(pumpUntilDone([&] { return page->shownName().size() > 100; }));
  EXPECT_LT(page->shownName().size(), longName.size());
  rename(page->shownName());
  ASSERT_TRUE(pumpUntilIdle());
  EXPECT_EQ(serverConversation(group, token_)["name"], longName);
  rename("Ramblers");
  ASSERT_TRUE(pumpUntilDone([&] { return page->shownName() == "Ramblers"; }));

  // Add Rita through the dialog.
  EXPECT_TRUE(showsLabel(page, "Add members"));
  findWidget<Gtk::Button>(page, [](Gtk::Button& b) { return b.get_name() == "GroupAddMembers"; })->clicked();
  Gtk::CheckButton* check = nullptr;
  ASSERT_TRUE(pumpUntilDone([&] {
    check = find<Gtk::CheckButton>(topModal(), [](Gtk::CheckButton& c) { return c.get_label() == "Rita"; });
    return check != nullptr;
  }));
  EXPECT_EQ(find<Gtk::CheckButton>(topModal(), [](Gtk::CheckButton& c) { return c.get_label() == "Demo Two"; }), nullptr);
  check->set_active(true);
  ASSERT_TRUE(pressModal("Add"));
  ASSERT_TRUE(pumpUntilDone([&] { return page->memberNames().size() == 3; }));
  auto members = serverMembers(group);
  EXPECT_NE(std::find(members.begin(), members.end(), rita), members.end());
  ASSERT_TRUE(pumpUntilIdle());
  shot("group_info_admin");

  // Remove Rita again (she sorts last).
  ASSERT_EQ(removeButtons(page).size(), 2u);
  removeButtons(page)[1]->clicked();
  ASSERT_TRUE(pumpUntilDone([] { return topModal() != nullptr; }));
  ASSERT_TRUE(pressModal("Remove"));
  ASSERT_TRUE(pumpUntilDone([&] { return page->memberNames().size() == 2; }));
  members = serverMembers(group);
  EXPECT_EQ(std::find(members.begin(), members.end(), rita), members.end());

  // Leave: back on the home, the group's chat closed too, the group gone from the list.
  findWidget<Gtk::Button>(page, [](Gtk::Button& b) { return b.get_name() == "GroupLeave"; })->clicked();
  ASSERT_TRUE(pumpUntilDone([] { return topModal() != nullptr; }));
  ASSERT_TRUE(pressModal("Leave"));
  ASSERT_TRUE(pumpUntilDone([&] { return dynamic_cast<HomeScreen*>(app_->visiblePage()) != nullptr; }));
  EXPECT_TRUE(appNavigationStackObserver().stack().empty());
  EXPECT_TRUE(serverConversation(group, token_).is_null());
}

TEST_F(HomeGuiTest, ChatHeaderTitleOpensTheContactOrTheGroupPage) {
  layout(AppLayoutPreference::mobile);
  signIn("demo1@example.com");
  window_->set_default_size(420, 900);
  const std::string direct = directWith("demo2@example.com");
  const std::string two = userIdOf("demo2@example.com");
  const std::string group =
      server_->call("POST", "/api/conversations/group", {{"name", "Header Test"}, {"memberIds", {two}}}, token_)["conversation"]["id"];
  showHome();
  platform::blockOn(platform::state::notifierOf(container_, conversationsProvider).refreshList());
  struct Case {
    std::string conversation;
    std::function<bool(Gtk::Widget*)> opened;
  } cases[] = {
      {direct,
       [&](Gtk::Widget* w) {
         auto* c = dynamic_cast<ContactInfoScreen*>(w);
         return c && c->userId() == two && c->conversationId() == direct;
       }},
      {group,
       [&](Gtk::Widget* w) {
         auto* g = dynamic_cast<GroupInfoScreen*>(w);
         return g && g->conversationId() == group;
       }},
  };
  for (const auto& c : cases) {
    pushChatPage(appNavigator(), c.conversation).detach();
    ChatScreen* chat = nullptr;
    ASSERT_TRUE(pumpUntilDone([&] { return (chat = dynamic_cast<ChatScreen*>(app_->visiblePage())) != nullptr; }));
    ASSERT_TRUE(pumpUntilDone([&] { return !chat->headerTitle().empty(); }));
    ASSERT_TRUE(pumpUntilIdle());
    shot(c.conversation == group ? "chat_header_group" : "chat_header_direct");
    chat->headerTitleButton().clicked();
    EXPECT_TRUE(pumpUntilDone([&] { return c.opened(app_->visiblePage()); })) << c.conversation;
    popToHome(appNavigator());
    ASSERT_TRUE(pumpUntilDone([&] { return dynamic_cast<HomeScreen*>(app_->visiblePage()) != nullptr; }));
  }
}

TEST_F(HomeGuiTest, WithThePeoplePanelHiddenADirectRowNamesThePartnersPresence) {
  layout(AppLayoutPreference::mobile);
  signIn("demo1@example.com");
  auto& home = showHome();
  ASSERT_TRUE(listShows(home, "Demo Two"));
  const auto presenceIn = [&](const std::string& text) {
    return findWidget<Gtk::Label>(home.homeList(), [&](Gtk::Label& l) {
      return l.get_style_context()->has_class("home-row-presence") && l.get_mapped() && l.get_text() == text;
    });
  };
  const auto anyPresence = [&] {
    return findWidget<Gtk::Label>(home.homeList(), [&](Gtk::Label& l) {
      return l.get_style_context()->has_class("home-row-presence") && l.get_mapped();
    });
  };
  EXPECT_EQ(anyPresence(), nullptr) << "the strip shows presence while it is there";

  // The partner comes online (their socket connects) while the panel is hidden.
  notifierOf(container_, hidePeoplePanelOnHomeProvider).setHidden(true);
  const auto peer = server_->login("demo2@example.com");
  SocketService peerSocket;
  peerSocket.setServerOrigin(server_->url());
  peerSocket.setClientLabelSource([] { return std::string("Vantrel peer"); });
  peerSocket.connect(peer["accessToken"].get<std::string>());
  ASSERT_TRUE(pumpUntilDone([&] { return presenceIn("Online") != nullptr; }));
  EXPECT_TRUE(presenceIn("Online")->get_style_context()->has_class("online"));
  shot("row_presence");

  notifierOf(container_, hidePeoplePanelOnHomeProvider).setHidden(false);
  ASSERT_TRUE(pumpUntilDone([&] { return anyPresence() == nullptr; }));
  peerSocket.disconnect();
}

TEST_F(HomeGuiTest, IconButtonsOfTheHomeTheChatAndTheSettingsSayWhatTheyDoOnHover) {
  const auto bareButtons = [&] {
    std::string shown;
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
  GdkEventButton e{};
  e.type = GDK_BUTTON_RELEASE;
  e.button = 1;
  row->event(reinterpret_cast<GdkEvent*>(&e));
  ASSERT_TRUE(pumpUntilDone([&] {
    auto* chat = findWidget<ChatScreen>(window_.get(), [](ChatScreen& c) { return c.get_mapped(); });
    return chat && findWidget<ComposerView>(chat, [](ComposerView& v) { return v.get_mapped(); });
  }));
  ASSERT_TRUE(pumpUntilIdle());
  EXPECT_EQ(bareButtons(), "") << "on the chat";
  // The settings home and a settings page.
  for (const char* type : {"SettingsScreen", "SettingsAppStyleScreen", "SettingsStorageScreen"}) {
    pushAppPage(appNavigator(), AppPage{type, {}}).detach();
    ASSERT_TRUE(pumpUntilDone([&] {
      return findWidget<Gtk::Widget>(window_.get(), [&](Gtk::Widget& w) { return w.get_name() == type && w.get_mapped(); });
    })) << type;
    ASSERT_TRUE(pumpUntilIdle());
    EXPECT_EQ(bareButtons(), "") << "on " << type;
  }
}

namespace home_new_group_gui {

using namespace vantrel;
using home_screen_gui::HomeGuiTest;
using nlohmann::json;
using testsupport::pumpUntilDone;
using testsupport::pumpUntilIdle;

constexpr const char* kNewGroupReference = "tests/application/screens/home/reference";

Gtk::CheckButton* newGroupTickOf(Gtk::Widget* screen, const std::string& name) {
  auto* row = testsupport::findWidget<Gtk::Box>(screen, [&](Gtk::Box& b) {
    return b.get_name() == "CandidateRow" &&
           testsupport::findWidget<Gtk::Label>(&b, [&](Gtk::Label& l) { return l.get_text() == name; });
  });
  return row ? testsupport::findWidget<Gtk::CheckButton>(row, [](Gtk::CheckButton&) { return true; }) : nullptr;
}

// Clicks, typing and the create press go through the window as the user's own events.
TEST_F(HomeGuiTest, NewGroupKeepsTheTickingOrderShowsItsLoaderWhileCreatingAndReadsInBothThemes) {
  server_->call("POST", "/api/dev/users", {{"email", "helper.bot@example.com"}, {"displayName", "Helper Bot"}, {"isBot", true}});
  server_->call("POST", "/api/dev/users", {{"email", "gone@example.com"}, {"displayName", "Gone Person"}, {"isActive", false}});
  layout(AppLayoutPreference::mobile);
  window_->set_default_size(420, 760);
  signIn("demo1@example.com");
  showHome();
  pushAppPage(appNavigator(), AppPage{"NewGroupScreen", ""}).detach();
  NewGroupScreen* screen = nullptr;
  ASSERT_TRUE(pumpUntilDone([&] { return (screen = dynamic_cast<NewGroupScreen*>(app_->visiblePage())) != nullptr; }));
  ASSERT_TRUE(pumpUntilDone([&] { return newGroupTickOf(screen, "Helper Bot") && newGroupTickOf(screen, "Demo Two"); }));
  EXPECT_EQ(newGroupTickOf(screen, "Gone Person"), nullptr) << "an inactive person is no candidate";
  auto* botRow = newGroupTickOf(screen, "Helper Bot")->get_parent();
  EXPECT_NE(testsupport::findWidget<Gtk::Label>(botRow, [](Gtk::Label& l) { return l.get_text() == "AI Member"; }), nullptr);
  // The page is a settings page: its title in the settings bar, the form and the list on surfaces.
  EXPECT_NE(testsupport::findWidget<SettingsPageScaffold>(screen, [](SettingsPageScaffold&) { return true; }), nullptr);
  EXPECT_NE(testsupport::findWidget<Gtk::Label>(screen, [](Gtk::Label& l) { return l.get_text() == "Group name"; }), nullptr)
      << "the field is labelled";
  ASSERT_TRUE(testsupport::pumpUntilPainted(*window_));
  // Bot, then Demo Two, then the bot off and on again: Demo Two comes first.
  auto tick = [&](const std::string& name) {
    auto* t = newGroupTickOf(screen, name);
    ASSERT_NE(t, nullptr) << name;
    testsupport::clickWidget(GTK_WIDGET(t->gobj()));
    ASSERT_TRUE(pumpUntilIdle());
  };
  tick("Helper Bot");
  tick("Demo Two");
  tick("Helper Bot");
  tick("Helper Bot");
  ASSERT_EQ(screen->selection().size(), 2u);
  screen->nameField().grab_focus();
  testsupport::typeKeys(*window_, "Walkers");
  ASSERT_TRUE(pumpUntilIdle());
  EXPECT_EQ(screen->nameField().get_text(), "Walkers");
  shot("new_group_light");
  // No caret blinks into the picture: the field lets the focus go first.
  window_->unset_focus();
  ASSERT_TRUE(testsupport::pumpUntilPainted(*screen));
  EXPECT_TRUE(testsupport::looksLikeReference(*screen, kNewGroupReference, "home", "new_group_light"));
  // The request is held at the server: the button is off and shows its loader; a second press
  // sends nothing.
  server_->call("POST", "/api/dev/reset-log", json::object());
  server_->call("POST", "/api/dev/pause", {{"on", true}});
  testsupport::clickWidget(GTK_WIDGET(screen->createButton().gobj()));
  ASSERT_TRUE(pumpUntilDone([&] { return screen->creating(); }));
  EXPECT_FALSE(screen->createButton().get_sensitive());
  testsupport::clickWidget(GTK_WIDGET(screen->createButton().gobj()));
  ASSERT_TRUE(pumpUntilIdle());
  server_->call("POST", "/api/dev/pause", {{"on", false}});
  ASSERT_TRUE(pumpUntilDone([&] {
    const auto* top = appNavigator().top();
    return top && top->name && top->name->rfind("chat/", 0) == 0;
  }));
  int creates = 0;
  const json log = server_->call("GET", "/api/dev/requests", nullptr);
  for (const auto& r : log["requests"])
    creates += r["method"] == "POST" && r["path"] == "/api/conversations/group";
  EXPECT_EQ(creates, 1);
  std::string twoId, botId;
  for (const auto& u : json(server_->call("GET", "/api/users", nullptr, token_)["users"])) {
    if (u["displayName"] == "Demo Two") twoId = u["id"];
    if (u["displayName"] == "Helper Bot") botId = u["id"];
  }
  json members;
  for (const auto& c : json(server_->call("GET", "/api/conversations", nullptr, token_)["conversations"]))
    if (c["name"] == "Walkers") members = c["members"];
  ASSERT_TRUE(members.is_array()) << "the group was made";
  std::vector<std::string> others;
  for (const auto& m : members) {
    const std::string id = m.is_string() ? m.get<std::string>() : m.value("id", std::string());
    if (id == twoId || id == botId) others.push_back(id);
  }
  EXPECT_EQ(others, (std::vector<std::string>{twoId, botId})) << "members in the order they were ticked";
  // The dark look of the form.
  pushAppPage(appNavigator(), AppPage{"NewGroupScreen", ""}).detach();
  ASSERT_TRUE(pumpUntilDone([&] { return (screen = dynamic_cast<NewGroupScreen*>(app_->visiblePage())) != nullptr; }));
  platform::state::notifierOf(container_, appThemeModeProvider).set(AppThemeMode::dark);
  ASSERT_TRUE(pumpUntilDone([&] { return app_->darkThemeApplied(); }));
  ASSERT_TRUE(pumpUntilDone([&] { return newGroupTickOf(screen, "Demo Two") != nullptr; }));
  ASSERT_TRUE(testsupport::pumpUntilPainted(*window_));
  shot("new_group_dark");
  window_->unset_focus();
  ASSERT_TRUE(testsupport::pumpUntilPainted(*screen));
  EXPECT_TRUE(testsupport::looksLikeReference(*screen, kNewGroupReference, "home", "new_group_dark"));
  platform::state::notifierOf(container_, appThemeModeProvider).set(AppThemeMode::light);
  // In Hungarian, the page opened anew.
  platform::state::notifierOf(container_, appLanguageProvider).hydrate(AppLanguage::hu);
  pushAppPage(appNavigator(), AppPage{"NewGroupScreen", ""}).detach();
  ASSERT_TRUE(pumpUntilDone([&] {
    auto* shown = dynamic_cast<NewGroupScreen*>(app_->visiblePage());
    return shown && shown != screen && newGroupTickOf(shown, "Demo Two");
  }));
  screen = dynamic_cast<NewGroupScreen*>(app_->visiblePage());
  EXPECT_NE(testsupport::buttonLabelled(screen, "Csoport létrehozása"), nullptr);
  EXPECT_NE(testsupport::findWidget<Gtk::Label>(screen, [](Gtk::Label& l) { return l.get_text() == "MI tag"; }), nullptr);
  ASSERT_TRUE(testsupport::pumpUntilPainted(*window_));
  shot("new_group_hu");
  platform::state::notifierOf(container_, appLanguageProvider).hydrate(AppLanguage::en);
}

}  // namespace home_new_group_gui
