// The home screen against the devserver under Xvfb: the compact list and the expanded layout
// with its rail (screenshots light and dark at 1280 × 720), opening a chat, row updates by
// change set, a connection request accepted from the incoming sheet, delete-for-me, and the
// shell's back rule.
#include <gtest/gtest.h>
#include <gtkmm.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include <nlohmann/json.hpp>

#include "application/app_startup.h"
#include "application/core/common/app_provider_container.h"
#include "application/core/common/platform_channels.h"
#include "application/core/data/connections_notifier.h"
#include "application/core/data/conversations_notifier.h"
#include "application/core/data/state_inputs.h"
#include "application/core/data/users_notifier.h"
#include "application/core/secure_storage/app_secure_storage.h"
#include "application/core/session/session_state.h"
#include "application/core/shell/app_navigation.h"
#include "application/core/shell/app_routes.h"
#include "application/core/shell/app_theme_mode.h"
#include "application/core/shell/layout_mode.h"
#include "application/core/transport/api_provider.h"
#include "application/core/transport/socket_service.h"
#include "application/core/local_crypto/chat_local_crypto.h"
#include "application/core/home/contact_info_rules.h"
#include "application/core/home/group_info_rules.h"
#include "application/core/home/incoming_share_dispatch.h"
#include "application/screens/chat/chat_screen.h"
#include "application/screens/chat/chat_search_screen.h"
#include "application/screens/home/contact_info_screen.h"
#include "application/screens/home/group_info_screen.h"
#include "application/screens/home/desktop_left_rail.h"
#include "application/screens/home/home_list.h"
#include "application/screens/home/home_screen.h"
#include "application/screens/home/home_cards.h"
#include "application/screens/home/home_module_cards.h"
#include "application/screens/home/new_group_screen.h"
#include "application/screens/home/people_screen.h"
#include "application/core/diagnostics/device_issue_log.h"
#include "application/core/assistant/morning_routine.h"
#include "application/core/chat/hidden_messages.h"
#include "application/core/home/contact_prefs.h"
#include "application/core/home/home_texts.h"
#include "application/core/local_db/local_db.h"
#include "application/core/home/home_module_sources.h"
#include "application/core/privacy/screen_security.h"
#include "application/screens/media_viewer/media_gallery_screen.h"
#include "application/services/media/cache/media_cache.h"
#include "application/services/upload/media_upload_queue.h"
#include "application/widgets/media/e2e_decrypted_media.h"
#include "application/widgets/privacy/allow_one_screenshot_footer_button.h"
#include "application/widgets/privacy/screen_security_off_badge.h"
#include "application/core/home/home_feature.h"
#include "application/core/network/network_reachability.h"
#include "application/core/session/app_feature_flags.h"
#include "application/core/shell/session_position.h"
#include "application/core/data/show_offline_banner_notifier.h"
#include "application/widgets/account/offline_reconnect_banner.h"
#include "application/widgets/home/avatar_view.h"
#include "application/widgets/home/home_footer_icon_button.h"
#include "application/widgets/kit/pastel_icon_button.h"
#include "application/widgets/home/home_loading_placeholder.h"
#include "application/widgets/home/home_no_internet_icon.h"
#include "application/widgets/shell/app_toast_view.h"
#include "application/vantrel_app.h"
#include "application/widgets/shell/app_dialog.h"
#include "application/widgets/shell/app_toast.h"
#include "application/widgets/shell/modal_layer.h"
#include "packages/brennic_ui/assets_root.h"
#include "platform/async/async.h"
#include "platform/prefs/preferences.h"
#include "support/devserver_fixture.h"
#include "support/gui_helpers.h"
#include "support/no_keyring.h"
#include "tests/application/screens/home/home_gui_fixture.h"

using namespace vantrel;
using nlohmann::json;
using testsupport::pumpUntilDone;
using testsupport::pumpUntilIdle;

namespace {

using testsupport::buttonLabelled;
using testsupport::findWidget;

Gtk::Widget* topModal() { return ModalLayer::top() ? ModalLayer::top()->child() : nullptr; }

bool pressModal(const std::string& label) {
  auto* b = buttonLabelled(topModal(), label);
  if (!b) return false;
  b->clicked();
  return pumpUntilIdle();
}

bool showsLabel(Gtk::Widget* root, const std::string& text) {
  return findWidget<Gtk::Label>(root, [&](Gtk::Label& l) { return l.get_mapped() && l.get_text() == text; });
}

class HomeGuiTest : public testsupport::HomeGuiFixture {
 protected:
  bool listShows(HomeScreen& home, const std::string& text) {
    return pumpUntilDone([&] { return home.homeList() && showsLabel(home.homeList(), text); });
  }
  std::string directWith(const std::string& email) {
    const auto users = server_->call("GET", "/api/users", nullptr, token_)["users"];
    std::string other;
    for (const auto& u : users)
      if (u["email"] == email) other = u["id"];
    return server_->call("POST", "/api/conversations/direct", {{"userId", other}}, token_)["conversation"]["id"];
  }
  void shot(const std::string& name) { testsupport::screenshot(*window_, name, "home"); }
  // Leaves Demo Two as Demo One's only seeded person (the seed's pending and declined requesters
  // go out of the people lists), for tests that count the people.
  void onlyDemoTwoSeeded() {
    for (const char* email : {"demo3@example.com", "demo4@example.com"})
      server_->call("POST", "/api/dev/users/active", {{"email", email}, {"isActive", false}});
  }
  std::string userIdOf(const std::string& email) {
    for (const auto& u : json(server_->call("GET", "/api/users", nullptr, token_)["users"]))
      if (u["email"] == email) return u["id"];
    return {};
  }
  json serverConversation(const std::string& id, const std::string& bearer) {
    for (const auto& c : json(server_->call("GET", "/api/conversations", nullptr, bearer)["conversations"]))
      if (c["id"] == id) return c;
    return nullptr;
  }
  std::vector<std::string> serverMembers(const std::string& id) {
    const auto c = serverConversation(id, token_);
    return c.is_null() ? std::vector<std::string>{} : c["members"].get<std::vector<std::string>>();
  }
  GroupInfoScreen* openGroupInfo(const std::string& id) {
    pushAppPage(appNavigator(), groupInfoPage(id)).detach();
    GroupInfoScreen* page = nullptr;
    pumpUntilDone([&] { return (page = dynamic_cast<GroupInfoScreen*>(app_->visiblePage())) != nullptr; });
    return page;
  }
  std::vector<Gtk::Button*> removeButtons(Gtk::Widget* root) {
    std::vector<Gtk::Button*> out;
    findWidget<Gtk::Button>(root, [&](Gtk::Button& b) {
      if (b.get_name() == "GroupRemoveMember" && b.get_mapped()) out.push_back(&b);
      return false;
    });
    return out;
  }
  template <class W>
  W* find(Gtk::Widget* root, const std::function<bool(W&)>& match = [](W&) { return true; }) {
    return findWidget<W>(root, match);
  }
  Gtk::Widget* mappedNamed(Gtk::Widget* root, const std::string& name) {
    return findWidget<Gtk::Widget>(root, [&](Gtk::Widget& w) { return w.get_name() == name && w.get_mapped(); });
  }
  void refreshUsers() {
    platform::blockOn(platform::state::notifierOf(container_, usersProvider).refreshUsers());
  }
  // A solid 64 x 64 PNG stored on the server as a media file: its url.
  std::string seedPicture(guint32 rgba) {
    auto pb = Gdk::Pixbuf::create(Gdk::COLORSPACE_RGB, true, 8, 64, 64);
    pb->fill(rgba);
    gchar* buffer = nullptr;
    gsize size = 0;
    GError* error = nullptr;
    EXPECT_TRUE(gdk_pixbuf_save_to_buffer(pb->gobj(), &buffer, &size, "png", &error, nullptr));
    gchar* b64 = g_base64_encode(reinterpret_cast<const guchar*>(buffer), size);
    const std::string base64 = b64;
    g_free(b64);
    g_free(buffer);
    return server_->call("POST", "/api/dev/media-picture", {{"base64", base64}, {"contentType", "image/png"}})["url"];
  }
  // The colour on screen at the centre of `w`.
  std::array<int, 3> pixelAtCentre(Gtk::Widget& w) {
    return testsupport::drawnPixel(w, w.get_allocated_width() / 2, w.get_allocated_height() / 2);
  }

};

}  // namespace

