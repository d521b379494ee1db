#pragma once
// Whether deleting a message stays on this device or reaches every member.
#include <string>
#include <vector>

#include "application/models/chat/message.h"

namespace vantrel {

enum class SelectionDeleteScope { forMeOnly, forEveryone, mixed };

bool deletesMessageForMeOnly(const Message& message, const std::string& me);
SelectionDeleteScope selectionDeleteScope(const std::vector<Message>& messages, const std::string& me);

}  // namespace vantrel
