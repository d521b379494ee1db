/*
 * Keeps a map from conversation id to the server work under way there, fed by one socket
 * subscription. onEvent() changes a copy of the state and publishes it whole, with one expiry
 * timer kept beside each active entry. An entry leaves through an ending event or, when none
 * comes, through expire().
 */
#include "application/core/data/orlaine_server_activity_notifier.h"

#include "application/core/transport/socket_service.h"
#include "application/core/data/state_io.h"

namespace vantrel {

namespace {
std::optional<std::string> optText(const nlohmann::json& p, const char* key) {
  return payloadText(p, "orlaine:activity", key);
}
}  // namespace

OrlaineActivityMap OrlaineServerActivityNotifier::build() {
  if (auto socket = ref().read(socketProvider)) {
    sub_ = socket->events(kOrlaineActivity).listen([this](const nlohmann::json& p) { onEvent(p); });
  }
  ref().onDispose([this] {
    sub_.cancel();
    for (auto& [id, timer] : expiry_) timer.cancel();
    expiry_.clear();
  });
  return {};
}

void OrlaineServerActivityNotifier::onEvent(const nlohmann::json& p) {
  if (!mounted() || !p.is_object()) return;
  if (!(p.contains("category") && p["category"].is_string() && p["category"].get<std::string>() == "server")) return;
  const auto conversationId = optText(p, "conversationId");
  if (!conversationId) return;
  OrlaineActivityMap next = state();
  // Anything but a boolean true ends the entry, a missing or mistyped flag included.
  if (p.contains("active") && p["active"].is_boolean() && p["active"].get<bool>()) {
    // Both texts are read before the timer is touched, so a throw in optText() leaves the state
    // and the running expiry as they were.
    OrlaineServerActivity a;
    a.title = trimmedText(optText(p, "title").value_or(""));
    if (auto d = optText(p, "detail")) a.detail = trimmedText(*d);
    next[*conversationId] = std::move(a);
    // Each active event restarts the full wait: events at minutes 0 and 7 keep the entry until
    // minute 17.
    auto& timer = expiry_[*conversationId];
    timer.cancel();
    timer = platform::Timer::once(std::chrono::duration_cast<std::chrono::milliseconds>(kOrlaineActivityExpiry),
                                  [this, id = *conversationId] { expire(id); });
  } else {
    next.erase(*conversationId);
    if (auto it = expiry_.find(*conversationId); it != expiry_.end()) {
      it->second.cancel();
      expiry_.erase(it);
    }
  }
  setState(std::move(next));
}

// Runs from the entry's own timer, which stays in the map until the next event replaces it.
void OrlaineServerActivityNotifier::expire(const std::string& conversationId) {
  if (!mounted() || !state().count(conversationId)) return;
  OrlaineActivityMap next = state();
  next.erase(conversationId);
  setState(std::move(next));
}

const platform::state::NotifierProvider<OrlaineServerActivityNotifier> orlaineServerActivityProvider(
    {.name = "orlaineServerActivity"});

}  // namespace vantrel
