#pragma once
// The newest password-reset request the server pushed, kept until the root dialog has shown it.

#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/async/subscription.h"
#include "platform/state/state.h"

namespace vantrel {

inline constexpr std::string_view kPasswordResetRequest = "auth:password-reset";

class PendingPasswordResetNotifier : public platform::state::Notifier<std::optional<nlohmann::json>> {
 public:
  std::optional<nlohmann::json> build() override;
  // The dialog calls this when it closes.
  void clear() { setState(std::nullopt); }

 private:
  platform::Subscription subscription_;
};

extern const platform::state::NotifierProvider<PendingPasswordResetNotifier> pendingPasswordResetProvider;

}  // namespace vantrel
