#pragma once
// Nudges: the socket listener that shows a received nudge while signed in.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace platform::state {
class ProviderContainer;
}

namespace vantrel {

class FeatureRegistry;

inline constexpr std::string_view kNudgeReceived = "nudge:received";

struct ReceivedNudge {
  std::string conversationId;
  std::string fromName;  // trimmed; "Someone" when missing or empty
};
// None for a payload without a conversation id.
std::optional<ReceivedNudge> readReceivedNudge(const nlohmann::json& payload);

// A nudge for the chat on screen waves through that chat; any other flies a banner.
void handleIncomingNudge(const nlohmann::json& payload);
// What waves through an open chat (the chat page sets it).
void setNudgeInChatPlayer(std::function<void(const std::string& conversationId)> play);
// What flies across the window for a nudge whose chat is not on screen (the nudge banner of
// widgets/nudges, installed with the chat screens); nothing shows without one.
using NudgeBanner = std::function<void(const std::string& senderName, bool hungarian)>;
void setNudgeBanner(NudgeBanner show);
const NudgeBanner& nudgeBanner();

void registerNudgesFeature(FeatureRegistry& registry);

}  // namespace vantrel
