#pragma once
// The server's redeploy notice (`server:deploy-warning`), applied after the current frame.
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/async/subscription.h"
#include "platform/state/providers.h"

namespace vantrel {

inline constexpr std::string_view kDeployWarning = "server:deploy-warning";

enum class DeployWarningPhase { pending, success };

struct DeployWarning {
  bool active = false;
  DeployWarningPhase phase = DeployWarningPhase::pending;
  std::optional<std::string> detail;
  bool operator==(const DeployWarning&) const = default;
  // The value of one event payload; a present `phase` or `detail` that is not text throws.
  static DeployWarning fromPayload(const nlohmann::json& payload);
};

class DeployWarningNotifier : public platform::state::Notifier<DeployWarning> {
 public:
  DeployWarning build() override;
  void onEvent(const nlohmann::json& payload);  // after the current frame

 private:
  platform::Subscription sub_;
};

extern const platform::state::NotifierProvider<DeployWarningNotifier> deployWarningProvider;

}  // namespace vantrel
