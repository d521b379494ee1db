// A tap on one of the devserver's seeded people under Xvfb: the seed connects the people who
// share a chat, so Demo Two's tap on Demo One opens their chat; Demo One meets the other answers
// through Demo Pending (a request waiting for an answer) and Demo Declined (a declined request).
#include <gtest/gtest.h>
#include <gtkmm.h>

#include <algorithm>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "application/core/shell/app_navigation.h"
#include "application/core/shell/app_navigator.h"
#include "application/core/shell/app_routes.h"
#include "application/core/shell/layout_mode.h"
#include "application/screens/home/home_list.h"
#include "application/screens/home/home_screen.h"
#include "application/widgets/shell/modal_layer.h"
#include "support/gui_helpers.h"
#include "tests/application/screens/home/home_gui_fixture.h"
#include "support/modal_queries.h"

using namespace vantrel;
using json = nlohmann::json;
using testsupport::buttonLabelled;
using testsupport::findWidget;
using testsupport::pumpUntilDone;

namespace {

using testsupport::topModal;
using testsupport::showsLabel;


class HomePersonTapGuiTest : public testsupport::HomeGuiFixture {
 protected:
  // The people strip's tile of a person (a tile shows the first name; its text names the person).
  Gtk::Button* tile(HomeScreen& home, const std::string& name) {
    Gtk::Button* found = nullptr;
    pumpUntilDone([&] {
      found = findWidget<Gtk::Button>(home.homeList(), [&](Gtk::Button& b) {
        return b.get_name() == "PersonTile" && b.get_mapped() && b.get_tooltip_text() == name;
      });
      return found != nullptr;
    });
    return found;
  }
  std::string directChatWith(const std::string& email) {
    std::string other;
    for (const auto& u : json(server_->call("GET", "/api/users", nullptr, token_)["users"]))
      if (u["email"] == email) other = u["id"];
    for (const auto& c : json(server_->call("GET", "/api/conversations", nullptr, token_)["conversations"])) {
      const auto members = c["members"].get<std::vector<std::string>>();
      if (c["type"] == "direct" && std::find(members.begin(), members.end(), other) != members.end()) return c["id"];
    }
    return {};
  }
  HomeScreen& compactHome(const std::string& email) {
    layout(AppLayoutPreference::mobile);
    signIn(email);
    window_->set_default_size(420, 900);
    return showHome();
  }
};

TEST_F(HomePersonTapGuiTest, APersonOneAlreadyChatsWithOpensThatChat) {
  // Demo Two is no admin: only the connection lets the two talk without asking.
  auto& home = compactHome("demo2@example.com");
  const std::string chat = directChatWith("demo1@example.com");
  ASSERT_FALSE(chat.empty()) << "the seed has their chat";
  auto* one = tile(home, "Demo One");
  ASSERT_NE(one, nullptr);
  one->clicked();
  ASSERT_TRUE(pumpUntilDone([&] {
    const auto stack = appNavigationStackObserver().stack();
    return (!stack.empty() && stack.back() == AppRoutes::chat(chat)) || ModalLayer::top();
  }));
  EXPECT_EQ(ModalLayer::top(), nullptr) << "a dialog opened instead of the chat";
  EXPECT_FALSE(topModal() && showsLabel(topModal(), "Request connection"));
  const auto stack = appNavigationStackObserver().stack();
  ASSERT_FALSE(stack.empty());
  EXPECT_EQ(stack.back(), AppRoutes::chat(chat));
}

TEST_F(HomePersonTapGuiTest, APendingRequestAsksForAnAnswerAndADeclinedOneOffersToAskAgain) {
  auto& home = compactHome("demo1@example.com");
  auto* pending = tile(home, "Demo Pending");
  ASSERT_NE(pending, nullptr);
  pending->clicked();
  ASSERT_TRUE(pumpUntilDone([] { return topModal() && showsLabel(topModal(), "Demo Pending wants to connect with you."); }));
  EXPECT_NE(buttonLabelled(topModal(), "Accept"), nullptr);
  EXPECT_NE(buttonLabelled(topModal(), "Silently decline"), nullptr);
  ModalLayer::closeTop();
  ASSERT_TRUE(pumpUntilDone([] { return !ModalLayer::top(); }));

  auto* declined = tile(home, "Demo Declined");
  ASSERT_NE(declined, nullptr);
  declined->clicked();
  ASSERT_TRUE(pumpUntilDone([] {
    return topModal() && showsLabel(topModal(), "Demo Declined declined your connection request. Send another request?");
  }));
  EXPECT_TRUE(showsLabel(topModal(), "Connection declined"));
  EXPECT_NE(buttonLabelled(topModal(), "Request again"), nullptr);
}

}  // namespace
