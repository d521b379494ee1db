#include "application/core/nudges/nudges_feature.h"

#include "application/core/chat/chat_visibility.h"
#include "application/core/common/text_trim.h"
#include "application/core/nudges/nudge_wave_player.h"
#include "application/core/shell/feature_registry.h"
#include "application/l10n/app_localizations.h"

namespace vantrel {

namespace {

std::function<void(const std::string&)>& inChatPlayer() {
  static std::function<void(const std::string&)> play;
  return play;
}

std::string textOr(const nlohmann::json& j, const char* key) {
  const auto it = j.find(key);
  return it != j.end() && it->is_string() ? it->get<std::string>() : std::string();
}

NudgeBanner& banner() {
  static NudgeBanner show;
  return show;
}

}  // namespace

std::optional<ReceivedNudge> readReceivedNudge(const nlohmann::json& payload) {
  if (!payload.is_object()) return std::nullopt;
  ReceivedNudge n{textOr(payload, "conversationId"), trimmedText(textOr(payload, "fromDisplayName"))};
  if (n.conversationId.empty()) return std::nullopt;
  if (n.fromName.empty()) n.fromName = "Someone";
  return n;
}

void setNudgeInChatPlayer(std::function<void(const std::string&)> play) { inChatPlayer() = std::move(play); }
void setNudgeBanner(NudgeBanner show) { banner() = std::move(show); }
const NudgeBanner& nudgeBanner() { return banner(); }

void handleIncomingNudge(const nlohmann::json& payload) {
  const auto nudge = readReceivedNudge(payload);
  if (!nudge) return;
  // No notification and nothing stored: only what shows now.
  if (ChatVisibility::shouldSuppressMessageTray(nudge->conversationId) && inChatPlayer()) {
    NudgeWavePlayer::instance().playInChat(nudge->conversationId, inChatPlayer());
    return;
  }
  if (banner()) banner()(nudge->fromName, AppLocalizations::of().isHungarian());
}

void registerNudgesFeature(FeatureRegistry& r) {
  r.addServiceWatch("nudgeSocketBootstrapProvider", ServiceWatchScope::signedIn);
  r.addRealtimeSubscription(kNudgeReceived, ServiceWatchScope::signedIn,
                            [](platform::state::ProviderContainer&, const nlohmann::json& payload) {
                              handleIncomingNudge(payload);
                            });
}

}  // namespace vantrel
