#pragma once
// Selecting messages in the open chat, and what delete and forward do with the selection.
#include <optional>
#include <string>
#include <vector>

#include "application/core/chat/delete_message_scope.h"
#include "application/core/chat/message_list.h"
#include "application/models/social/conversation.h"

namespace vantrel {

// Message ids in the order they were selected. Ids stay when their message is deleted
// meanwhile: the header counts them, delete and forward skip them.
class ChatSelection {
 public:
  bool active() const { return !ids_.empty(); }
  std::size_t size() const { return ids_.size(); }
  bool contains(const std::string& id) const;
  const std::vector<std::string>& ids() const { return ids_; }
  // A deleted message cannot be toggled; gives whether the set changed.
  bool toggle(const Message& m);
  // The message menu's `select`.
  bool add(const Message& m);
  // Gives whether there was anything to clear.
  bool clear();

 private:
  std::vector<std::string> ids_;
};

// "3 selected" / "3 kijelölve".
std::string selectionTitle(std::size_t count, bool hungarian);

// Own, not deleted, selected messages, newest first (others' messages are never deleted here).
std::vector<Message> selectionDeleteCandidates(const MessageList& messages, const ChatSelection& selection,
                                               const std::string& me);
// Selected messages that are not deleted, any sender, newest first.
std::vector<Message> selectionForwardCandidates(const MessageList& messages, const ChatSelection& selection);

// The delete dialog's message for n selected own messages.
std::string selectionDeleteMessage(SelectionDeleteScope scope, std::size_t n, bool hungarian);
// The delete dialog's message for one message.
std::string singleDeleteMessage(bool forMeOnly, bool hungarian);

struct DeleteDialogTexts {
  std::string title;    // "Delete message?"
  std::string confirm;  // "Delete"
  std::string cancel;   // "Cancel"
};
DeleteDialogTexts deleteDialogTexts(bool hungarian);

// The pictures beside the delete dialog's title: the others affected (leading) and me (trailing).
enum class DeleteAudienceLeading { none, fallback, group, partner };
struct DeleteAudience {
  DeleteAudienceLeading leading = DeleteAudienceLeading::none;
  std::string leadingTooltip;     // group name / partner name / "2 members"
  std::optional<std::string> partnerId;
  bool trailingMe = false;
};
// partnerName: the display name of the first other member when a user record is at hand.
DeleteAudience deleteAudienceHeader(bool forMeOnly, bool signedIn, const std::optional<Conversation>& conversation,
                                    const std::string& me, const std::optional<std::string>& partnerName,
                                    bool hungarian);

}  // namespace vantrel
