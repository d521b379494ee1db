/*
 * Works out everything the chat header displays in a single pass over its inputs, without keeping
 * state. The conversation decides title and subtitle, the way the chat is hosted decides the back
 * button, and the read-aloud and car flags decide the actions. Without a conversation the title is
 * "..." but back button and actions are still filled in.
 */
#include "application/core/chat/screen/chat_header.h"

#include "application/core/shell/time_format.h"
#include "application/l10n/app_localizations.h"

namespace vantrel {

std::string chatPartnerId(const Conversation& c, const std::string& me) {
  for (const auto& id : c.members)
    if (id != me) return id;
  // Reached when there is no other member, as in a chat with oneself.
  return me;
}

ChatHeaderModel chatHeaderFor(const ChatHeaderInputs& in) {
  ChatHeaderModel h;
  const bool hu = in.hungarian;
  const std::string typing = hu ? "épp ír…" : "typing...";
  if (in.conversation) {
    const Conversation& c = *in.conversation;
    h.endToEnd = c.e2eEnabled;
    h.isGroup = c.type == "group";
    for (const auto& id : c.members) {
      // Without a user lookup, or for ids it does not know, botMember stays false.
      if (id == in.me || !in.userById) continue;
      if (const AppUser* u = in.userById(id); u && u->isBot) h.botMember = true;
    }
    if (h.isGroup) {
      h.title = c.name && !c.name->empty() ? *c.name : std::string(hu ? "Csoport" : "Group");
      h.subtitleIsTyping = in.anyoneTyping;
      // Typing replaces the member count, which includes the signed-in user.
      h.subtitle = in.anyoneTyping ? typing : std::to_string(c.members.size()) + (hu ? " tag" : " members");
    } else {
      h.partnerId = chatPartnerId(c, in.me);
      const AppUser* partner = in.userById ? in.userById(*h.partnerId) : nullptr;
      // Title order: a non-empty nickname, then the display name, then "..." while the partner is
      // unknown.
      if (in.partnerNickname && !in.partnerNickname->empty()) h.title = *in.partnerNickname;
      else h.title = partner ? partner->displayName : "...";
      if (in.anyoneTyping) {
        h.subtitle = typing;
        h.subtitleIsTyping = true;
      } else if (partner && in.mayShowPresence) {
        // Reached only when nobody is typing. An unknown partner, a presence that may not be
        // shown, or an empty status all leave the subtitle unset.
        const auto l10n = lookupAppLocalizations(hu ? "hu" : "en");
        std::string seen = formatSeenStatus(partner->inCar, *l10n, partner->lastSeenAt, in.locale, partner->online);
        if (!seen.empty()) {
          h.subtitle = std::move(seen);
          h.showCarPresence = partner->inCar && (partner->altitudeMeters || partner->speedKmh);
        }
      }
    }
  } else {
    h.title = "...";
  }
  // The close callback is tested first, so an embedded chat that has one gets closePanel. An
  // embedded chat without it keeps the default of no back button.
  if (in.hasOnClose) {
    h.back = ChatHeaderBack::closePanel;
    h.titleSpacing = 16;
  } else if (!in.embedded) {
    h.back = ChatHeaderBack::leaveChat;
    h.titleSpacing = 0;
  } else {
    h.titleSpacing = 16;
  }
  if (in.readAloudSpeakingOrQueued) h.actions.push_back(ChatHeaderAction::stopReading);
  // Car mode brings up this action whatever the read-aloud settings are, and its active state then
  // follows carTtsEnabled instead of readAloudAuto.
  if (in.carMode || (in.readAloudEnabled && in.readAloudIconShown)) {
    h.actions.push_back(ChatHeaderAction::readAloudAuto);
    h.readAloudIconActive = in.carMode ? in.carTtsEnabled : in.readAloudAuto;
  }
  if (in.carIconShown) h.actions.push_back(ChatHeaderAction::carReading);
  h.actions.push_back(ChatHeaderAction::search);
  // Search and one of these two are present in each header, so the list holds two to five actions.
  h.actions.push_back(in.petTrackingAvailable ? ChatHeaderAction::kittenZones : ChatHeaderAction::sharedMedia);
  return h;
}

std::string chatHeaderTooltip(ChatHeaderAction action, bool hu) {
  switch (action) {
    case ChatHeaderAction::stopReading: return hu ? "Felolvasás leállítása" : "Stop reading aloud";
    case ChatHeaderAction::readAloudAuto: return hu ? "Új üzenetek felolvasása" : "Read new messages aloud";
    case ChatHeaderAction::carReading: return hu ? "Autós olvasó mód" : "Car reading mode";
    case ChatHeaderAction::search: return hu ? "Keresés a beszélgetésben" : "Search in chat";
    case ChatHeaderAction::sharedMedia: return hu ? "Megosztott média" : "Shared media";
    case ChatHeaderAction::kittenZones: return hu ? "Macskák zónáinak mutatása" : "Show kitten zones";
  }
  return {};
}

}  // namespace vantrel
