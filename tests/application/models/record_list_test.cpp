/*
 * Feeds readRecordList JSON pages that mix readable and unreadable elements, then checks which
 * records come back and how the rest are reported. A WarningCapture on the stack receives the GLib
 * warnings of the default log domain, so it has to be constructed before the read whose warnings a
 * test wants to see. The second test covers input given up by move, null, and a value that is no
 * list.
 */
#include "application/models/common/record_list.h"

#include <glib.h>
#include <gtest/gtest.h>

#include "application/models/social/conversation.h"
#include "application/models/chat/message.h"
#include "tests/application/models/model_test_util.h"

namespace vantrel {
namespace {

using nlohmann::json;

// Collects the warnings logged while it lives.
class WarningCapture {
 public:
  WarningCapture() {
    // GLib keeps the address of messages_ until the destructor removes the handler, so a capture
    // must stay where it was built.
    id_ = g_log_set_handler(nullptr, G_LOG_LEVEL_WARNING, &WarningCapture::handle, &messages_);
  }
  ~WarningCapture() { g_log_remove_handler(nullptr, id_); }
  const std::vector<std::string>& messages() const { return messages_; }

 private:
  static void handle(const gchar*, GLogLevelFlags, const gchar* message, gpointer data) {
    static_cast<std::vector<std::string>*>(data)->push_back(message);
  }
  guint id_ = 0;
  std::vector<std::string> messages_;
};

TEST(RecordList, SkipsAndReportsMalformedElements) {
  auto page = json::parse(R"([
      {"id":"m1","conversationId":"c","senderId":"u","type":"text","text":"secret words","createdAt":"2024-05-01T10:00:00Z"},
      {"id":"m2","conversationId":"c","senderId":"u","type":"text","text":"secret words","createdAt":"not a time"},
      "garbage",
      {"id":"m4","conversationId":"c","senderId":"u","type":"text","text":"secret words","createdAt":"2024-05-01T10:00:04Z",
       "readBy":[{"userId":"u2"}]},
      {"id":"m5","conversationId":"c","senderId":"u","type":"text","createdAt":"2024-05-01T10:00:05Z"}])");
  WarningCapture warnings;
  std::size_t skipped = 0;
  auto messages = readRecordList<Message>(page, "messages", &skipped);
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[0].id, "m1");
  EXPECT_EQ(messages[1].id, "m5");
  // Elements 1, 2 and 3 fail: a bad time, a bare string, and a receipt without its time. m5 has no
  // text and still counts as readable.
  EXPECT_EQ(skipped, 3u);
  ASSERT_EQ(warnings.messages().size(), 3u);
  // Indexes count from zero in the page, so m2 is element 1.
  EXPECT_EQ(warnings.messages()[0], "messages: skipped element 1: Message.createdAt: not an ISO-8601 time");
  EXPECT_NE(warnings.messages()[1].find("element 2"), std::string::npos);
  EXPECT_NE(warnings.messages()[2].find("element 3: Receipt.at"), std::string::npos);
  for (const auto& w : warnings.messages()) EXPECT_EQ(w.find("secret"), std::string::npos) << w;
}

TEST(RecordList, MovesOutOfAnOwnedListAndHandlesNullAndNonLists) {
  auto list = json::parse(R"([{"id":"c1","type":"direct","members":["u1","u2"]},{"id":"c2","type":"group"}])");
  WarningCapture warnings;
  auto conversations = readRecordList<Conversation>(std::move(list), "conversations");
  // c2 has no members and is dropped.
  ASSERT_EQ(conversations.size(), 1u);
  EXPECT_EQ(conversations[0].members.size(), 2u);
  EXPECT_TRUE(readRecordList<Conversation>(json(nullptr), "conversations").empty());
  modeltest::expectParseError([] { readRecordList<Conversation>(json::object(), "conversations"); },
                              modeltest::kType, "");
}

}  // namespace
}  // namespace vantrel
