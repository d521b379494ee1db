#pragma once
// The inner payload of an end-to-end encrypted message: the JSON object that the envelope seals
// ({"v":1,"type":...,"text":...,"media":{...},...} in that key order, UTF-8, no whitespace), and
// how an opened payload is put back into the message's clear shell. Readers also accept the old
// form, the bare text.
#include <string>

#include <nlohmann/json.hpp>

#include "application/models/chat/message.h"

namespace vantrel::E2eMessagePayload {

// std::invalid_argument when `type` or `text` holds a non-string value. The ordered form keeps
// the nested maps' key order; the plain one has its keys sorted already.
std::string encode(const nlohmann::ordered_json& payload);
std::string encode(const nlohmann::json& payload);
// Never fails on framing (bad UTF-8, non-JSON, unversioned objects read as text); fails when a
// versioned payload has a non-string type or a nested object its model refuses.
Message applyToMessage(const Message& message, std::string_view plaintext);
// applyToMessage of encode(payload): the chat's own sends, held in the clear.
Message applyFromPayload(const Message& message, const nlohmann::json& payload);

}  // namespace vantrel::E2eMessagePayload
