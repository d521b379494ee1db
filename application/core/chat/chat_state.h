#pragma once
#include <optional>
#include <vector>

#include "application/models/chat/message.h"

namespace vantrel {

// The loaded messages of one conversation, newest first, at most one entry per id.
struct ChatState {
  std::vector<Message> messages;
  bool loading = true;       // the first fill has not finished
  bool loadingMore = false;  // an older page is being fetched
  bool hasMore = true;       // older history may exist on the server

  ChatState copyWith(std::optional<std::vector<Message>> messages_, std::optional<bool> loading_ = std::nullopt,
                     std::optional<bool> loadingMore_ = std::nullopt,
                     std::optional<bool> hasMore_ = std::nullopt) const {
    ChatState s;
    s.messages = messages_ ? std::move(*messages_) : messages;
    s.loading = loading_.value_or(loading);
    s.loadingMore = loadingMore_.value_or(loadingMore);
    s.hasMore = hasMore_.value_or(hasMore);
    return s;
  }
};

}  // namespace vantrel