TEST_F(HomeGuiTest, CompactListOpensAChatAndRebindsOnlyTheChangedRow) {
  layout(AppLayoutPreference::mobile);
  signIn("demo1@example.com");
  auto& home = showHome();
  ASSERT_TRUE(listShows(home, "Demo Two"));
  EXPECT_FALSE(home.model().expanded());
  ASSERT_TRUE(pumpUntilIdle());
  shot("compact_light");
  platform::state::notifierOf(container_, appThemeModeProvider).set(AppThemeMode::dark);
  ASSERT_TRUE(pumpUntilDone([&] { return app_->darkThemeApplied(); }));
  shot("compact_dark");
  platform::state::notifierOf(container_, appThemeModeProvider).set(AppThemeMode::light);

  // Another conversation changes: only its row is bound again.
  const std::string direct = directWith("demo2@example.com");
  const auto& keys = home.homeList()->keys();
  ASSERT_NE(std::find(keys.begin(), keys.end(), direct), keys.end());
  const int before = home.homeList()->bindCount(direct);
  const int footerBefore = home.homeList()->bindCount("#footer");
  auto peer = server_->login("demo2@example.com");
  server_->call("POST", "/api/conversations/" + direct + "/messages", {{"type", "text"}, {"text", "ping from two"}},
                peer["accessToken"]);
  ASSERT_TRUE(listShows(home, "ping from two"));
  EXPECT_GT(home.homeList()->bindCount(direct), before);
  EXPECT_EQ(home.homeList()->bindCount("#footer"), footerBefore) << "an unchanged row was bound again";

  // A tap opens the chat page on the shell's navigator.
  auto* row = findWidget<Gtk::Widget>(home.homeList(), [](Gtk::Widget& w) {
    return w.get_name() == "ConversationRow" && w.get_mapped();
  });
  ASSERT_NE(row, nullptr);
  GdkEventButton e{};
  e.type = GDK_BUTTON_RELEASE;
  e.button = 1;
  row->event(reinterpret_cast<GdkEvent*>(&e));
  ASSERT_TRUE(pumpUntilDone([&] {
    const auto stack = appNavigationStackObserver().stack();
    return !stack.empty() && stack.back() == "chat/" + direct;
  }));
}

TEST_F(HomeGuiTest, ExpandedLayoutRailSelectsChatsAndBackClearsTheSelection) {
  layout(AppLayoutPreference::desktop);
  signIn("demo1@example.com");
  auto& home = showHome();
  ASSERT_TRUE(pumpUntilDone([&] { return home.rail() != nullptr && home.model().expanded(); }));
  ASSERT_TRUE(pumpUntilDone([&] { return home.rail()->keys().size() >= 5; })) << "three modules, a divider, a chat";
  ASSERT_TRUE(pumpUntilIdle());
  EXPECT_FALSE(showsLabel(&home, "No chats yet.\nTap someone above to start talking."))
      << "the empty-chats hint shows only without chats";
  shot("expanded_light");
  platform::state::notifierOf(container_, appThemeModeProvider).set(AppThemeMode::dark);
  ASSERT_TRUE(pumpUntilDone([&] { return app_->darkThemeApplied(); }));
  shot("expanded_dark");
  platform::state::notifierOf(container_, appThemeModeProvider).set(AppThemeMode::light);

  const std::string direct = directWith("demo2@example.com");
  home.selectWindowsConversation(direct);
  ASSERT_TRUE(pumpUntilIdle());
  EXPECT_EQ(home.model().selection(), direct);
  EXPECT_TRUE(appNavigationStackObserver().stack().empty()) << "the chat opens in the panel, not as a page";
  EXPECT_TRUE(home.handleShellBack());
  EXPECT_FALSE(home.model().selection().has_value());
  EXPECT_FALSE(home.handleShellBack());

  // The rail's order follows new messages live: a new group with a message goes on top, then a
  // message in the direct chat brings that one back above it, and no chat leaves the rail.
  auto railRow = [&](std::size_t i) { return std::string(home.rail()->list().layout().keyAt(i)); };
  const std::size_t chats = home.rail()->keys().size();
  const std::string group = server_->call("POST", "/api/conversations/group",
                                          {{"name", "rail order"}, {"memberIds", {userIdOf("demo2@example.com")}}},
                                          token_)["conversation"]["id"];
  server_->call("POST", "/api/conversations/" + group + "/messages", {{"type", "text"}, {"text", "first"}}, token_);
  ASSERT_TRUE(pumpUntilDone([&] { return home.rail()->keys().size() == chats + 1 && railRow(4) == group; }));
  // The push that merges the direct chat in place lands first, the refreshed list (the new order
  // alone) after it.
  server_->call("POST", "/api/dev/delays", {{"responseMs", 800}});
  server_->call("POST", "/api/dev/chat/as-user",
                {{"email", "demo2@example.com"}, {"event", "message:send"},
                 {"payload", {{"conversationId", direct}, {"type", "text"}, {"text", "to the top"}}}});
  const bool moved = pumpUntilDone([&] { return railRow(4) == direct; });
  server_->call("POST", "/api/dev/delays", {{"responseMs", 0}});
  ASSERT_TRUE(moved) << "the rail kept its old order";
  EXPECT_EQ(railRow(5), group);
  EXPECT_EQ(home.rail()->list().layout().size(), chats + 1);
}

TEST_F(HomeGuiTest, AnAcceptedRequestFromTheIncomingSheetOpensTheChat) {
  server_->call("POST", "/api/dev/users", {{"email", "newcomer@example.com"}, {"displayName", "New Comer"}});
  auto newcomer = server_->login("newcomer@example.com");
  layout(AppLayoutPreference::mobile);
  signIn("demo2@example.com");
  server_->call("POST", "/api/connections/request", {{"userId", me_}}, newcomer["accessToken"]);
  auto& home = showHome();
  auto* banner = [&]() -> Gtk::Button* {
    Gtk::Button* b = nullptr;
    pumpUntilDone([&] {
      b = buttonLabelled(&home, "New Comer wants to connect");
      return b != nullptr;
    });
    return b;
  }();
  ASSERT_NE(banner, nullptr);
  banner->clicked();
  ASSERT_TRUE(pumpUntilDone([] { return topModal() != nullptr; }));
  auto* accept = findWidget<Gtk::Button>(topModal(), [](Gtk::Button& b) { return b.get_name() == "request-accept"; });
  ASSERT_NE(accept, nullptr);
  accept->clicked();
  ASSERT_TRUE(pumpUntilDone([&] {
    const auto stack = appNavigationStackObserver().stack();
    return !stack.empty() && stack.back().rfind("chat/", 0) == 0;
  })) << "the chat with the newcomer did not open";
  const auto status =
      server_->call("GET", "/api/connections/status/" + std::string(newcomer["user"]["id"]), nullptr, token_);
  EXPECT_TRUE(status["connected"].get<bool>());
}

