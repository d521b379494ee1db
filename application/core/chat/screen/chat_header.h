#pragma once
// What the chat screen's header shows: title, subtitle, back button and the actions, from the
// conversation, the signed-in user, the users at hand and the chat's read-aloud state.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "application/models/social/app_user.h"
#include "application/models/social/conversation.h"

namespace vantrel {

enum class ChatHeaderAction { stopReading, readAloudAuto, carReading, search, sharedMedia, kittenZones };
enum class ChatHeaderBack { none, closePanel, leaveChat };

struct ChatHeaderInputs {
  const Conversation* conversation = nullptr;
  std::string me;
  std::function<const AppUser*(const std::string&)> userById;  // none when not at hand
  std::optional<std::string> partnerNickname;
  bool mayShowPresence = false;
  bool anyoneTyping = false;  // real typers other than me
  bool embedded = false;
  bool hasOnClose = false;
  bool petTrackingAvailable = false;
  bool readAloudSpeakingOrQueued = false;
  bool carMode = false;
  bool carIconShown = false;
  bool readAloudEnabled = false;
  bool readAloudIconShown = false;
  bool readAloudAuto = false;
  bool carTtsEnabled = false;
  bool hungarian = false;
  std::string locale = "en";
};

struct ChatHeaderModel {
  std::string title;
  std::optional<std::string> subtitle;  // none: no subtitle line
  bool subtitleIsTyping = false;
  bool isGroup = false;
  std::optional<std::string> partnerId;  // direct chats: whose details a tap opens
  bool endToEnd = false;
  bool botMember = false;
  bool showCarPresence = false;  // the subtitle rotates through altitude and speed
  ChatHeaderBack back = ChatHeaderBack::none;
  int titleSpacing = 0;
  std::vector<ChatHeaderAction> actions;
  bool readAloudIconActive = false;
};

// The partner of a direct chat: the first member other than me, else me.
std::string chatPartnerId(const Conversation& c, const std::string& me);
ChatHeaderModel chatHeaderFor(const ChatHeaderInputs& in);
std::string chatHeaderTooltip(ChatHeaderAction action, bool hungarian);

}  // namespace vantrel
