#pragma once
// Whether a server message is the delivered copy of something this device sent.
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "application/models/chat/message.h"

namespace vantrel {

// A pending outgoing bubble and a confirmed server message are the same send: by send key when
// both carry one; else by type and then text (15 s apart at most; an echo without readable text
// at once when encrypted, within 90 s when not), media URL (an encrypted or URL-less echo within
// 120 s), sticker URL, animated emoji id and pack, or otherwise less than 15 s apart.
bool isSameOutgoingMessage(const Message& pending, const Message& confirmed);
// The trimmed clientSendId when not blank, else the id when it is a temp id, else none.
std::optional<std::string> outgoingClientSendKey(const Message& pending);
// `message` is the server's copy of the outgoing `payload` of user `me`. Two different
// non-empty clientSendIds never match: a queued message is never taken for an earlier one.
bool outgoingPayloadMatchesDeliveredMessage(const Message& message, const nlohmann::ordered_json& payload,
                                            const std::string& me);
// Media URLs match when equal, or equal from their first "/api/" on; empty never matches.
bool mediaUrlsMatch(const std::string& a, const std::string& b);

}  // namespace vantrel