TEST_F(HomeGuiTest, DeleteForMeAsksTwiceTellsTheServerFirstThenLeavesTheList) {
  layout(AppLayoutPreference::mobile);
  signIn("demo1@example.com");
  // A group of our own to delete.
  std::string other;
  for (const auto& u : json(server_->call("GET", "/api/users", nullptr, token_)["users"]))
    if (u["email"] == "demo2@example.com") other = u["id"];
  const std::string gid = server_->call("POST", "/api/conversations/group",
                                        {{"name", "Doomed group"}, {"memberIds", {other}}}, token_)["conversation"]["id"];
  auto& home = showHome();
  ASSERT_TRUE(listShows(home, "Doomed group"));
  auto* row = findWidget<Gtk::Widget>(home.homeList(), [](Gtk::Widget& w) {
    return w.get_name() == "ConversationRow" && w.get_mapped() &&
           showsLabel(&w, "Doomed group");
  });
  ASSERT_NE(row, nullptr);
  GdkEventButton e{};
  e.type = GDK_BUTTON_RELEASE;
  e.button = 3;
  row->event(reinterpret_cast<GdkEvent*>(&e));
  ASSERT_TRUE(pumpUntilDone([] { return topModal() != nullptr; }));
  ASSERT_TRUE(pressModal("Delete chat"));
  ASSERT_TRUE(pumpUntilDone([] { return buttonLabelled(topModal(), "Delete") != nullptr; }));
  ASSERT_TRUE(pressModal("Delete"));
  ASSERT_TRUE(pumpUntilDone([] { return buttonLabelled(topModal(), "Delete chat") != nullptr; }));
  // Cancelling the second question changes nothing.
  ASSERT_TRUE(pressModal("Cancel"));
  bool hidden = false;
  for (const auto& c : json(server_->call("GET", "/api/conversations", nullptr, token_)["conversations"]))
    if (c["id"] == gid) hidden = c["hiddenFromChats"];
  EXPECT_FALSE(hidden);

  row->event(reinterpret_cast<GdkEvent*>(&e));
  ASSERT_TRUE(pumpUntilDone([] { return topModal() != nullptr; }));
  ASSERT_TRUE(pressModal("Delete chat"));
  ASSERT_TRUE(pumpUntilDone([] { return buttonLabelled(topModal(), "Delete") != nullptr; }));
  ASSERT_TRUE(pressModal("Delete"));
  ASSERT_TRUE(pumpUntilDone([] { return buttonLabelled(topModal(), "Delete chat") != nullptr; }));
  ASSERT_TRUE(pressModal("Delete chat"));
  ASSERT_TRUE(pumpUntilDone([&] { return !showsLabel(home.homeList(), "Doomed group"); }));
  for (const auto& c : json(server_->call("GET", "/api/conversations", nullptr, token_)["conversations"]))
    if (c["id"] == gid) hidden = c["hiddenFromChats"];
  EXPECT_TRUE(hidden);
  EXPECT_TRUE(pumpUntilDone([] { return AppToast::current() != nullptr; }));
}

TEST_F(HomeGuiTest, NewGroupValidatesThenReplacesItselfWithTheGroupsChat) {
  layout(AppLayoutPreference::mobile);
  signIn("demo1@example.com");
  showHome();
  pushAppPage(appNavigator(), AppPage{"NewGroupScreen", ""}).detach();
  NewGroupScreen* screen = nullptr;
  ASSERT_TRUE(pumpUntilDone([&] { return (screen = dynamic_cast<NewGroupScreen*>(app_->visiblePage())) != nullptr; }));
  ASSERT_TRUE(pumpUntilDone([&] {
    return findWidget<Gtk::CheckButton>(screen, [](Gtk::CheckButton& c) { return c.get_label() == "Demo Two"; });
  }));
  auto* two = findWidget<Gtk::CheckButton>(screen, [](Gtk::CheckButton& c) { return c.get_label() == "Demo Two"; });
  EXPECT_EQ(findWidget<Gtk::CheckButton>(screen, [](Gtk::CheckButton& c) { return c.get_label() == "Demo One"; }),
            nullptr) << "the signed-in user is no candidate";
  screen->nameField().set_text("   ");
  two->set_active(true);
  screen->createButton().clicked();
  ASSERT_TRUE(pumpUntilIdle());
  ASSERT_NE(AppToast::current(), nullptr);
  EXPECT_EQ(AppToast::current()->text(), "Give the group a name and pick at least one member");
  screen->nameField().set_text("Walkers");
  screen->createButton().clicked();
  ASSERT_TRUE(pumpUntilDone([&] {
    const auto* top = appNavigator().top();
    return top && top->name && top->name->rfind("chat/", 0) == 0;
  }));
  for (const auto& r : appNavigator().routes()) {
    EXPECT_NE(r->page.type, "NewGroupScreen") << "replaced, not stacked";
  }
  // The group shows in both lists.
  bool mine = false, theirs = false;
  for (const auto& c : json(server_->call("GET", "/api/conversations", nullptr, token_)["conversations"]))
    mine = mine || c["name"] == "Walkers";
  auto peer = server_->login("demo2@example.com");
  for (const auto& c : json(server_->call("GET", "/api/conversations", nullptr, peer["accessToken"])["conversations"]))
    theirs = theirs || c["name"] == "Walkers";
  EXPECT_TRUE(mine);
  EXPECT_TRUE(theirs);
}

TEST_F(HomeGuiTest, PeopleStripMakesTilesInBatchesAsItScrolls) {
  onlyDemoTwoSeeded();
  for (int i = 0; i < 70; ++i)
    server_->call("POST", "/api/dev/users",
                  {{"email", "strip" + std::to_string(i) + "@example.com"}, {"displayName", "Strip " + std::to_string(i)}});
  layout(AppLayoutPreference::mobile);
  signIn("demo1@example.com");
  auto& home = showHome();
  auto tiles = [&] {
    std::size_t n = 0;
    auto* strip = findWidget<Gtk::Box>(home.homeList(), [](Gtk::Box& b) { return b.get_name() == "PeopleStrip"; });
    findWidget<Gtk::Button>(strip, [&](Gtk::Button& b) {
      if (b.get_name() == "PersonTile") ++n;
      return false;
    });
    return n;
  };
  ASSERT_TRUE(pumpUntilDone([&] { return tiles() > 0; }));
  EXPECT_LT(tiles(), 71u);  // Demo Two and the 70: not all made at once
  auto* scroller = findWidget<Gtk::ScrolledWindow>(home.homeList(), [](Gtk::ScrolledWindow& s) {
    auto* parent = s.get_parent();
    return parent && parent->get_name() == "PeopleStrip";
  });
  ASSERT_NE(scroller, nullptr);
  // Scrolling to the end keeps making tiles until every person has one.
  EXPECT_TRUE(pumpUntilDone([&] {
    auto adj = scroller->get_hadjustment();
    adj->set_value(adj->get_upper() - adj->get_page_size());
    return tiles() == 71u;
  }));
}

TEST_F(HomeGuiTest, CompactHomeShowsActivityNewGroupAndTheFooterLightAndDark) {
  DeviceIssueLog::instance().clear();
  layout(AppLayoutPreference::mobile);
  signIn("demo1@example.com");
  window_->set_default_size(420, 1000);
  auto& home = showHome();
  HomeStatsBar* stats = nullptr;
  ASSERT_TRUE(pumpUntilDone([&] {
    stats = find<HomeStatsBar>(home.homeList());
    return stats && stats->chipLabels().size() == 5;
  }));
  const auto labels = stats->chipLabels();
  EXPECT_NE(labels[0].find(" messages"), std::string::npos);
  EXPECT_NE(labels[1].find(" today"), std::string::npos);
  EXPECT_NE(labels[2].find(" chats"), std::string::npos);
  EXPECT_NE(labels[3].find(" members"), std::string::npos);
  EXPECT_NE(labels[4].find(" media"), std::string::npos);
  ASSERT_TRUE(pumpUntilDone([&] { return mappedNamed(home.homeList(), "NewGroupAction") != nullptr; }));
  EXPECT_TRUE(showsLabel(home.homeList(), "Start a group chat"));
  // The footer with capture protection on (the default): four buttons, the one-screenshot button
  // after feedback; left, centre, centre, right.
  auto* footer = find<MobileHomeFooterActions>(home.homeList());
  ASSERT_NE(footer, nullptr);
  std::vector<HomeFooterIconButton*> buttons;
  auto children = footer->get_children();
  for (auto* child : children) {
    auto* one = dynamic_cast<AllowOneScreenshotFooterButton*>(child);
    buttons.push_back(one ? one->button() : dynamic_cast<HomeFooterIconButton*>(child));
  }
  ASSERT_EQ(buttons.size(), 4u);
  ASSERT_TRUE(std::all_of(buttons.begin(), buttons.end(), [](auto* b) { return b != nullptr; }));
  EXPECT_EQ(buttons[0]->label(), "Bugs & feature requests");
  EXPECT_EQ(children[0]->get_halign(), Gtk::ALIGN_START);
  EXPECT_EQ(buttons[1]->label(), "Allow one screenshot");
  EXPECT_EQ(children[1]->get_halign(), Gtk::ALIGN_CENTER);
  EXPECT_EQ(buttons[2]->label(), "Settings");
  EXPECT_EQ(children[2]->get_halign(), Gtk::ALIGN_CENTER);
  EXPECT_EQ(buttons[3]->label(), "Board");
  EXPECT_EQ(children[3]->get_halign(), Gtk::ALIGN_END);
  // No issues banner without actionable issues; no no-internet mark while online.
  EXPECT_EQ(mappedNamed(home.homeList(), "IssuesHomeBanner"), nullptr);
  auto* mark = find<HomeNoInternetIcon>(home.homeList());
  ASSERT_NE(mark, nullptr);
  EXPECT_FALSE(mark->showing());
  ASSERT_TRUE(pumpUntilDone([&] {
    auto* fade = find<HomeContentFadeIn>(home.homeList(), [](HomeContentFadeIn& f) { return f.get_mapped(); });
    return fade && fade->faded();
  }));
  ASSERT_TRUE(pumpUntilIdle());
  shot("compact_cards_light");
  platform::state::notifierOf(container_, appThemeModeProvider).set(AppThemeMode::dark);
  ASSERT_TRUE(pumpUntilDone([&] { return app_->darkThemeApplied(); }));
  ASSERT_TRUE(testsupport::pumpUntilPainted(*window_));
  shot("compact_cards_dark");
  // The people tiles' first names write in the dark table's ink, not the system's dim button text.
  auto* firstName = find<Gtk::Label>(home.homeList(), [](Gtk::Label& l) {
    auto style = l.get_style_context();
    return l.get_mapped() && style->has_class("person-tile-name") && !style->has_class("bot");
  });
  ASSERT_NE(firstName, nullptr);
  const auto ink = firstName->get_style_context()->get_color(firstName->get_state_flags());
  EXPECT_GT(ink.get_red(), 0.9);
  EXPECT_GT(ink.get_green(), 0.9);
  EXPECT_GT(ink.get_blue(), 0.9);
  platform::state::notifierOf(container_, appThemeModeProvider).set(AppThemeMode::light);

  // Settings opens after the frame.
  buttons[2]->button().clicked();
  ASSERT_TRUE(pumpUntilDone([&] { return !appNavigationStackObserver().stack().empty(); }));
  EXPECT_EQ(appNavigationStackObserver().stack().back(), "settings");
}

