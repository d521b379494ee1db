// A send that cannot go out, on the chat page against the devserver: an encrypted chat whose
// partner has no keys refuses to send in the clear. The bubble keeps the sent mark when the
// partner writes after it, and its info says "Not sent" where the receipts would be.
// Screenshots in test-artifacts/chat/.
#include <gtest/gtest.h>
#include <gtkmm.h>

#include <algorithm>

#include <nlohmann/json.hpp>

#include "application/widgets/kit/app_theme.h"
#include "application/core/data/users_notifier.h"
#include "application/e2e/service/e2e_account_service.h"
#include "tests/application/screens/chat/chat_page_fixture.h"

using nlohmann::json;
using testsupport::chatpage::pumpUntilDone;

namespace {

void collectLabels(Gtk::Widget& w, std::vector<std::string>& out) {
  if (auto* l = dynamic_cast<Gtk::Label*>(&w)) out.push_back(l->get_text());
  if (auto* c = dynamic_cast<Gtk::Container*>(&w))
    for (auto* child : c->get_children()) collectLabels(*child, out);
}

std::optional<vantrel::ReceiptState> receiptOf(vantrel::MessageBubbleRow& row) {
  for (const auto& op : row.layoutAt(row.get_allocated_width())->ops)
    if (op.kind == vantrel::BubblePaintOp::receipt) return op.receiptState;
  return std::nullopt;
}

class ChatFailedSendGuiTest : public testsupport::chatpage::ChatPageTest {
 protected:
  ChatFailedSendGuiTest() : ChatPageTest(720, 640) {}
};

TEST_F(ChatFailedSendGuiTest, AnUnsentMessageShowsItFailedAndNeverThatItWasRead) {
  vantrel::AppTheme::light(false).apply();  // the look compared below, whatever ran before
  server_->call("POST", "/api/dev/e2e/reset", json::object());
  signIn();
  vantrel::E2eAccountService::Options options;
  options.ensureRealtimeOnline = []() -> platform::Task<void> { co_return; };
  options.flushOutbox = []() -> platform::Task<void> { co_return; };
  platform::state::notifierOf(*container_, vantrel::e2eServiceProvider)
      .set(std::make_shared<vantrel::E2eAccountService>(*container_, options));
  const std::string partner = userIdOf("demo2@example.com", token_);
  const std::string conv =
      server_->call("POST", "/api/conversations/direct", {{"userId", partner}}, token_)["conversation"]["id"];
  server_->call("POST", "/api/dev/chat/e2e", {{"conversationId", conv}, {"on", true}});
  platform::blockOn(platform::state::notifierOf(*container_, vantrel::conversationsProvider).refreshList());
  ASSERT_TRUE(pumpUntilDone([&] {
    auto c = container_->read(vantrel::conversationByIdProvider(conv));
    return c && c->e2eEnabled;
  }));
  openScreen(conv);
  auto& c = open(conv);

  const std::string text = "This one cannot be sealed yet";
  EXPECT_FALSE(platform::blockOn(c.send({{"type", "text"}, {"text", text}}, true), std::chrono::seconds(30)));
  EXPECT_EQ(serverCountWithText(conv, text), 0);
  ASSERT_FALSE(state(conv).messages.empty());
  const vantrel::Message failed = state(conv).messages.front();
  ASSERT_TRUE(failed.failed);
  // The partner writes after it: a pending message would count as read now, a failed one not.
  peerSays(conv, "Are you there?");
  ASSERT_TRUE(pumpUntilDone([&] { return state(conv).messages.front().senderId == partner; }));
  ASSERT_TRUE(pumpUntilDone([&] { return bubbleOf(failed.id) && bubbleOf(failed.id)->get_mapped(); }));
  auto& row = *bubbleOf(failed.id);
  EXPECT_EQ(receiptOf(row), vantrel::ReceiptState::sent);
  EXPECT_TRUE(testsupport::chatpage::looksLikeChatReference(*window_, "chat", "failed_send"));

  const auto& b = row.layoutAt(row.get_allocated_width())->bubble;
  row.openMenuAt(b.x + b.w / 2, b.y + b.h / 2);
  ASSERT_TRUE(pumpUntilDone([&] { return row.openMenu() != nullptr; }));
  std::vector<std::string> labels;
  collectLabels(*row.openMenu(), labels);
  EXPECT_EQ(std::count(labels.begin(), labels.end(), "Not sent"), 2);
  for (const char* never : {"Sending…", "Not yet"})
    EXPECT_EQ(std::count(labels.begin(), labels.end(), never), 0) << never;
  EXPECT_TRUE(testsupport::chatpage::looksLikeChatReferenceBlankingNumbers(*window_, *row.openMenu(), "chat", "failed_send_info"));
  row.openMenu()->dismiss();
  ASSERT_TRUE(pumpUntilDone([&] { return row.openMenu() == nullptr; }));
}

}  // namespace
