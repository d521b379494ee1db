#pragma once
// Requests of another device of the account to show this device's link code (`e2e:link:show`):
// every request gets a new number, so a listener sees each one.
#include <optional>
#include <string_view>

#include "platform/async/subscription.h"
#include "platform/state/providers.h"

namespace vantrel {

inline constexpr std::string_view kE2eLinkShow = "e2e:link:show";

class PendingE2eLinkShowNotifier : public platform::state::Notifier<std::optional<int>> {
 public:
  std::optional<int> build() override;
  void clear() { setState(std::nullopt); }
  void onEvent();  // after the current frame

 private:
  int counter_ = 0;
  platform::Subscription sub_;
};

extern const platform::state::NotifierProvider<PendingE2eLinkShowNotifier> pendingE2eLinkShowProvider;

}  // namespace vantrel
