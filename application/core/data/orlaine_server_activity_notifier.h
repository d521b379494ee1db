#pragma once
// The assistant's server-side work per conversation (`orlaine:activity` with category "server").
// An entry whose ending event never comes (a lost connection, a server restart) goes by itself
// once no event has renewed it for `kOrlaineActivityExpiry`.
#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/async/subscription.h"
#include "platform/async/timer.h"
#include "platform/state/providers.h"

namespace vantrel {

inline constexpr std::string_view kOrlaineActivity = "orlaine:activity";
inline constexpr std::chrono::minutes kOrlaineActivityExpiry{10};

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
  void expire(const std::string& conversationId);
  platform::Subscription sub_;
  std::map<std::string, platform::Timer> expiry_;
};

extern const platform::state::NotifierProvider<OrlaineServerActivityNotifier> orlaineServerActivityProvider;

}  // namespace vantrel
