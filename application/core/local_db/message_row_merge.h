#pragma once
#include <optional>

#include <nlohmann/json.hpp>

namespace vantrel {

// The row to store for an incoming message given the stored copy: once a message has been
// decrypted and stored, the server's encrypted form of it must not wipe the decrypted content.
nlohmann::json mergeIncomingMessageRow(const nlohmann::json& incoming, const std::optional<nlohmann::json>& stored);

}  // namespace vantrel
