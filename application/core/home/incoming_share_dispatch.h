#pragma once
// Hands a batch of shared items to one conversation: texts are sent at once, files go through
// the chat's outbox (a pending bubble at once, then upload and send). One "Sent to <title>"
// toast after the last item, and only when at least one item was really sent.
#include <functional>
#include <string>
#include <vector>

#include "application/core/home/incoming_share.h"
#include "application/models/social/conversation.h"
#include "platform/async/task.h"

namespace platform::state {
class ProviderContainer;
}

namespace vantrel {

// Counts the items of one batch as they finish; done(sent) answers true exactly once, for the
// last item of a batch in which at least one item was sent.
class ShareBatchCounter {
 public:
  explicit ShareBatchCounter(std::size_t items) : remaining_(items) {}
  bool done(bool sent);
  std::size_t sent() const { return sent_; }

 private:
  std::size_t remaining_;
  std::size_t sent_ = 0;
};

// Returns once every item was handed on. `onSentAll` runs when the batch's toast is due.
platform::Task<void> dispatchIncomingShareToConversation(platform::state::ProviderContainer& container,
                                                         std::vector<IncomingShareFile> items, Conversation conversation,
                                                         std::function<void()> onBatchSent);

}  // namespace vantrel
