#pragma once
// The rows of the home list that a new conversation list changes, by conversation id, so the
// list rebinds only those rows.
#include <string>
#include <vector>

#include "application/models/social/conversation.h"
#include "application/core/common/list_change_set.h"

namespace vantrel {

// Inserted: ids new in `next`; removed: ids gone; changed: ids in both whose conversation
// differs (any field of its snapshot form). A change of order alone names no row; the list
// notices the reorder from the keys.
ListChangeSet conversationListChanges(const std::vector<Conversation>& previous, const std::vector<Conversation>& next);

}  // namespace vantrel
