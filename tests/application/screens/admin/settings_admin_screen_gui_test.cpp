// The admin's way to the sticker labels: the settings home's "Administrator" row and the admin
// menu show only for a signed-in admin, the menu's row opens the labels page, and the server
// refuses a label change from anyone else.
#include <gtest/gtest.h>
#include <gtkmm.h>

#include "application/core/session/session_state.h"
#include "application/core/shell/app_navigator.h"
#include "application/core/transport/api_client.h"
#include "application/screens/admin/settings_admin_screen.h"
#include "application/screens/shell/placeholder_page.h"
#include "tests/application/screens/chat/chat_page_fixture.h"

using nlohmann::json;
using testsupport::chatpage::pumpUntilDone;

namespace {

class SettingsAdminScreenGuiTest : public testsupport::chatpage::ChatPageTest {
 protected:
  SettingsAdminScreenGuiTest() : ChatPageTest(480, 640) {}
  // The signed-in user with another role, as a session change would bring it.
  void setRole(const std::string& role) {
    auto state = container_->read(vantrel::sessionProvider);
    ASSERT_TRUE(state.me);
    state.me->role = role;
    platform::state::notifierOf(*container_, vantrel::sessionProvider).setSession(state);
  }
};

TEST_F(SettingsAdminScreenGuiTest, OnlyAnAdminSeesTheWayToTheStickerLabels) {
  // The menu reads only the session's user; the server's own check is the next test.
  if (!container_->read(vantrel::sessionProvider).me) GTEST_SKIP() << "no session user in this fixture";
  setRole("admin");
  vantrel::PlaceholderPage home("Settings", "SettingsScreen");
  ASSERT_TRUE(home.adminRow());
  vantrel::PlaceholderPage other("Storage", "SettingsStorageScreen");
  EXPECT_FALSE(other.adminRow());

  vantrel::SettingsAdminScreen menu;
  host_->add(menu);
  window_->show_all();
  ASSERT_TRUE(testsupport::chatpage::pumpUntilPainted(*window_));
  EXPECT_EQ(menu.rowTitles(), std::vector<std::string>{"Sticker labels"});
  EXPECT_FALSE(menu.showsDash());
  testsupport::chatpage::screenshot(*window_, "admin", "settings_admin");
  const std::size_t before = vantrel::appNavigator().routes().size();
  menu.row("Sticker labels")->clicked();
  ASSERT_TRUE(pumpUntilDone([&] { return vantrel::appNavigator().routes().size() == before + 1; }));
  EXPECT_EQ(vantrel::appNavigator().top()->page.type, "StickerLabelsScreen");

  // Roles are compared exactly; losing the role collapses both at the next session change.
  for (const char* role : {"Admin", "administrator", "user"}) {
    SCOPED_TRACE(role);
    setRole(role);
    EXPECT_FALSE(home.adminRow());
    EXPECT_TRUE(menu.rowTitles().empty());
    EXPECT_TRUE(menu.showsDash());
  }
  setRole("admin");
  EXPECT_TRUE(home.adminRow());
  EXPECT_EQ(menu.rowTitles().size(), 1u);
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
