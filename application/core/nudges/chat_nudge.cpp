#include "application/core/nudges/chat_nudge.h"

#include <map>
#include <stdexcept>

#include "application/core/transport/socket_service.h"
#include "platform/async/clock.h"

namespace vantrel {

namespace {

std::map<std::string, std::chrono::steady_clock::time_point>& cooldownEnds() {
  static std::map<std::string, std::chrono::steady_clock::time_point> ends;
  return ends;
}

void startCooldown(const std::string& conversationId) {
  cooldownEnds()[conversationId] = platform::clock().steadyNow() + kNudgeCooldown;
}

}  // namespace

std::optional<std::chrono::milliseconds> nudgeCooldownLeft(const std::string& conversationId) {
  const auto it = cooldownEnds().find(conversationId);
  if (it == cooldownEnds().end()) return std::nullopt;
  const auto now = platform::clock().steadyNow();
  if (now >= it->second) return std::nullopt;
  return std::chrono::duration_cast<std::chrono::milliseconds>(it->second - now);
}

platform::Task<NudgeOutcome> sendChatNudge(platform::state::ProviderContainer& container, std::string conversationId) {
  if (nudgeCooldownLeft(conversationId)) co_return NudgeOutcome::coolingDown;
  const auto socket = container.read(socketProvider);
  if (!socket || !socket->isConnected()) co_return NudgeOutcome::notConnected;
  try {
    nlohmann::json payload = {{"conversationId", conversationId}};
    auto emit = socket->emitWithAck("nudge:send", std::move(payload));
    co_await std::move(emit);
    startCooldown(conversationId);
    co_return NudgeOutcome::sent;
  } catch (const std::exception& e) {
    if (std::string(e.what()).find("cooldown") != std::string::npos) {
      startCooldown(conversationId);
      co_return NudgeOutcome::coolingDown;
    }
  }
  co_return NudgeOutcome::failed;
}

std::string nudgeText(NudgeText key, bool hu) {
  switch (key) {
    case NudgeText::sheetTitle: return hu ? "Ellenfél bökése" : "Nudge opponent";
    case NudgeText::send: return hu ? "Bökés" : "Nudge";
    case NudgeText::cancel: return hu ? "Mégse" : "Cancel";
    case NudgeText::sent: return hu ? "Bökés elküldve" : "Nudge sent";
    case NudgeText::connect: return hu ? "Csatlakozz a bökés küldéséhez" : "Connect to send a nudge";
    case NudgeText::failed: return hu ? "Nem sikerült elküldeni a bökést" : "Couldn't send nudge";
  }
  return {};
}

std::string nudgeCooldownText(std::chrono::milliseconds left, bool hu) {
  const auto seconds = std::to_string((left.count() + 999) / 1000);
  return hu ? "Újra " + seconds + " mp múlva bökhetsz" : "You can nudge again in " + seconds + " s";
}

void resetNudgeCooldownsForTesting() { cooldownEnds().clear(); }

}  // namespace vantrel
