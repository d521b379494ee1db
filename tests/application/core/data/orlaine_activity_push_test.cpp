// The assistant's activity pushed by the devserver over the real socket reaches the notifier: a
// start stores the conversation's entry, another category changes nothing, the end removes it.
#include <gtest/gtest.h>

#include "application/core/data/orlaine_server_activity_notifier.h"
#include "support/shared_state_fixture.h"

using namespace vantrel;

namespace {

// Follows one activity from the server's dev endpoint through the socket to the notifier's map.
// The test signs in, opens a direct conversation and reads the provider before the first post, so
// the notifier exists when the push arrives. After that it posts changes and pumps until the map
// shows the entry, and later until the entry is gone.
class OrlaineActivityPushTest : public testsupport::SharedStateTest {};

TEST_F(OrlaineActivityPushTest, TheServersPushShowsAndEndsTheActivity) {
  signIn();
  const auto users = server_->call("GET", "/api/users", nullptr, token_)["users"];
  std::string other;
  // The direct conversation is opened by user id, so the id is looked up by e-mail.
  for (const auto& u : users)
    if (u["email"] == "demo2@example.com") other = u["id"];
  const std::string conv =
      server_->call("POST", "/api/conversations/direct", {{"userId", other}}, token_)["conversation"]["id"];
  (void)container_->read(orlaineServerActivityProvider);
  // Searches the current map on each call, because a pointer kept from an earlier call could
  // dangle once the entry is removed.
  auto entry = [&]() -> const OrlaineServerActivity* {
    const auto& map = container_->read(orlaineServerActivityProvider);
    const auto it = map.find(conv);
    return it == map.end() ? nullptr : &it->second;
  };
  server_->call("POST", "/api/dev/orlaine/activity",
                {{"conversationId", conv}, {"active", true}, {"title", " Reading the files "}, {"detail", "3 of 12"}});
  // Must be an ASSERT: the next lines dereference the entry, which is null if the wait fails. The
  // title was posted with a space at both ends and is expected without them.
  ASSERT_TRUE(testsupport::pumpUntil([&] { return entry() != nullptr; }));
  EXPECT_EQ(entry()->title, "Reading the files");
  EXPECT_EQ(entry()->detail, std::optional<std::string>("3 of 12"));
  server_->call("POST", "/api/dev/orlaine/activity",
                {{"conversationId", conv}, {"active", false}, {"category", "client"}});
  server_->call("POST", "/api/dev/orlaine/activity", {{"conversationId", conv}, {"active", false}});
  ASSERT_TRUE(testsupport::pumpUntil([&] { return entry() == nullptr; }));
  EXPECT_ANY_THROW(server_->call("POST", "/api/dev/orlaine/activity", {{"conversationId", "nope"}, {"active", true}}))
      << "an unknown conversation is refused";
}

}  // namespace
