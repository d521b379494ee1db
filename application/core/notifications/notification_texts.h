#pragma once
// What a message or reaction notification says, in the active language, and the id that one
// conversation's notifications share.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "application/models/social/conversation.h"
#include "application/models/chat/message.h"
#include "application/models/social/app_user.h"

namespace vantrel {

// How much of a title and a body a notification carries: the texts are a peer's (a name, a
// group's name, a message), and a megabyte would otherwise go whole to the notification server.
inline constexpr std::size_t kNotificationTitleChars = 120;
inline constexpr std::size_t kNotificationBodyChars = 400;

// Stable across restarts: the desktop service keeps our ids for its whole session.
std::int32_t messageNotificationId(std::string_view conversationId);

// "Orlaine" for a bot, else the display name; "Someone" / "Valaki" without either.
std::string notificationSenderName(const std::optional<AppUser>& sender, bool hungarian);
// The sender alone, or "<sender> in <group>" / "<sender> itt: <group>" in a group.
std::string notificationTitle(const std::string& senderName, const Conversation* conversation, bool hungarian);
inline std::string notificationTitle(const std::string& senderName, const std::optional<Conversation>& conversation,
                                     bool hungarian) {
  return notificationTitle(senderName, conversation ? &*conversation : nullptr, hungarian);
}
// The body of a message notification. A message still sealed end to end previews as
// "New message": its envelope is never shown.
std::string notificationPreview(const Message& message, bool hungarian);
std::string reactionNotificationBody(const std::string& reactorName, const std::string& emoji, bool hungarian);
// `text` with at most `maxChars` characters (code points): a longer one is cut and ends in "…".
std::string notificationTextWithin(const std::string& text, std::size_t maxChars);

}  // namespace vantrel
