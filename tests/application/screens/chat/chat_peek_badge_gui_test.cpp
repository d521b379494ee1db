// The assistant's location-peek badge in the chat bar against the devserver: only in a chat with
// a bot member, at the end of the title row, while the assistant looks (12 s after the latest
// look, on the fake clock). Screenshot in test-artifacts/chat/.
#include <gtest/gtest.h>
#include <gtkmm.h>

#include <nlohmann/json.hpp>

#include "application/core/assistant_location/orlaine_location_prefs.h"
#include "application/core/data/users_notifier.h"
#include "application/widgets/assistant/orlaine_location_peek_badge.h"
#include "platform/async/clock.h"
#include "tests/application/screens/chat/chat_page_fixture.h"

using namespace std::chrono_literals;
using nlohmann::json;
using testsupport::pumpUntilIdle;
using testsupport::chatpage::pumpUntilDone;

namespace {

class ChatPeekBadgeGuiTest : public testsupport::chatpage::ChatPageTest {
 protected:
  ChatPeekBadgeGuiTest() : ChatPageTest(720, 560) {}
  void SetUp() override {
    ChatPageTest::SetUp();
    server_->call("POST", "/api/dev/orlaine/reset", json::object());
  }
  void TearDown() override {
    bot(false);
    ChatPageTest::TearDown();
  }
  void bot(bool on) {
    server_->call("POST", "/api/dev/user-update", {{"email", "demo2@example.com"}, {"changes", {{"isBot", on}}}});
  }
  bool peerIsBot() {
    const auto u = container_->read(vantrel::userByIdProvider(userIdOf("demo2@example.com", token_)));
    return u && u->isBot;
  }
};

TEST_F(ChatPeekBadgeGuiTest, TheBadgeShowsOnlyInAChatWithABotAndGoesAfterTheLook) {
  signIn();
  const auto conv = newGroup("Orlaine");
  auto& screen = openScreen(conv);
  const auto& badge = screen.headerPeekBadge();
  ASSERT_TRUE(pumpUntilDone([&] { return container_->read(vantrel::orlaineLocationPeekProvider).loaded; }));
  platform::ScopedFakeClock clock;

  // No bot among the members: the assistant's look shows nothing here.
  ASSERT_EQ(server_->call("POST", "/api/dev/orlaine/peek", {{"email", "demo1@example.com"}, {"placeLabel", "Budapest"}})["emitted"],
            true);
  ASSERT_TRUE(pumpUntilDone([&] { return container_->read(vantrel::orlaineLocationPeekProvider).checking; }));
  ASSERT_TRUE(pumpUntilIdle());
  EXPECT_FALSE(badge.showing());

  // The member turns out to be a bot: the look still in progress shows.
  bot(true);
  ASSERT_TRUE(pumpUntilDone([&] { return peerIsBot(); }));
  ASSERT_TRUE(pumpUntilDone([&] { return badge.showing() && badge.get_mapped() && badge.pulsing(); }));
  EXPECT_EQ(badge.text(), "Orlaine checking · Budapest");
  // At the end of the title row, after the title.
  const auto* row = dynamic_cast<const Gtk::Box*>(badge.get_parent());
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(const_cast<Gtk::Box*>(row)->get_children().back(), &badge);
  EXPECT_EQ(badge.get_margin_start(), 6);
  testsupport::chatpage::screenshot(*window_, "chat", "chat_peek_badge");

  clock.advance(12s);
  ASSERT_TRUE(pumpUntilDone([&] { return !badge.showing(); })) << "12 s after the look";
  EXPECT_FALSE(badge.pulsing());
}

}  // namespace
