#pragma once
// The assistant's account settings, kept only by the server and shown only to founders: whether
// its weekly pet-health summaries use the higher-quality model grade. Loaded once per signed-in
// account on demand; a change shows at once and goes back if the server does not take it. A
// change of account (a sign-out included) forgets what the last one loaded, and answers that
// were meant for it change nothing.
#include <cstdint>
#include <optional>
#include <string>

#include "platform/async/task.h"
#include "platform/state/providers.h"

namespace vantrel {

inline constexpr const char* kOrlaineSettingsPath = "/api/orlaine/settings";

struct OrlaineSettingsState {
  bool loaded = false;   // a load ended (well or not), or the server took a change
  bool loading = false;
  bool weeklyHealthSummaryPro = true;
  bool operator==(const OrlaineSettingsState&) const = default;
};

class OrlaineSettingsNotifier : public platform::state::Notifier<OrlaineSettingsState> {
 public:
  OrlaineSettingsState build() override;
  // Nothing for anyone but a founder, nor once loaded or while loading; never fails.
  platform::Task<void> loadIfNeeded();
  // Shows the value at once; back to the old one when the PATCH fails. Never fails.
  platform::Task<void> setWeeklyHealthSummaryPro(bool on);

 private:
  std::optional<std::string> userId_;
  std::uint64_t account_ = 0;
};

extern const platform::state::NotifierProvider<OrlaineSettingsNotifier> orlaineSettingsProvider;

}  // namespace vantrel