TEST_F(HomeGuiTest, AirplaneModeIssuesAndNoInternetShowTheirBanners) {
  DeviceIssueLog::instance().clear();
  layout(AppLayoutPreference::mobile);
  signIn("demo1@example.com");
  window_->set_default_size(420, 1000);
  auto& home = showHome();
  ASSERT_TRUE(listShows(home, "Demo Two"));
  EXPECT_EQ(mappedNamed(home.homeList(), "AirplaneModeBanner"), nullptr);
  platform::state::notifierOf(container_, airplaneModeProvider).setState(true);
  ASSERT_TRUE(pumpUntilDone([&] { return mappedNamed(home.homeList(), "AirplaneModeBanner") != nullptr; }));
  EXPECT_TRUE(showsLabel(home.homeList(), "Airplane mode is on — turn it off to reconnect"));
  // Airplane mode means no internet: the header's mark shows.
  auto* mark = find<HomeNoInternetIcon>(home.homeList());
  ASSERT_NE(mark, nullptr);
  EXPECT_TRUE(pumpUntilDone([&] { return mark->showing(); }));
  EXPECT_EQ(mark->get_tooltip_text(), "No internet connection");
  // Even with the offline banner due, only the airplane banner shows.
  platform::state::notifierOf(container_, showOfflineBannerProvider).setState(true);
  ASSERT_TRUE(pumpUntilIdle());
  EXPECT_EQ(find<OfflineReconnectBanner>(home.homeList()), nullptr);
  platform::state::notifierOf(container_, airplaneModeProvider).setState(false);
  ASSERT_TRUE(pumpUntilDone([&] { return mappedNamed(home.homeList(), "AirplaneModeBanner") == nullptr; }));

  // Noise in the issue log shows no banner; one real issue does.
  DeviceIssueLog::instance().record("slow_frame", "frame took 90 ms", json::object(), "slow");
  ASSERT_TRUE(pumpUntilIdle());
  EXPECT_EQ(mappedNamed(home.homeList(), "IssuesHomeBanner"), nullptr);
  DeviceIssueLog::instance().record("api_error", "500 on /api/x", json::object(), "x");
  ASSERT_TRUE(pumpUntilDone([&] { return showsLabel(home.homeList(), "Discovered 1 issue"); }));
  // The server's switch takes it away.
  auto flags = container_.read(appFeatureFlagsProvider);
  flags.issuesUiEnabled = false;
  platform::state::notifierOf(container_, appFeatureFlagsProvider).setState(flags);
  ASSERT_TRUE(pumpUntilDone([&] { return !showsLabel(home.homeList(), "Discovered 1 issue"); }));
  DeviceIssueLog::instance().clear();
}

TEST_F(HomeGuiTest, SkeletonsShowWhileTheListLoadsThenTheRowsReplaceThem) {
  preloadLastVisibleChatCount(-1);  // never counted: two rows
  layout(AppLayoutPreference::mobile);
  signIn("demo1@example.com");
  window_->set_default_size(420, 1000);
  server_->call("POST", "/api/dev/pause", {{"on", true}});
  auto& home = showHome();
  HomeConversationListPlaceholder* rows = nullptr;
  ASSERT_TRUE(pumpUntilDone([&] {
    rows = find<HomeConversationListPlaceholder>(home.homeList(), [](auto& p) { return p.get_mapped(); });
    return rows != nullptr;
  }));
  EXPECT_EQ(rows->rows(), 2);
  EXPECT_NE(find<HomeStatsBarPlaceholder>(home.homeList()), nullptr) << "the figures load as well";
  EXPECT_NE(find<HomeNewGroupActionPlaceholder>(home.homeList()), nullptr);
  shot("compact_loading");
  server_->call("POST", "/api/dev/pause", {{"on", false}});
  ASSERT_TRUE(listShows(home, "Demo Two"));
  EXPECT_TRUE(pumpUntilDone([&] {
    return find<HomeConversationListPlaceholder>(home.homeList(), [](auto& p) { return p.get_mapped(); }) == nullptr;
  }));
  EXPECT_TRUE(pumpUntilDone([&] {
    return find<HomeNewGroupActionPlaceholder>(home.homeList(), [](auto& p) { return p.get_mapped(); }) == nullptr;
  }));
  // The count is kept for the next start.
  EXPECT_EQ(preloadedLastVisibleChatCount(), static_cast<int>(home.homeList()->keys().size()) -
                                                 static_cast<int>(std::count_if(home.homeList()->keys().begin(),
                                                                                home.homeList()->keys().end(),
                                                                                [](const std::string& k) {
                                                                                  return k.rfind("#", 0) == 0;
                                                                                })));
  EXPECT_EQ(loadSavedLastVisibleChatCount(), preloadedLastVisibleChatCount());
}

