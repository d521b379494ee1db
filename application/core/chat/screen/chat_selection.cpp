/*
 * Keeps the ids picked in a chat and turns them into what delete and forward need: candidate
 * messages, dialog wording and the audience drawn beside the title. The selection holds ids alone,
 * so the candidate functions walk the current message list and read the deleted flag and sender
 * from there, not from the moment of picking. Their results therefore follow the list's order, not
 * the order of selection. The text functions hold no state and pick the wording by the language
 * flag.
 */
#include "application/core/chat/screen/chat_selection.h"

#include <algorithm>

namespace vantrel {

bool ChatSelection::contains(const std::string& id) const {
  return std::find(ids_.begin(), ids_.end(), id) != ids_.end();
}

// Deselecting keeps the order of the other ids, and a message picked again goes to the end: with
// a, b selected, toggling a twice leaves b, a. The deleted check comes first, so an id selected
// before its message was deleted stays in.
bool ChatSelection::toggle(const Message& m) {
  if (m.deleted) return false;
  auto it = std::find(ids_.begin(), ids_.end(), m.id);
  if (it != ids_.end()) ids_.erase(it);
  else ids_.push_back(m.id);
  return true;
}

// Unlike toggle, a second call for the same message leaves it selected and gives false. The
// contains check keeps ids_ free of duplicates, which toggle relies on because it erases a single
// entry.
bool ChatSelection::add(const Message& m) {
  if (m.deleted || contains(m.id)) return false;
  ids_.push_back(m.id);
  return true;
}

bool ChatSelection::clear() {
  if (ids_.empty()) return false;
  ids_.clear();
  return true;
}

std::string selectionTitle(std::size_t count, bool hungarian) {
  return std::to_string(count) + (hungarian ? " kijelölve" : " selected");
}

std::vector<Message> selectionDeleteCandidates(const MessageList& messages, const ChatSelection& selection,
                                               const std::string& me) {
  std::vector<Message> out;
  // Without this, an empty user id would match messages whose senderId is empty and offer them for
  // deletion.
  if (me.empty()) return out;
  for (const Message& m : messages)
    if (selection.contains(m.id) && !m.deleted && m.senderId == me) out.push_back(m);
  return out;
}

std::vector<Message> selectionForwardCandidates(const MessageList& messages, const ChatSelection& selection) {
  std::vector<Message> out;
  for (const Message& m : messages)
    if (selection.contains(m.id) && !m.deleted) out.push_back(m);
  return out;
}

std::string selectionDeleteMessage(SelectionDeleteScope scope, std::size_t n, bool hungarian) {
  const std::string count = std::to_string(n);
  switch (scope) {
    case SelectionDeleteScope::mixed:
      return hungarian ? "Törlöd a(z) " + count +
                             " üzenetet? Egyesek már kézbesítve vannak és mindenkinél törlődnek; a többiek csak nálad."
                       : "Delete " + count +
                             " messages? Some were already delivered and will be deleted for everyone; others only on "
                             "your side.";
    case SelectionDeleteScope::forEveryone:
      return hungarian ? "Törlöd a(z) " + count + " üzenetet? Már megkapták, ezért mindenkinél törlődnek."
                       : "Delete " + count + " messages? They were already received and will be deleted for everyone.";
    case SelectionDeleteScope::forMeOnly:
      return hungarian ? "Törlöd a(z) " + count + " üzenetet? Még nem lettek kézbesítve, ezért csak nálad tűnnek el."
                       : "Delete " + count +
                             " messages? They haven't been delivered yet, so they will be removed only on your side.";
  }
  return {};
}

std::string singleDeleteMessage(bool forMeOnly, bool hungarian) {
  if (forMeOnly)
    return hungarian ? "Ez az üzenet még nem lett kézbesítve a másik félnek. Csak nálad törlődik."
                     : "This message hasn't been delivered to the other person yet. It will be deleted only on your side.";
  return hungarian ? "A másik fél már megkapta ezt az üzenetet. Náluk is törlődik."
                   : "The other person already received this message. It will be deleted for them too.";
}

DeleteDialogTexts deleteDialogTexts(bool hungarian) {
  if (hungarian) return {"Üzenet törlése?", "Törlés", "Mégse"};
  return {"Delete message?", "Delete", "Cancel"};
}

// Each early return leaves the later fields at their defaults. Signed out gives no pictures,
// forMeOnly gives just the user's own, and the remaining cases also set a leading one.
DeleteAudience deleteAudienceHeader(bool forMeOnly, bool signedIn, const std::optional<Conversation>& conversation,
                                    const std::string& me, const std::optional<std::string>& partnerName,
                                    bool hungarian) {
  DeleteAudience a;
  if (!signedIn) return a;
  a.trailingMe = true;
  if (forMeOnly) return a;
  if (!conversation) {
    a.leading = DeleteAudienceLeading::fallback;
    return a;
  }
  if (conversation->type == "group") {
    a.leading = DeleteAudienceLeading::group;
    a.leadingTooltip = conversation->name && !conversation->name->empty() ? *conversation->name
                                                                          : std::string(hungarian ? "Csoport" : "Group");
    return a;
  }
  for (const auto& id : conversation->members)
    if (id != me) {
      a.partnerId = id;
      break;
    }
  // partnerId may already be set here when just the name is missing, and it stays set beside the
  // fallback picture.
  if (!a.partnerId || !partnerName) {
    a.leading = DeleteAudienceLeading::fallback;
    a.leadingTooltip = hungarian ? "2 tag" : "2 members";
    return a;
  }
  a.leading = DeleteAudienceLeading::partner;
  a.leadingTooltip = *partnerName;
  return a;
}

}  // namespace vantrel
