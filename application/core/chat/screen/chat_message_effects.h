#pragma once
// Which messages and reactions start the party (gold stars) or heart shower over the chat, each
// at most once per message id and once per reaction.
#include <set>
#include <string>

#include "application/core/chat/message_list.h"

namespace vantrel {

bool isPartyConfettiTriggerWord(const std::string& text);  // "zsir", "yay" with 1..3 a's
bool isHeartConfettiTriggerWord(const std::string& text);  // "heart", "hearth"
bool messageHasPartyFace(const Message& m);
bool messageHasHeart(const Message& m);
bool isHeartReaction(const std::string& emoji);  // a red heart, with or without U+FE0F

struct ChatEffectsToPlay {
  bool confetti = false;
  bool hearts = false;
};

// The played sets of one open chat screen; they only grow while it lives.
class ChatEffectsTracker {
 public:
  // The newest message arrived or changed (own or incoming).
  ChatEffectsToPlay forMessage(const Message& m);
  // Reactions newly added to messages that were already listed.
  ChatEffectsToPlay forReactions(const MessageList& prev, const MessageList& next);

 private:
  void noteNewReactions(const Message& was, const Message& m, ChatEffectsToPlay& play);
  std::set<std::string> confettiPlayed_;
  std::set<std::string> heartsPlayed_;
  std::set<std::string> reactionKeys_;
};

}  // namespace vantrel
