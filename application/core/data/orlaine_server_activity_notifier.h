#pragma once
// The assistant's server-side work per conversation (`orlaine:activity` with category "server").
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/async/subscription.h"
#include "platform/state/providers.h"

namespace vantrel {

inline constexpr std::string_view kOrlaineActivity = "orlaine:activity";

struct OrlaineServerActivity {
  bool active = true;
  std::string title;
  std::optional<std::string> detail;
  bool operator==(const OrlaineServerActivity&) const = default;
};

using OrlaineActivityMap = std::map<std::string, OrlaineServerActivity>;

class OrlaineServerActivityNotifier : public platform::state::Notifier<OrlaineActivityMap> {
 public:
  OrlaineActivityMap build() override;
  // A present `conversationId`, `title` or `detail` that is not text throws; the state stays.
  void onEvent(const nlohmann::json& payload);

 private:
  platform::Subscription sub_;
};

extern const platform::state::NotifierProvider<OrlaineServerActivityNotifier> orlaineServerActivityProvider;

}  // namespace vantrel