TEST_F(HomeGuiTest, PeopleRowCentresOneSharesUpToFourAndScrollsFromFive) {
  onlyDemoTwoSeeded();
  layout(AppLayoutPreference::mobile);
  signIn("demo1@example.com");
  window_->set_default_size(420, 900);
  auto& home = showHome();
  auto strip = [&]() -> Gtk::Box* {
    return find<Gtk::Box>(home.homeList(), [](Gtk::Box& b) { return b.get_name() == "PeopleStrip" && b.get_mapped(); });
  };
  auto mappedTiles = [&] {
    int n = 0;
    findWidget<Gtk::Button>(strip(), [&](Gtk::Button& b) {
      if (b.get_name() == "PersonTile" && b.get_mapped()) ++n;
      return false;
    });
    return n;
  };
  auto scrolling = [&] {
    auto* s = find<Gtk::ScrolledWindow>(strip());
    return s && s->get_visible();
  };
  // Demo Two alone: one tile of 76, centred.
  ASSERT_TRUE(pumpUntilDone([&] { return strip() && mappedTiles() == 1; }));
  EXPECT_FALSE(scrolling());
  auto* tile = find<Gtk::Button>(strip(), [](Gtk::Button& b) { return b.get_name() == "PersonTile" && b.get_mapped(); });
  EXPECT_EQ(tile->get_allocated_width(), 76);
  const int stripWidth = strip()->get_allocated_width();
  Gtk::Allocation a = tile->get_allocation();
  Gtk::Allocation row = strip()->get_allocation();
  EXPECT_NEAR(a.get_x() - row.get_x() + a.get_width() / 2.0, stripWidth / 2.0, 2) << "centred";
  shot("people_one");
  for (int i = 0; i < 3; ++i)
    server_->call("POST", "/api/dev/users",
                  {{"email", "p" + std::to_string(i) + "@example.com"}, {"displayName", "Pal " + std::to_string(i)}});
  refreshUsers();
  ASSERT_TRUE(pumpUntilDone([&] { return strip() && mappedTiles() == 4; }));
  EXPECT_FALSE(scrolling());
  int widths[4] = {0, 0, 0, 0};
  EXPECT_TRUE(pumpUntilDone([&] {
    int i = 0;
    findWidget<Gtk::Button>(strip(), [&](Gtk::Button& b) {
      if (b.get_name() == "PersonTile" && b.get_mapped() && i < 4) widths[i++] = b.get_allocated_width();
      return false;
    });
    return widths[0] > 76;
  })) << "four share the width";
  for (int k = 1; k < 4; ++k) EXPECT_NEAR(widths[k], widths[0], 1);
  shot("people_four");
  server_->call("POST", "/api/dev/users", {{"email", "p9@example.com"}, {"displayName", "Pal 9"}});
  refreshUsers();
  ASSERT_TRUE(pumpUntilDone([&] { return strip() && scrolling(); }));
  EXPECT_TRUE(pumpUntilDone([&] {
    int wide = 0, all = 0;
    findWidget<Gtk::Button>(strip(), [&](Gtk::Button& b) {
      if (b.get_name() == "PersonTile" && b.get_mapped()) {
        ++all;
        wide += b.get_allocated_width() == 76;
      }
      return false;
    });
    return all >= 4 && wide == all;
  })) << "scrolling tiles are 76 wide";
}

