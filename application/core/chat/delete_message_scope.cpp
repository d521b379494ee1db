/*
 * Splits the user's own undeleted messages into those removed only here and those removed for
 * everyone, and sums up a selection.
 */
#include "application/core/chat/delete_message_scope.h"

#include "application/core/chat/optimistic_message_id.h"

namespace vantrel {

bool deletesMessageForMeOnly(const Message& m, const std::string& me) {
  if (m.senderId != me) return false;
  return m.pending || m.failed || isOptimisticTempId(m.id) || !m.deliveredToOthers(me);
}

SelectionDeleteScope selectionDeleteScope(const std::vector<Message>& messages, const std::string& me) {
  int mine = 0, everyone = 0;
  for (const auto& m : messages) {
    if (m.senderId != me || m.deleted) continue;
    (deletesMessageForMeOnly(m, me) ? mine : everyone) += 1;
  }
  if (mine > 0 && everyone > 0) return SelectionDeleteScope::mixed;
  if (mine > 0) return SelectionDeleteScope::forMeOnly;
  // Also the answer when nothing was counted: an empty selection, or only deleted messages and
  // other people's.
  return SelectionDeleteScope::forEveryone;
}

}  // namespace vantrel
