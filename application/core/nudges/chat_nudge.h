#pragma once
// Sending a nudge to the other members of a conversation: one per conversation every 30 s on
// this device, as the server allows.
#include <chrono>
#include <optional>
#include <string>

#include "platform/async/task.h"
#include "platform/state/provider_container.h"

namespace vantrel {

inline constexpr std::chrono::seconds kNudgeCooldown{30};

enum class NudgeOutcome { sent, coolingDown, notConnected, failed };

// What is left of the conversation's cooldown, or nothing when a nudge may go now.
std::optional<std::chrono::milliseconds> nudgeCooldownLeft(const std::string& conversationId);

// Emits "nudge:send" and waits for the answer. A success or the server's cooldown answer starts a
// new local cooldown; while one runs nothing is sent.
platform::Task<NudgeOutcome> sendChatNudge(platform::state::ProviderContainer& container, std::string conversationId);

// "Nudge opponent", "Nudge sent", "Connect to send a nudge", "Couldn't send nudge", the sheet's
// button and its cooldown line; English or Hungarian.
enum class NudgeText { sheetTitle, send, cancel, sent, connect, failed };
std::string nudgeText(NudgeText key, bool hungarian);
std::string nudgeCooldownText(std::chrono::milliseconds left, bool hungarian);

void resetNudgeCooldownsForTesting();

}  // namespace vantrel
