#pragma once
#include <optional>

#include "application/core/chat/message_list.h"

namespace vantrel {

// The loaded messages of one conversation, newest first, at most one entry per id, and what the
// publish that made this state changed in them (a list view redraws only those rows).
struct ChatState {
  MessageList messages;
  MessageChanges changes;
  bool loading = true;       // the first fill has not finished
  bool loadingMore = false;  // an older page is being fetched
  bool hasMore = true;       // older history may exist on the server

  // A state with other flags; the messages stay and the change set is empty.
  ChatState withFlags(std::optional<bool> loading_ = std::nullopt, std::optional<bool> loadingMore_ = std::nullopt,
                      std::optional<bool> hasMore_ = std::nullopt) const {
    ChatState s;
    s.messages = messages;
    s.loading = loading_.value_or(loading);
    s.loadingMore = loadingMore_.value_or(loadingMore);
    s.hasMore = hasMore_.value_or(hasMore);
    return s;
  }
  // A state with new messages and the changes that lead to them.
  ChatState withMessages(MessageList messages_, MessageChanges changes_, std::optional<bool> loading_ = std::nullopt,
                         std::optional<bool> loadingMore_ = std::nullopt,
                         std::optional<bool> hasMore_ = std::nullopt) const {
    ChatState s = withFlags(loading_, loadingMore_, hasMore_);
    s.messages = std::move(messages_);
    s.changes = std::move(changes_);
    return s;
  }
};

}  // namespace vantrel
