#pragma once
// Small message builders for the chat screen's rule tables.
#include <chrono>
#include <string>
#include <vector>

#include "application/core/chat/message_list.h"

namespace testsupport {

inline vantrel::Message msg(std::string id, std::string sender, int minute = 0, std::string text = "hi") {
  vantrel::Message m;
  m.id = std::move(id);
  m.conversationId = "c1";
  m.senderId = std::move(sender);
  m.type = "text";
  m.text = std::move(text);
  m.createdAt = vantrel::Timestamp(std::chrono::minutes(28'000'000 + minute));
  return m;
}

// Newest first, as a chat keeps its list.
inline vantrel::MessageList listOf(std::vector<vantrel::Message> newestFirst) {
  return vantrel::MessageList::fromMessages(std::move(newestFirst));
}

}  // namespace testsupport
