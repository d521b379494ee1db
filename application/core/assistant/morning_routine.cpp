#include "application/core/assistant/morning_routine.h"

#include <glib.h>

#include "application/core/assistant/assistant_feature.h"
#include "application/core/data/state_inputs.h"
#include "application/core/data/state_io.h"
#include "platform/async/guarded.h"
#include "platform/prefs/preferences.h"

namespace vantrel {

bool OrlaineMorningRoutineNotifier::build() { return preloadedMorningRoutineEnabled(); }

platform::Task<void> OrlaineMorningRoutineNotifier::setEnabled(bool on) {
  setState(on);
  auto& prefs = platform::prefs::Preferences::instance();
  prefs.setBool(kMorningRoutinePrefKey, on);
  auto flushed = prefs.flush();
  co_await platform::guarded(*this, std::move(flushed));
  auto& c = ref().container();
  auto api = c.read(apiClientInputProvider);
  if (!c.read(signedInUserInputProvider).has_value() || c.read(isOfflineInputProvider) || !api) co_return;
  try {
    auto patch = apiPatch(*api, kMorningRoutinePath, nlohmann::json{{"enabled", on}});
    co_await platform::guarded(*this, std::move(patch));
  } catch (const platform::OwnerGone&) {
    throw;
  } catch (const std::exception& e) {
    g_message("morning routine not sent to the server: %s", e.what());
  }
}

const platform::state::NotifierProvider<OrlaineMorningRoutineNotifier> orlaineMorningRoutineProvider(
    {.name = "orlaineMorningRoutineProvider"});

}  // namespace vantrel