TEST_F(HomeGuiTest, SplashHoldsUntilTheSavedChatIsReopened) {
  resetSessionPositionCacheForTesting();
  layout(AppLayoutPreference::mobile);
  signIn("demo1@example.com");
  const std::string direct = directWith("demo2@example.com");
  platform::blockOn(platform::state::notifierOf(container_, openLastTabOnStartProvider).setEnabled(true));
  platform::blockOn(saveSessionPosition(direct, 0, {}));
  app_ = Gtk::make_managed<VantrelApp>(container_);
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

TEST_F(HomeGuiTest, SharedFilesReachTheMediaBankAndASharedAlbumReachesAChat) {
  layout(AppLayoutPreference::mobile);
  signIn("demo1@example.com");
  const std::string direct = directWith("demo2@example.com");
  showHome();
  platform::blockOn(platform::state::notifierOf(container_, conversationsProvider).refreshList());

  // Two files for the media bank (a text beside them is not uploaded); each is copied privately
  // first, and the batch's toast comes once both are in.
  const auto source = dir_.path() / "my photo (1).png";
  {
    auto pb = Gdk::Pixbuf::create(Gdk::COLORSPACE_RGB, false, 8, 32, 32);
    pb->fill(0xE35D6AFF);
    pb->save(source.string(), "png");
  }
  const auto notes = dir_.path() / "notes.txt";
  std::ofstream(notes) << "shared notes";
  std::vector<IncomingShareFile> batch = {
      {.path = source.string(), .type = "image", .name = "my photo (1).png"},
      {.path = notes.string(), .type = "file", .name = "notes.txt"},
      {.path = "just words", .type = "text", .name = ""},
  };
  int added = 0;
  platform::blockOn(dispatchIncomingShareToMediaBank(container_, batch, [&] { ++added; }));
  ASSERT_TRUE(pumpUntilDone([&] { return added == 1; }, 20000));
  std::vector<std::string> names;
  for (const auto& item : json(server_->call("GET", "/api/media-bank?limit=60", nullptr, token_)["items"]))
    names.push_back(item["media"]["name"]);
  EXPECT_NE(std::find(names.begin(), names.end(), "my photo (1).png"), names.end());
  EXPECT_NE(std::find(names.begin(), names.end(), "notes.txt"), names.end());
  EXPECT_EQ(names.size(), 2u);
  EXPECT_TRUE(std::filesystem::exists(source)) << "the shared file itself stays";
  std::vector<std::filesystem::path> copies;
  for (const auto& e : std::filesystem::directory_iterator(std::filesystem::temp_directory_path())) {
    const auto name = e.path().filename().string();
    if (name.rfind("share_mb_", 0) == 0 && name.find("_my_photo_1_.png") != std::string::npos) copies.push_back(e.path());
  }
  EXPECT_FALSE(copies.empty());
  for (const auto& c : copies) std::filesystem::remove(c);
  // A text-only batch does nothing.
  platform::blockOn(dispatchIncomingShareToMediaBank(container_, {batch[2]}, [&] { ++added; }));
  EXPECT_EQ(added, 1);

  // A shared album link becomes an album message; a text without one sends nothing.
  const std::string key = "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8";  // 32 bytes, base64url
  std::string photo;
  {
    auto pb = Gdk::Pixbuf::create(Gdk::COLORSPACE_RGB, false, 8, 40, 30);
    pb->fill(0x5CCBB4FF);
    gchar* buffer = nullptr;
    gsize size = 0;
    ASSERT_TRUE(gdk_pixbuf_save_to_buffer(pb->gobj(), &buffer, &size, "jpeg", nullptr, nullptr));
    gchar* b64 = g_base64_encode(reinterpret_cast<const guchar*>(buffer), size);
    photo = b64;
    g_free(b64);
    g_free(buffer);
  }
  const auto album = server_->call(
      "POST", "/api/dev/albums",
      {{"keyB64", key}, {"title", "Trip"}, {"members", {{{"kind", "image"}, {"name", "a.jpg"}, {"dataB64", photo}}}}});
  const std::string link = server_->url() + "/a/" + album["albumId"].get<std::string>() + "?t=" +
                           album["token"].get<std::string>() + "#k=" + key;
  Conversation chat;
  for (const auto& c : *container_.read(conversationsProvider).valueOrNull())
    if (c.id == direct) chat = c;
  ASSERT_EQ(chat.id, direct);
  int sent = 0;
  std::vector<IncomingShareFile> albums = {{.path = "  see " + link + "  ", .type = "galleryAlbum", .name = ""},
                                           {.path = "no album here", .type = "galleryAlbum", .name = ""}};
  platform::blockOn(dispatchIncomingShareToConversation(container_, albums, chat, [&] { ++sent; }));
  EXPECT_EQ(sent, 1) << "one toast, for the one album sent";
  ASSERT_TRUE(pumpUntilDone([&] {
    for (const auto& m : json(server_->call("GET", "/api/conversations/" + direct + "/messages", nullptr, token_)["messages"]))
      if (m["type"] == "galleryAlbum") return true;
    return false;
  }));
}

TEST_F(HomeGuiTest, ContactPagePreviewsTheChatsMediaAndDeletesWhatThisDeviceCachesOfIt) {
  MediaCache::setRootsForTesting(dir_.path() / "support", dir_.path() / "cache");
  layout(AppLayoutPreference::mobile);
  signIn("demo1@example.com");
  window_->set_default_size(420, 1000);
  const std::string direct = directWith("demo2@example.com");
  const std::string twoId = userIdOf("demo2@example.com");
  ContactPrefs{}.unhideAllMedia(direct);
  // Five pictures from the peer; every one is already on this device.
  const guint32 colours[] = {0xE35D6AFF, 0x5CCBB4FF, 0x7C6FF0FF, 0xF2B84BFF, 0x3A8DDEFF};
  std::vector<std::string> urls;
  std::int64_t cachedBytes = 0;
  for (guint32 c : colours) {
    const std::string url = seedPicture(c);
    urls.push_back(url);
    const json media = {{"url", url}, {"mimeType", "image/png"}, {"name", "pic.png"}, {"width", 64}, {"height", 64}};
    server_->call("POST", "/api/dev/chat/as-user",
                  {{"email", "demo2@example.com"},
                   {"event", "message:send"},
                   {"payload", {{"conversationId", direct}, {"type", "image"}, {"media", media}}}});
    const auto file = platform::blockOn(MediaCache::getFile(container_.read(apiProvider), url));
    cachedBytes += static_cast<std::int64_t>(std::filesystem::file_size(file));
  }
  showHome();
  platform::blockOn(platform::state::notifierOf(container_, conversationsProvider).refreshList());
  pushAppPage(appNavigator(), contactInfoPage(twoId, direct)).detach();
  ContactInfoScreen* page = nullptr;
  ASSERT_TRUE(pumpUntilDone([&] { return (page = dynamic_cast<ContactInfoScreen*>(app_->visiblePage())) != nullptr; }));
  ASSERT_TRUE(pumpUntilDone([&] { return page->mediaState() == ContactInfoScreen::MediaState::loaded; }));
  EXPECT_EQ(page->previewItems().size(), 5u);
  EXPECT_EQ(page->previewTileCount(), 4u);
  EXPECT_EQ(page->previewBadgeText(), "+1");
  EXPECT_NE(mappedNamed(page, "ContactMediaSeeAll"), nullptr);
  EXPECT_NE(mappedNamed(page, "ContactMediaBadge"), nullptr);
  ASSERT_TRUE(page->mediaCacheCardShown());
  ASSERT_TRUE(pumpUntilDone([&] { return page->cacheSizeText() == formatCacheBytes(cachedBytes); }))
      << page->cacheSizeText() << " instead of " << formatCacheBytes(cachedBytes);
  EXPECT_NE(mappedNamed(page, "ContactWallpaperRow"), nullptr);
  EXPECT_NE(mappedNamed(page, "ContactChangePhoto"), nullptr);
  // The tiles show the pictures themselves.
  ASSERT_TRUE(pumpUntilDone([&] {
    int shown = 0;
    findWidget<E2eMediaViewBase>(page, [&](E2eMediaViewBase& v) {
      shown += v.showsPicture();
      return false;
    });
    return shown == 4;
  }));
  ASSERT_TRUE(testsupport::pumpUntilPainted(*window_));
  shot("contact_info_media_light");
  platform::state::notifierOf(container_, appThemeModeProvider).set(AppThemeMode::dark);
  ASSERT_TRUE(pumpUntilDone([&] { return app_->darkThemeApplied(); }));
  ASSERT_TRUE(testsupport::pumpUntilPainted(*window_));
  shot("contact_info_media_dark");
  platform::state::notifierOf(container_, appThemeModeProvider).set(AppThemeMode::light);

  // "Delete all media": asked first; then hidden here, out of the cache, and back to the chat's
  // page below.
  page->deleteAllMediaRow()->clicked();
  ASSERT_TRUE(pumpUntilDone([&] { return topModal() != nullptr; }));
  EXPECT_TRUE(showsLabel(topModal(), "Delete media from this device?"));
  ASSERT_TRUE(pressModal("Cancel"));
  EXPECT_TRUE(container_.read(hiddenMessagesProvider(direct)).empty()) << "a cancel changes nothing";
  page->deleteAllMediaRow()->clicked();
  ASSERT_TRUE(pumpUntilDone([&] { return topModal() != nullptr; }));
  ASSERT_TRUE(pressModal("Delete"));
  ASSERT_TRUE(pumpUntilDone([&] { return dynamic_cast<ContactInfoScreen*>(app_->visiblePage()) == nullptr; }));
  EXPECT_EQ(container_.read(hiddenMessagesProvider(direct)).size(), 5u);
  for (const auto& url : urls) EXPECT_FALSE(MediaCache::cachedFile(container_.read(apiProvider), url)) << url;

  // Opened again: nothing to preview, the header row is inert and the cache card is gone.
  pushAppPage(appNavigator(), contactInfoPage(twoId, direct)).detach();
  ASSERT_TRUE(pumpUntilDone([&] { return (page = dynamic_cast<ContactInfoScreen*>(app_->visiblePage())) != nullptr; }));
  ASSERT_TRUE(pumpUntilDone([&] { return page->mediaState() == ContactInfoScreen::MediaState::loaded; }));
  EXPECT_TRUE(page->previewItems().empty());
  EXPECT_FALSE(page->mediaCacheCardShown());
  EXPECT_EQ(mappedNamed(page, "ContactMediaSeeAll"), nullptr);
  EXPECT_TRUE(showsLabel(page, "No photos or videos in this chat yet."));
  ASSERT_TRUE(pumpUntilIdle());
  shot("contact_info_media_empty");
  ContactPrefs{}.unhideAllMedia(direct);
  popToHome(appNavigator());
  ASSERT_TRUE(pumpUntilIdle());
  MediaCache::setRootsForTesting({}, {});
}

TEST_F(HomeGuiTest, ContactPictureChosenHereOpensFullSizeAndTheBotsPageSwitchesTheMorningRoutine) {
  server_->call("POST", "/api/dev/users", {{"email", "helper@example.com"}, {"displayName", "Zed Helper"}, {"isBot", true}});
  const auto dir = dir_.path() / "avatars";
  std::filesystem::create_directories(dir);
  ContactPrefs::setAvatarDirectoryForTesting(dir);
  layout(AppLayoutPreference::mobile);
  signIn("demo1@example.com");
  window_->set_default_size(420, 900);
  const std::string direct = directWith("demo2@example.com");
  const std::string twoId = userIdOf("demo2@example.com");
  const std::string botId = userIdOf("helper@example.com");
  const std::string botChat = directWith("helper@example.com");
  refreshUsers();
  showHome();
  platform::blockOn(platform::state::notifierOf(container_, conversationsProvider).refreshList());
  pushAppPage(appNavigator(), contactInfoPage(twoId, direct)).detach();
  ContactInfoScreen* page = nullptr;
  ASSERT_TRUE(pumpUntilDone([&] { return (page = dynamic_cast<ContactInfoScreen*>(app_->visiblePage())) != nullptr; }));
  ASSERT_TRUE(pumpUntilDone([&] { return page->shownName() == "Demo Two"; }));
  EXPECT_FALSE(page->fullSizePicture().has_value()) << "no picture anywhere: the tap opens nothing";

  // A picture chosen on this device: stored in the avatar folder, shown, and opened full size.
  const auto source = dir_.path() / "chosen.png";
  {
    auto pb = Gdk::Pixbuf::create(Gdk::COLORSPACE_RGB, false, 8, 48, 48);
    pb->fill(0x5CCBB4FF);
    pb->save(source.string(), "png");
  }
  platform::blockOn(page->changeAvatarFrom(source.string()));
  EXPECT_FALSE(page->actionInProgress());
  const auto stored = ContactPrefs{}.localAvatarPath(twoId);
  ASSERT_TRUE(stored.has_value());
  EXPECT_EQ(std::filesystem::path(*stored).parent_path(), dir);
  auto* avatar = find<AvatarView>(page, [](AvatarView& a) { return a.get_name() == "ContactInfoAvatar"; });
  ASSERT_NE(avatar, nullptr);
  ASSERT_TRUE(pumpUntilDone([&] { return avatar->localPicturePath() == stored && avatar->showsPicture(); }));
  ASSERT_TRUE(page->fullSizePicture().has_value());
  EXPECT_EQ(page->fullSizePicture()->localPath, stored);
  ASSERT_TRUE(pumpUntilIdle());
  shot("contact_info_local_picture");
  auto* ring = find<Gtk::Button>(page, [](Gtk::Button& b) { return b.get_name() == "ContactInfoAvatarButton"; });
  ASSERT_NE(ring, nullptr);
  ring->clicked();
  ASSERT_TRUE(pumpUntilDone([&] { return dynamic_cast<MediaGalleryScreen*>(app_->visiblePage()) != nullptr; }))
      << "the picture did not open full size";
  popAppRoute(appNavigator());
  ASSERT_TRUE(pumpUntilDone([&] { return dynamic_cast<ContactInfoScreen*>(app_->visiblePage()) == page; }));
  // The file gone behind the page's back: no local picture to open.
  std::filesystem::remove(*stored);
  EXPECT_FALSE(page->fullSizePicture().has_value());
  // A file that cannot be copied fails the change (to the error hooks) and clears the flag.
  EXPECT_ANY_THROW(platform::blockOn(page->changeAvatarFrom((dir_.path() / "missing.png").string())));
  EXPECT_FALSE(page->actionInProgress());
  popToHome(appNavigator());
  ASSERT_TRUE(pumpUntilIdle());

  // The bot: no camera, no "Delete chat", the morning routine that the server learns of.
  pushAppPage(appNavigator(), contactInfoPage(botId, botChat)).detach();
  ASSERT_TRUE(pumpUntilDone([&] { return (page = dynamic_cast<ContactInfoScreen*>(app_->visiblePage())) != nullptr; }));
  ASSERT_TRUE(pumpUntilDone([&] { return page->shownName() == "Zed Helper"; }));
  EXPECT_EQ(mappedNamed(page, "ContactChangePhoto"), nullptr);
  EXPECT_EQ(mappedNamed(page, "ContactDeleteChatRow"), nullptr);
  EXPECT_NE(mappedNamed(page, "ContactMorningRoutineRow"), nullptr);
  EXPECT_FALSE(page->fullSizePicture().has_value()) << "a bot without a server picture opens nothing";
  ASSERT_TRUE(page->morningRoutineSwitch().get_active()) << "on by default";
  ASSERT_TRUE(pumpUntilIdle());
  shot("contact_info_bot");
  page->morningRoutineSwitch().set_active(false);
  ASSERT_TRUE(pumpUntilDone([&] {
    return !server_->call("GET", kMorningRoutinePath, nullptr, token_)["enabled"].get<bool>();
  }));
  EXPECT_FALSE(container_.read(orlaineMorningRoutineProvider));
  EXPECT_EQ(platform::prefs::Preferences::instance().getBool(kMorningRoutinePrefKey), std::optional<bool>(false));
  platform::blockOn(platform::state::notifierOf(container_, orlaineMorningRoutineProvider).setEnabled(true));
  EXPECT_TRUE(page->morningRoutineSwitch().get_active()) << "the switch follows the setting";
  popToHome(appNavigator());
  ASSERT_TRUE(pumpUntilIdle());
  ContactPrefs::setAvatarDirectoryForTesting({});
}

TEST_F(HomeGuiTest, TheHomeShowsTheCaptureProtectionBadgeOnlyWhileProtectionIsOff) {
  layout(AppLayoutPreference::mobile);
  signIn("demo1@example.com");
  window_->set_default_size(420, 800);
  auto& home = showHome();
  ASSERT_TRUE(listShows(home, "Demo Two"));
  auto badge = [&] { return mappedNamed(home.homeList(), "ScreenSecurityOffBadge"); };
  EXPECT_EQ(badge(), nullptr) << "protection is on by default";
  platform::blockOn(platform::state::notifierOf(container_, screenSecurityProvider).setEnabled(false));
  ASSERT_TRUE(pumpUntilDone([&] { return badge() != nullptr; }));
  EXPECT_TRUE(showsLabel(home.homeList(), "Screen capture protection is off"));
  EXPECT_EQ(platform::prefs::Preferences::instance().getBool(kScreenSecurityPrefKey), std::optional<bool>(false));
  ASSERT_TRUE(testsupport::pumpUntilPainted(*window_));
  shot("screen_security_off_light");
  platform::state::notifierOf(container_, appThemeModeProvider).set(AppThemeMode::dark);
  ASSERT_TRUE(pumpUntilDone([&] { return app_->darkThemeApplied(); }));
  ASSERT_TRUE(testsupport::pumpUntilPainted(*window_));
  shot("screen_security_off_dark");
  platform::state::notifierOf(container_, appThemeModeProvider).set(AppThemeMode::light);
  platform::blockOn(platform::state::notifierOf(container_, screenSecurityProvider).setEnabled(true));
  ASSERT_TRUE(pumpUntilDone([&] { return badge() == nullptr; }));
}

TEST_F(HomeGuiTest, SharedPicturesGoThroughTheUploadQueueAndAPackageThroughTheOutbox) {
  layout(AppLayoutPreference::mobile);
  signIn("demo1@example.com");
  const std::string direct = directWith("demo2@example.com");
  showHome();
  platform::blockOn(platform::state::notifierOf(container_, conversationsProvider).refreshList());
  Conversation chat;
  for (const auto& c : *container_.read(conversationsProvider).valueOrNull())
    if (c.id == direct) chat = c;
  ASSERT_EQ(chat.id, direct);
  const auto picture = dir_.path() / "shared picture.png";
  {
    auto pb = Gdk::Pixbuf::create(Gdk::COLORSPACE_RGB, false, 8, 40, 30);
    pb->fill(0x7C6FF0FF);
    pb->save(picture.string(), "png");
  }
  const auto package = dir_.path() / "tool.apk";
  std::ofstream(package, std::ios::binary) << std::string("PK\x03\x04tool", 8);
  std::vector<IncomingShareFile> batch = {
      {.path = picture.string(), .type = "image", .name = "shared picture.png"},
      {.path = package.string(), .type = "file", .name = "tool.apk"},
  };
  // The picture is a job of the upload queue under this chat, with no outbox entry; the package
  // is the outbox's (its pending bubble's upload).
  std::map<std::string, bool> jobHasOutboxEntry;
  auto sub = container_.listen(mediaUploadQueueProvider, [&](const auto*, const MediaUploadJobList& jobs) {
    for (const auto& j : jobs)
      if (j.conversationId == direct) jobHasOutboxEntry[j.fileName] = j.outboxId.has_value();
  });
  int toasts = 0;
  platform::blockOn(dispatchIncomingShareToConversation(container_, batch, chat, [&] { ++toasts; }));
  auto typesOnServer = [&] {
    std::vector<std::string> types;
    for (const auto& m : json(server_->call("GET", "/api/conversations/" + direct + "/messages", nullptr, token_)["messages"]))
      types.push_back(m["type"]);
    return types;
  };
  ASSERT_TRUE(pumpUntilDone([&] {
    const auto t = typesOnServer();
    return std::count(t.begin(), t.end(), "image") == 1 && std::count(t.begin(), t.end(), "file") == 1;
  }, 20000));
  ASSERT_TRUE(pumpUntilDone([&] { return toasts == 1; })) << "one toast once both were sent";
  EXPECT_EQ(jobHasOutboxEntry, (std::map<std::string, bool>{{"shared picture.png", false}, {"tool.apk", true}}));
}

namespace {

// The module sources on the server: a newer published client, a web-app catalog and a tracked
// pet that is live.
void seedServerModules(testsupport::DevServer& server) {
  const auto admin = server.login("demo1@example.com")["accessToken"].get<std::string>();
  server.call("PATCH", "/api/admin/feature-flags", {{"liveClientVersion", "99.0.0"}}, admin);
  server.call("POST", "/api/dev/web-apps",
              {{"email", "demo1@example.com"},
               {"catalog",
                {{"iconsPerRow", 4},
                 {"entries", json::array({{{"id", "app_1"}, {"name", "Maps"}, {"url", "https://maps.example"}},
                                          {{"id", "app_2"}, {"name", "Recipes"}, {"url", "https://food.example"}}})}}}});
  server.call("POST", "/api/dev/tractive",
              {{"email", "demo1@example.com"},
               {"enabled", true},
               {"access", true},
               {"pets", json::array({{{"id", "p1"}, {"trackerId", "t1"}, {"name", "Mici"}, {"liveActive", true}}})}});
}

// Once signed in: a ticket leaving in 3 hours in this device's journal.
void seedTicket(platform::state::ProviderContainer& container) {
  auto db = container.read(localDbInputProvider);
  ASSERT_NE(db, nullptr);
  platform::blockOn(db->init());
  JournalItemRow ticket;
  ticket.localId = "ticket-1";
  ticket.kind = "ticket";
  ticket.title = "Train to Vienna";
  ticket.ticketDateMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                            (std::chrono::system_clock::now() + std::chrono::hours(3)).time_since_epoch())
                            .count();
  platform::blockOn(db->saveJournalItem(ticket));
}

}  // namespace

