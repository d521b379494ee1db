#pragma once
// The users from whom the signed-in user hides their seen status, as the server keeps it.
#include <set>
#include <string>

#include "platform/async/task.h"
#include "platform/state/providers.h"

namespace vantrel {

class PrivacySettingsNotifier : public platform::state::AsyncNotifier<std::set<std::string>> {
 public:
  platform::Task<std::set<std::string>> build() override;
  // Stores the change, reloads the set from the server and refreshes the users list.
  platform::Task<void> setHideSeenFrom(std::string userId, bool hidden);

 private:
  platform::Task<std::set<std::string>> fetch();
};

extern const platform::state::AsyncNotifierProvider<PrivacySettingsNotifier> privacySettingsProvider;

}  // namespace vantrel
