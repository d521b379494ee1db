#pragma once
// Ending the user's own live location share from its message. This device starts no shares yet,
// so a stop goes to the server by the message's session id, and the ended message the server
// answers is merged into its conversation at once.
#include <optional>
#include <string>

#include "platform/async/task.h"
#include "platform/state/provider_container.h"

namespace vantrel {

// Sends "location:live:stop" for the session and ingests the answered message into the
// conversation it names. Without a session id there is nothing of this device's to stop.
// Failures are swallowed: the message stays as the server keeps it.
platform::Task<void> stopLiveLocationForMessage(platform::state::ProviderContainer& container, std::string conversationId,
                                                std::optional<std::string> sessionId);

}  // namespace vantrel
