/*
 * Keeps a map from conversation id to the server activity reported for it. build() subscribes to
 * the socket's activity stream when there is a socket and starts with an empty map. onEvent() then
 * drops events of other categories or without a conversation id, edits a copy of the state and
 * publishes it with setState().
 */
#include "application/core/orlaine_server_activity_notifier.h"

#include <stdexcept>

#include "application/core/socket_service.h"

namespace vantrel {

namespace {
std::string trim(const std::string& s) {
  const char* ws = " \t\r\n\f\v";
  auto b = s.find_first_not_of(ws);
  if (b == std::string::npos) return {};
  return s.substr(b, s.find_last_not_of(ws) - b + 1);
}
std::optional<std::string> optText(const nlohmann::json& p, const char* key) {
  if (!p.contains(key) || p[key].is_null()) return std::nullopt;
  // A wrong type throws before onEvent() reaches setState(), so the current map stays as it was.
  if (!p[key].is_string()) throw std::invalid_argument(std::string("orlaine:activity.") + key + " is not a text");
  return p[key].get<std::string>();
}
}  // namespace

OrlaineActivityMap OrlaineServerActivityNotifier::build() {
  if (auto socket = ref().read(socketProvider)) {
    sub_ = socket->onOrlaineActivity().listen([this](const nlohmann::json& p) { onEvent(p); });
  }
  ref().onDispose([this] { sub_.cancel(); });
  return {};
}

void OrlaineServerActivityNotifier::onEvent(const nlohmann::json& p) {
  if (!mounted() || !p.is_object()) return;
  if (!(p.contains("category") && p["category"].is_string() && p["category"].get<std::string>() == "server")) return;
  const auto conversationId = optText(p, "conversationId");
  if (!conversationId) return;
  OrlaineActivityMap next = state();
  // Only a boolean true stores or replaces the entry; false, a missing flag or another type
  // removes it.
  if (p.contains("active") && p["active"].is_boolean() && p["active"].get<bool>()) {
    OrlaineServerActivity a;
    a.title = trim(optText(p, "title").value_or(""));
    if (auto d = optText(p, "detail")) a.detail = trim(*d);
    next[*conversationId] = std::move(a);
  } else {
    next.erase(*conversationId);
  }
  setState(std::move(next));
}

const platform::state::NotifierProvider<OrlaineServerActivityNotifier> orlaineServerActivityProvider(
    {.name = "orlaineServerActivity"});

}  // namespace vantrel
