#pragma once
// The rows of the home list that a new conversation list changes, by conversation id, so the
// list rebinds only those rows.
#include <string>
#include <vector>

#include "application/core/common/list_change_set.h"
#include "application/core/data/conversation_list.h"

namespace vantrel {

// Inserted: ids new in `next`; removed: ids gone; changed: ids in both whose record was replaced
// (the list's own change set when `next` was made from `previous`). A change of order alone
// names no row; the list notices the reorder from the keys.
ListChangeSet conversationListChanges(const ConversationList& previous, const ConversationList& next);

}  // namespace vantrel
