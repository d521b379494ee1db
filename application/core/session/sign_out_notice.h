#pragma once
// A sign-out the user asks for empties this device's outbox: its confirmation says how many
// unsent messages that drops.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/async/task.h"

namespace vantrel {

class LocalDb;

// The messages of the signed-in account still waiting to be sent (0 without a store).
platform::Task<std::int64_t> unsentMessageCount(std::shared_ptr<LocalDb> db);
// The confirmation's line about them; empty for none.
std::string unsentMessagesLostText(std::int64_t count, bool hungarian);
// `message` with that line, in the active language, as a paragraph of its own when there are any.
std::string withUnsentMessagesLost(const std::string& message, std::int64_t count);

}  // namespace vantrel