TEST_F(HomeGuiTest, CompactHomeShowsTheUpdateTicketWebAppsAndPetCardsAndEachOpensItsPage) {
  layout(AppLayoutPreference::mobile);
  seedServerModules(*server_);
  signIn("demo1@example.com");
  seedTicket(container_);
  window_->set_default_size(420, 1400);
  auto& home = showHome();
  HomeModuleCards* modules = nullptr;
  ASSERT_TRUE(pumpUntilDone([&] {
    modules = find<HomeModuleCards>(home.homeList());
    return modules && modules->cards().size() == 3;
  })) << "update, ticket and web apps";
  using C = HomeModuleCard;
  EXPECT_EQ(modules->cards(), (std::vector<C>{C::appUpdate, C::upcomingTicket, C::webApps}));
  auto* cards = find<MobileHomeCards>(home.homeList());
  ASSERT_NE(cards, nullptr);
  ASSERT_TRUE(pumpUntilDone([&] {
    return cards->cards().size() >= 2 && cards->cards()[0] == HomeCard::modules &&
           cards->cards()[1] == HomeCard::kittenTracking;
  }));
  KittenTrackingCard* pets = nullptr;
  ASSERT_TRUE(pumpUntilDone([&] {
    pets = find<KittenTrackingCard>(home.homeList());
    return pets && pets->showing() == KittenHomeCard::card && !pets->petLines().empty();
  }));
  EXPECT_EQ(pets->petLines(), (std::vector<std::string>{"Mici"}));
  EXPECT_TRUE(pets->liveChip());
  EXPECT_TRUE(showsLabel(home.homeList(), "KITTENS"));
  EXPECT_TRUE(showsLabel(home.homeList(), "LIVE"));
  EXPECT_TRUE(showsLabel(home.homeList(), "Update available"));
  EXPECT_TRUE(showsLabel(home.homeList(), "v99.0.0"));
  EXPECT_TRUE(showsLabel(home.homeList(), "Upcoming ticket"));
  EXPECT_TRUE(showsLabel(home.homeList(), "Train to Vienna"));
  auto* ticket = find<HomeUpcomingTicketCard>(home.homeList());
  ASSERT_NE(ticket, nullptr);
  EXPECT_EQ(ticket->line().rfind("In 2h 59m", 0) == 0 || ticket->line() == "In 3h", true) << ticket->line();
  auto* apps = find<WebAppsHomeSection>(home.homeList());
  ASSERT_NE(apps, nullptr);
  EXPECT_EQ(apps->tileNames(), (std::vector<std::string>{"Maps", "Recipes"}));
  EXPECT_TRUE(showsLabel(home.homeList(), "Web Apps"));
  ASSERT_TRUE(testsupport::pumpUntilPainted(*window_));
  shot("compact_module_cards_light");
  platform::state::notifierOf(container_, appThemeModeProvider).set(AppThemeMode::dark);
  ASSERT_TRUE(pumpUntilDone([&] { return app_->darkThemeApplied(); }));
  ASSERT_TRUE(testsupport::pumpUntilPainted(*window_));
  shot("compact_module_cards_dark");
  platform::state::notifierOf(container_, appThemeModeProvider).set(AppThemeMode::light);

  // Each card opens its module's page.
  auto opens = [&](Gtk::Button& b, const std::string& pageType) {
    b.clicked();
    const bool opened = pumpUntilDone([&] { return app_->visiblePage() && app_->visiblePage()->get_name() == pageType; });
    popToHome(appNavigator());
    EXPECT_TRUE(pumpUntilDone([&] { return dynamic_cast<HomeScreen*>(app_->visiblePage()) != nullptr; }));
    return opened;
  };
  EXPECT_TRUE(opens(*ticket, "JournalTicketPreviewScreen"));
  auto* tracker = find<Gtk::Button>(pets);
  ASSERT_NE(tracker, nullptr);
  EXPECT_TRUE(opens(*tracker, "KittenTrackingScreen"));
  auto* update = find<AppUpdateHomeCard>(home.homeList());
  ASSERT_NE(update, nullptr);
  EXPECT_TRUE(opens(*update, "AppUpdateScreen"));
  auto* tile = find<Gtk::Button>(apps, [](Gtk::Button& b) { return b.get_tooltip_text() == "Maps"; });
  ASSERT_NE(tile, nullptr);
  EXPECT_TRUE(opens(*tile, "WebAppViewerScreen"));

  // Skip hides the offer for this run; the other cards stay.
  update->skipButton().clicked();
  ASSERT_TRUE(pumpUntilDone([&] {
    modules = find<HomeModuleCards>(home.homeList());
    return modules && modules->cards() == std::vector<C>{C::upcomingTicket, C::webApps};
  })) << container_.read(homeUpdateOfferProvider).value_or("none") << " "
      << container_.read(homeUpdateSkipProvider).value_or("none") << " "
      << (modules ? modules->cards().size() : 99);
  EXPECT_EQ(find<AppUpdateHomeCard>(home.homeList()), nullptr);
}

