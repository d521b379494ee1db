/*
 * Turns each redeploy event from the socket into a DeployWarning and keeps the latest one as its
 * state. build subscribes if there is a socket and starts from the inactive value; onEvent then
 * replaces the whole value, after the current frame.
 */
#include "application/core/data/deploy_warning_notifier.h"

#include "application/core/transport/socket_service.h"
#include "application/core/data/state_io.h"

namespace vantrel {

namespace {
std::optional<std::string> optText(const nlohmann::json& p, const char* key) {
  return payloadText(p, "server:deploy-warning", key);
}
}  // namespace

DeployWarning DeployWarning::fromPayload(const nlohmann::json& p) {
  // Without a true `active` the default value comes back before `phase` or `detail` is read, so a
  // malformed one cannot throw here.
  if (!p.is_object() || !p.contains("active") || !(p["active"].is_boolean() && p["active"].get<bool>())) return {};
  DeployWarning w;
  w.active = true;
  const auto phase = optText(p, "phase");
  w.phase = phase == "success" ? DeployWarningPhase::success : DeployWarningPhase::pending;
  if (auto d = optText(p, "detail")) w.detail = trimmedText(*d);
  return w;
}

DeployWarning DeployWarningNotifier::build() {
  if (auto socket = ref().read(socketProvider)) {
    sub_ = socket->events(kDeployWarning).listen([this](const nlohmann::json& p) { onEvent(p); });
  }
  ref().onDispose([this] { sub_.cancel(); });
  return {};
}

void DeployWarningNotifier::onEvent(const nlohmann::json& payload) {
  // The callback runs later, so it holds its own copy of the payload. Its guard tests the weak
  // handle before mounted(), because `this` may be gone by then.
  auto alive = lifetime();
  platform::state::addPostFrameCallback(
      [this, payload] { setState(DeployWarning::fromPayload(payload)); },
      [this, alive] { return !alive.expired() && mounted(); });
}

const platform::state::NotifierProvider<DeployWarningNotifier> deployWarningProvider({.name = "deployWarning"});

}  // namespace vantrel
