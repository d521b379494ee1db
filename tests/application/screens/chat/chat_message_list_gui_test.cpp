// The chat's message list fed a long run of published states as a chat makes them: older pages
// under the loader that comes and goes, new messages, edits, deletes, typing, lists rebuilt from
// the old one's chunks. After each, the rows are those of the state and the mosaics are those a
// fresh plan of the state has, however little of the list each publish looked at.
#include <gtest/gtest.h>
#include <gtkmm.h>

#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "application/core/chat/bubbles/media_mosaic.h"
#include "application/screens/chat/chat_message_list.h"
#include "application/widgets/bubbles/bubble_image_store.h"
#include "support/gui_helpers.h"
#include "tests/application/core/chat/bubbles/bubble_test_messages.h"

using namespace vantrel;

namespace {

ChatRowModel modelFor(const MessageList& messages, std::size_t i) {
  ChatRowModel r;
  r.bubble.message = messages.pointer(i);
  r.bubble.isMine = messages[i].senderId == "me";
  r.bubble.viewerId = "me";
  return r;
}

class ChatMessageListGuiTest : public testsupport::GuiTest {
 protected:
  void SetUp() override {
    testsupport::GuiTest::SetUp();
    bubbles_.style = chatBubbleStyle(false);
    bubbles_.images = std::make_shared<BubbleImageStore>(nullptr);
    list_ = std::make_unique<ChatMessageList>(modelFor, ChatRowCallbacks{}, bubbles_);
    window_->add(list_->view());
    window_->show_all();
  }
  void TearDown() override {
    window_->remove();
    list_.reset();
    testsupport::GuiTest::TearDown();
  }

  // Newest first, a picture most of the time, a minute or a few apart.
  MessagePtr fresh(Timestamp at) {
    auto m = bubbletest::message(pick(5) == 0 ? "text" : pick(4) == 0 ? "video" : "image");
    m.id = "m" + std::to_string(next_++);
    m.senderId = pick(5) == 0 ? "me" : "peer";
    m.createdAt = at;
    if (m.type == "text") m.text = "words " + m.id;
    else m.media = bubbletest::media(100, 100, "/nonexistent/" + m.id + ".png");
    return bubbletest::ptr(m);
  }
  std::chrono::seconds gap() { return std::chrono::seconds(30 + pick(400)); }
  std::size_t pick(std::size_t n) { return static_cast<std::size_t>(random_() % n); }

  // The rows the list should have for its state.
  std::vector<std::string> rowsOf(const ChatState& s, bool typing) const {
    std::vector<std::string> keys;
    if (!s.messages.empty() || typing) keys.emplace_back(ChatMessageList::kTypingKey);
    for (const auto& m : s.messages) keys.push_back(m.id);
    if (s.loadingMore && !s.messages.empty()) keys.emplace_back(ChatMessageList::kLoaderKey);
    return keys;
  }

  std::mt19937 random_{3};
  int next_ = 0;
  BubbleRowContext bubbles_;
  std::unique_ptr<ChatMessageList> list_;
};

TEST_F(ChatMessageListGuiTest, RandomPublishesKeepTheRowsAndMosaicsOfTheirState) {
  Timestamp newest = bubbletest::kT0, oldest = bubbletest::kT0;
  ChatState state;
  state.loading = false;
  std::vector<MessagePtr> first;
  for (int i = 0; i < 150; ++i) first.push_back(fresh(oldest -= gap()));
  state.messages = MessageList::fromPointers(first);
  bool typing = false;
  list_->setState(state, typing);
  ASSERT_TRUE(testsupport::pumpUntilPainted(list_->view()));

  const auto publish = [&](ChatState next) {
    state = std::move(next);
    list_->setState(state, typing);
  };
  for (int step = 0; step < 150; ++step) {
    const MessageList was = state.messages;
    MessageList list = was;
    MessageChanges changes;
    switch (pick(7)) {
      case 0: {  // an older page: the loader, the page, the loader gone
        publish(state.withFlags(std::nullopt, true));
        std::vector<MessagePtr> page;
        for (auto k = pick(50) + 1; k > 0; --k) {
          page.push_back(fresh(oldest -= gap()));
          changes.added.push_back(page.back()->id);
        }
        list.append(page);
        publish(state.withMessages(list, changes));
        publish(state.withFlags(std::nullopt, false));
        break;
      }
      case 1:
        list.insert(0, fresh(newest += gap()));
        changes.added.push_back(list.front().id);
        publish(state.withMessages(list, changes));
        break;
      case 2: {
        const auto i = pick(list.size());
        Message m = list[i];
        if (pick(2) == 0) m.reactions.empty() ? m.reactions.push_back({"u", "x"}) : m.reactions.clear();
        else m.text = m.text ? std::nullopt : std::optional<std::string>("caption");
        list.replace(i, bubbletest::ptr(m));
        changes.changed.push_back(m.id);
        publish(state.withMessages(list, changes));
        break;
      }
      case 3: {
        const auto i = pick(list.size());
        changes.removed.push_back(list[i].id);
        list.erase(i);
        publish(state.withMessages(list, changes));
        break;
      }
      case 4:
        typing = !typing;
        list_->setTyping(typing);
        break;
      case 5: {  // put together again: some chunks anew, some shared, now and then one gone
        MessageList rebuilt;
        for (std::size_t c = 0; c < was.chunkCount(); ++c) {
          const auto way = pick(6);
          if (way == 0 && was.chunkCount() > 2) continue;
          if (way == 1) rebuilt.append({was.chunk(c).begin(), was.chunk(c).end()});
          else rebuilt.appendChunkOf(was, c);
        }
        publish(state.withMessages(rebuilt, diffMessageLists(was, rebuilt)));
        break;
      }
      default:
        publish(state.withFlags());
        break;
    }
    const auto expected = rowsOf(state, typing);
    const auto& layout = list_->view().layout();
    ASSERT_EQ(layout.size(), expected.size()) << "step " << step;
    for (std::size_t i = 0; i < expected.size(); ++i) ASSERT_EQ(layout.keyAt(i), expected[i]) << "step " << step;
    const auto full = buildChatMediaMosaicPlan(true, {}, state.messages);
    const auto& plan = list_->mosaicPlan();
    ASSERT_EQ(plan.visibleIdByMember, full.visibleIdByMember) << "step " << step;
    ASSERT_EQ(plan.groups.size(), full.groups.size()) << "step " << step;
    for (const auto& [id, group] : full.groups) {
      ASSERT_TRUE(plan.groups.count(id)) << "step " << step << " " << id;
      ASSERT_EQ(plan.groups.at(id).messages, group.messages) << "step " << step << " " << id;
    }
    if (step % 15 == 0) {
      list_->scroll().jumpTo(static_cast<double>(pick(static_cast<std::size_t>(list_->scroll().maxExtent()) + 1)));
      ASSERT_TRUE(testsupport::pumpUntilPainted(list_->view()));
      for (const auto& key : list_->view().visibleKeys()) {
        auto* row = list_->view().rowWidget(key);
        ASSERT_NE(row, nullptr) << key;
        // A text message shows its current text (an edit may have replaced or dropped it).
        if (auto i = state.messages.indexOf(key); i && state.messages[*i].type == "text" && state.messages[*i].text) {
          EXPECT_NE(chatMessageRowOf(*row)->shownText().find(*state.messages[*i].text), std::string::npos)
              << "step " << step << " " << key;
        }
      }
    }
  }
  EXPECT_GT(list_->mosaicPlan().groups.size(), 3u);  // the pictures did group
}

}  // namespace
