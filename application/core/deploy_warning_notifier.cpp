/*
 * Turns the socket's deploy-warning events into a state value: build() subscribes and starts from
 * the default value, and each event replaces the whole state after the frame.
 */
#include "application/core/deploy_warning_notifier.h"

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
// Absent and null both mean none; any other non-text value throws.
std::optional<std::string> optText(const nlohmann::json& p, const char* key) {
  if (!p.contains(key) || p[key].is_null()) return std::nullopt;
  if (!p[key].is_string()) throw std::invalid_argument(std::string("server:deploy-warning.") + key + " is not a text");
  return p[key].get<std::string>();
}
}  // namespace

DeployWarning DeployWarning::fromPayload(const nlohmann::json& p) {
  // Only a literal true activates the warning. Any other payload, such as one with active 1,
  // yields the default value and so replaces a warning held before.
  if (!p.is_object() || !p.contains("active") || !(p["active"].is_boolean() && p["active"].get<bool>())) return {};
  DeployWarning w;
  w.active = true;
  const auto phase = optText(p, "phase");
  // A missing or unknown phase counts as pending.
  w.phase = phase == "success" ? DeployWarningPhase::success : DeployWarningPhase::pending;
  if (auto d = optText(p, "detail")) w.detail = trim(*d);
  return w;
}

DeployWarning DeployWarningNotifier::build() {
  if (auto socket = ref().read(socketProvider)) {
    sub_ = socket->onDeployWarning().listen([this](const nlohmann::json& p) { onEvent(p); });
  }
  ref().onDispose([this] { sub_.cancel(); });
  return {};
}

void DeployWarningNotifier::onEvent(const nlohmann::json& payload) {
  auto alive = lifetime();
  platform::state::addPostFrameCallback(
      [this, payload] { setState(DeployWarning::fromPayload(payload)); },
      [this, alive] { return !alive.expired() && mounted(); });
}

const platform::state::NotifierProvider<DeployWarningNotifier> deployWarningProvider({.name = "deployWarning"});

}  // namespace vantrel
