#include "application/core/home/conversation_list_changes.h"

namespace vantrel {

ListChangeSet conversationListChanges(const ConversationList& previous, const ConversationList& next) {
  return next.changesSince(&previous);
}

}  // namespace vantrel