TEST_F(HomeGuiTest, ExpandedHomeListsTheModuleCardsWithTheUpdateOfferLast) {
  layout(AppLayoutPreference::desktop);
  seedServerModules(*server_);
  signIn("demo1@example.com");
  seedTicket(container_);
  auto& home = showHome();
  HomeModuleCards* modules = nullptr;
  using C = HomeModuleCard;
  const std::vector<C> expected{C::upcomingTicket, C::webApps, C::kittenTracking, C::appUpdate};
  ASSERT_TRUE(pumpUntilDone([&] {
    modules = find<HomeModuleCards>(home.homeList());
    return modules && modules->cards() == expected;
  })) << (modules ? modules->cards().size() : 0);
  EXPECT_TRUE(showsLabel(home.homeList(), "KITTENS"));
  EXPECT_TRUE(showsLabel(home.homeList(), "Maps"));
  ASSERT_TRUE(testsupport::pumpUntilPainted(*window_));
  shot("expanded_module_cards_light");
}

TEST_F(HomeGuiTest, TheFooterGrantsOneScreenshotWithACountdownAndLosesTheButtonWhenProtectionIsOff) {
  layout(AppLayoutPreference::mobile);
  signIn("demo1@example.com");
  window_->set_default_size(420, 1000);
  auto& home = showHome();
  AllowOneScreenshotFooterButton* one = nullptr;
  ASSERT_TRUE(pumpUntilDone([&] {
    one = find<AllowOneScreenshotFooterButton>(home.homeList());
    return one && one->button();
  }));
  EXPECT_EQ(one->button()->label(), "Allow one screenshot");
  EXPECT_EQ(mappedNamed(home.homeList(), "ScreenSecurityOffBadge"), nullptr);
  one->button()->button().clicked();
  ASSERT_TRUE(pumpUntilDone([&] { return one->button() && one->badgeSeconds().has_value(); }));
  EXPECT_EQ(one->button()->label(), "Capture protection off for 43 seconds");
  EXPECT_FALSE(one->button()->button().enabled()) << "no second grant while it runs";
  ASSERT_NE(AppToast::current(), nullptr);
  // Nothing here blocks a capture: the toast says so instead of promising protection back.
  EXPECT_EQ(AppToast::current()->text(), "Screenshots work on this device either way; the choice pauses for 43 seconds");
  EXPECT_LE(*one->badgeSeconds(), 43);
  EXPECT_GE(*one->badgeSeconds(), 40);
  // The badge counts down once a second.
  const int first = *one->badgeSeconds();
  ASSERT_TRUE(pumpUntilDone([&] { return one->badgeSeconds() && *one->badgeSeconds() < first; }));
  ASSERT_TRUE(pumpUntilDone([&] { return mappedNamed(home.homeList(), "ScreenSecurityOffBadge") != nullptr; }))
      << "protection is not in force during the allowance";
  ASSERT_TRUE(testsupport::pumpUntilPainted(*window_));
  shot("footer_one_screenshot_running");

  // Switching protection off ends the allowance and takes the button away: three buttons remain.
  platform::blockOn(platform::state::notifierOf(container_, screenSecurityProvider).setEnabled(false));
  EXPECT_FALSE(container_.read(screenSecurityOneShotProvider));
  auto* footer = find<MobileHomeFooterActions>(home.homeList());
  ASSERT_NE(footer, nullptr);
  ASSERT_TRUE(pumpUntilDone([&] { return footer->get_children().size() == 3; }));
  EXPECT_EQ(find<AllowOneScreenshotFooterButton>(home.homeList()), nullptr);
}
