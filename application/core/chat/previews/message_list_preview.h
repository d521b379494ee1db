#pragma once
// The conversation list's one-line preview of a last message, for the chats whose last message
// the server cannot read (end-to-end encrypted): when to compute it on the device, and the text.
#include <string>

#include "application/models/social/conversation.h"
#include "application/models/chat/message.h"

namespace vantrel {

// An encrypted chat with a last message whose server preview is blank, absent or an encrypted
// placeholder.
bool shouldUseLocalE2eListPreview(const Conversation& conversation);

// Possibly empty; "Message deleted" for a deleted message of any type.
std::string messageListPreview(const Message& message);

}  // namespace vantrel
