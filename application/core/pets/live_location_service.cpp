#include "application/core/pets/live_location_service.h"

#include <glib.h>

#include <exception>

#include "application/core/chat/chat_controller.h"
#include "application/core/transport/socket_service.h"

namespace vantrel {

platform::Task<void> stopLiveLocationForMessage(platform::state::ProviderContainer& container, std::string conversationId,
                                                std::optional<std::string> sessionId) {
  if (!sessionId || sessionId->empty()) co_return;
  const auto socket = container.read(socketProvider);
  if (!socket) co_return;
  nlohmann::json answer;
  try {
    auto emit = socket->emitWithAck("location:live:stop", nlohmann::ordered_json{{"sessionId", *sessionId}});
    answer = co_await std::move(emit);
  } catch (const std::exception& e) {
    g_debug("LiveLocationService: stop failed: %s", e.what());
    co_return;
  }
  const auto it = answer.find("message");
  if (it == answer.end() || !it->is_object()) co_return;
  // The conversation the server names, else the one the control was in.
  std::string target = conversationId;
  if (auto c = it->find("conversationId"); c != it->end() && c->is_string()) target = c->get<std::string>();
  if (target.empty()) co_return;
  try {
    auto& chat = platform::state::notifierOf(container, chatProvider(target));
    co_await chat.ingestServerMessage(*it);
  } catch (const std::exception& e) {
    g_debug("LiveLocationService: the ended message was not merged: %s", e.what());
  }
}

}  // namespace vantrel
