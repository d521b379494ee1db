// The admin's way to the sticker labels, signed in against the development server: the settings
// home's "Administrator" row and the admin menu show only while the server calls the session's
// user an admin, the menu's row opens the labels page, and the server refuses a label change
// from anyone else.
#include <gtest/gtest.h>
#include <gtkmm.h>

#include "application/core/session/session_state.h"
#include "application/core/shell/app_navigator.h"
#include "application/core/transport/api_client.h"
#include "application/screens/admin/settings_admin_screen.h"
#include "application/screens/settings/home/settings_screen.h"
#include "tests/application/screens/chat/chat_page_fixture.h"

using nlohmann::json;
using testsupport::chatpage::pumpUntilDone;

namespace {

class SettingsAdminScreenGuiTest : public testsupport::chatpage::ChatPageTest {
 protected:
  SettingsAdminScreenGuiTest() : ChatPageTest(480, 640) {}
  void TearDown() override {
    // The server outlives the test: demo1 leaves as the admin it came.
    if (roleChanged_) server_->call("POST", "/api/dev/user-update", {{"email", "demo1@example.com"}, {"changes", {{"role", "admin"}}}});
    ChatPageTest::TearDown();
  }
  // Signs in as `email` and makes the server's own account of that user the session's, as the
  // session does when it goes online.
  void signInAs(const std::string& email) {
    signIn(email);
    const json me = server_->call("GET", "/api/users/me", nullptr, token_)["user"];
    platform::state::notifierOf(*container_, vantrel::sessionProvider)
        .setSession(vantrel::SessionState::online(vantrel::AppUser::fromJson(me)));
    ASSERT_TRUE(container_->read(vantrel::sessionProvider).me);
  }
  // The server changes the signed-in account's role and pushes `user:updated` to its socket.
  void serverSetsRole(const std::string& role) {
    roleChanged_ = true;
    server_->call("POST", "/api/dev/user-update", {{"email", email_}, {"changes", {{"role", role}}}});
  }
  std::string sessionRole() {
    const auto& me = container_->read(vantrel::sessionProvider).me;
    return me ? me->role : std::string("?");
  }
  // A role the server never hands out, as a session change would bring it.
  void setRole(const std::string& role) {
    auto state = container_->read(vantrel::sessionProvider);
    ASSERT_TRUE(state.me);
    state.me->role = role;
    platform::state::notifierOf(*container_, vantrel::sessionProvider).setSession(state);
  }
  bool roleChanged_ = false;
};

TEST_F(SettingsAdminScreenGuiTest, OnlyAnAdminSeesTheWayToTheStickerLabels) {
  // The menu reads only the session's user; the server's own check is the last test.
  signInAs("demo1@example.com");
  ASSERT_EQ(sessionRole(), "admin");
  vantrel::SettingsScreen home;
  ASSERT_TRUE(home.adminRow());
  EXPECT_TRUE(home.headerShowsAdminBadge());

  vantrel::SettingsAdminScreen menu;
  host_->add(menu);
  window_->show_all();
  ASSERT_TRUE(testsupport::chatpage::pumpUntilPainted(*window_));
  EXPECT_EQ(menu.rowTitles(), (std::vector<std::string>{"Users", "Feature switches", "Client cutoff", "Manage wallpapers", "Manage stickers", "Sticker labels",
                                                        "Orlaine raw responses", "Server crash reports",
                                                        "UT remote debug",
                                                        "Seasonal preview"}));
  EXPECT_FALSE(menu.showsDash());
  testsupport::chatpage::screenshot(*window_, "admin", "settings_admin");
  const std::size_t before = vantrel::appNavigator().routes().size();
  menu.row("Sticker labels")->clicked();
  ASSERT_TRUE(pumpUntilDone([&] { return vantrel::appNavigator().routes().size() == before + 1; }));
  EXPECT_EQ(vantrel::appNavigator().top()->page.type, "StickerLabelsScreen");

  // The server takes the role away while both are open: its push collapses them, and giving it
  // back brings them back.
  serverSetsRole("user");
  ASSERT_TRUE(pumpUntilDone([&] { return sessionRole() == "user"; }));
  EXPECT_FALSE(home.adminRow());
  EXPECT_TRUE(menu.rowTitles().empty());
  EXPECT_TRUE(menu.showsDash());
  serverSetsRole("admin");
  ASSERT_TRUE(pumpUntilDone([&] { return sessionRole() == "admin"; }));
  EXPECT_TRUE(home.adminRow());
  EXPECT_EQ(menu.rowTitles().size(), 10u);

  // Roles are compared exactly.
  for (const char* role : {"Admin", "administrator", " admin"}) {
    SCOPED_TRACE(role);
    setRole(role);
    EXPECT_FALSE(home.adminRow());
    EXPECT_TRUE(menu.rowTitles().empty());
    EXPECT_TRUE(menu.showsDash());
  }
  setRole("admin");
  EXPECT_TRUE(home.adminRow());
  host_->remove();
}

TEST_F(SettingsAdminScreenGuiTest, AUserWhoIsNoAdminSeesOnlyTheDash) {
  signInAs("demo2@example.com");
  ASSERT_EQ(sessionRole(), "user");
  vantrel::SettingsScreen home;
  EXPECT_FALSE(home.adminRow());
  EXPECT_FALSE(home.headerShowsAdminBadge());
  vantrel::SettingsAdminScreen menu;
  host_->add(menu);
  window_->show_all();
  ASSERT_TRUE(testsupport::chatpage::pumpUntilPainted(*window_));
  EXPECT_TRUE(menu.rowTitles().empty());
  EXPECT_EQ(menu.row("Sticker labels"), nullptr);
  EXPECT_TRUE(menu.showsDash());
  host_->remove();
}

TEST_F(SettingsAdminScreenGuiTest, TheServerTakesALabelFromAnAdminOnly) {
  const json answer = server_->call("GET", "/api/stickers/packs", nullptr, server_->login()["accessToken"]);
  const json packs = answer.is_array() ? answer : answer.value("packs", json::array());
  ASSERT_TRUE(packs.is_array() && !packs.empty());
  const std::string pack = packs[0]["id"], file = packs[0]["stickers"][0]["file"];
  const std::string path = "/api/stickers/packs/" + pack + "/sticker";
  auto user = server_->signedInClient("demo2@example.com");
  try {
    platform::blockOn(user->http().patch(path, json{{"file", file}, {"label", "sleepy"}}));
    ADD_FAILURE() << "a user changed a label";
  } catch (const platform::http::RequestFailure& e) {
    ASSERT_TRUE(e.response.has_value());
    EXPECT_EQ(e.response->status, 403);
  }
  auto labelOf = [&] {
    const json got = server_->call("GET", "/api/stickers/packs", nullptr, server_->login()["accessToken"]);
    const json now = got.is_array() ? got : got.value("packs", json::array());
    for (const auto& p : now)
      if (p["id"] == pack)
        for (const auto& s : p["stickers"])
          if (s["file"] == file) return s.value("label", std::string());
    return std::string("?");
  };
  const std::string original = labelOf();
  EXPECT_NE(original, "sleepy");
  auto admin = server_->signedInClient("demo1@example.com");
  platform::blockOn(admin->http().patch(path, json{{"file", file}, {"label", "  sleepy "}}));
  EXPECT_EQ(labelOf(), "sleepy");
  platform::blockOn(admin->http().patch(path, json{{"file", file}, {"label", original}}));
  EXPECT_EQ(labelOf(), original);
}

}  // namespace
