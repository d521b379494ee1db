#pragma once
// Temporary ids of messages sent from this device and not yet confirmed by the server.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "application/core/chat/message_list.h"
#include "application/models/chat/message.h"

namespace vantrel {

inline constexpr std::string_view kTempIdPrefix = "temp_";

// "temp_" + microseconds since the epoch on the wall clock; strictly increasing within the
// process, so two sends in one microsecond still get distinct ids.
std::string makeOptimisticTempId();
bool isOptimisticTempId(std::string_view id);
// The server id of a sent message: a non-temp id as it is; for a temp id, the first confirmed
// message of `messages` that carries it as clientSendId.
std::optional<std::string> serverIdAfterOptimisticSend(const std::string& id, const std::vector<Message>& messages);
std::optional<std::string> serverIdAfterOptimisticSend(const std::string& id, const MessageList& messages);

}  // namespace vantrel
