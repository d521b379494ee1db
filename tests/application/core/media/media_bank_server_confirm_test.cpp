// The confirmation of a transfer's copy reads the server's media bank afresh: an item the server
// lists is confirmed, one it has dropped is not, whatever the local list says; an item of the
// list that does not read is passed over.
#include "application/core/media/media_bank_transfer.h"
#include "support/shared_state_fixture.h"

namespace {

class MediaBankServerConfirmTest : public testsupport::SharedStateTest {};

TEST_F(MediaBankServerConfirmTest, OnlyWhatTheServerListsNowIsConfirmed) {
  signIn("demo1@example.com", false);
  server_->call("DELETE", "/api/media-bank", nullptr, token_);
  const auto made = server_->call("POST", "/api/dev/media-bank", {{"count", 3}}, token_)["items"];
  // Older items past one page of newer ones are still found.
  server_->call("POST", "/api/dev/media-bank", {{"count", 250}}, token_);
  const std::string oldest = made[2]["id"];
  EXPECT_TRUE(platform::blockOn(vantrel::mediaBankListsItemOnServer(api_, oldest)));
  server_->call("DELETE", "/api/media-bank/" + oldest, nullptr, token_);
  EXPECT_FALSE(platform::blockOn(vantrel::mediaBankListsItemOnServer(api_, oldest)));
  EXPECT_FALSE(platform::blockOn(vantrel::mediaBankListsItemOnServer(api_, "b_never")));
  server_->call("DELETE", "/api/media-bank", nullptr, token_);
}

// An item of the list that does not read (here one without media) is passed over: the copy after
// it is still confirmed.
TEST_F(MediaBankServerConfirmTest, AnItemThatDoesNotReadIsPassedOver) {
  signIn("demo1@example.com", false);
  const nlohmann::json page = {
      {"items",
       {{{"id", "b_broken"}, {"type", "image"}, {"createdAt", "2026-01-01T10:00:00Z"}},
        {{"id", "b_copy"}, {"type", "image"}, {"media", {{"url", "/x"}}}, {"createdAt", "2026-01-01T09:00:00Z"}}}}};
  server_->call("POST", "/api/dev/raw-answers", {{"method", "GET"}, {"path", "/api/media-bank"}, {"body", page.dump()}});
  EXPECT_TRUE(platform::blockOn(vantrel::mediaBankListsItemOnServer(api_, "b_copy")));
  server_->call("POST", "/api/dev/raw-answers", {{"clear", true}});
}

}  // namespace
