#pragma once
// Whether a server message is the delivered copy of something this device sent.
#include <string>

#include <nlohmann/json.hpp>

#include "application/models/chat/message.h"

namespace vantrel {

// A pending outgoing bubble and a confirmed server message are the same send.
bool isSameOutgoingMessage(const Message& pending, const Message& confirmed);
// `message` is the server's copy of the outgoing `payload` of user `me`. Two different
// non-empty clientSendIds never match: a queued message is never taken for an earlier one.
bool outgoingPayloadMatchesDeliveredMessage(const Message& message, const nlohmann::ordered_json& payload,
                                            const std::string& me);
// Media URLs match when equal, or equal from their first "/api/" on; empty never matches.
bool mediaUrlsMatch(const std::string& a, const std::string& b);

}  // namespace vantrel
