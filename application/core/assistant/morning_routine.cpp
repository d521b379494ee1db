/*
 * Keeps the morning-routine switch in step between the notifier's state, the preloaded copy, the
 * preference and the server. setEnabled writes the local places first and then sends the change;
 * reconcileWithServer compares with the server when the user or the connection changes and both
 * are present. The two can overlap at their awaits, and localChanges_ tells a running reconcile
 * that its answer is out of date.
 */
#include "application/core/assistant/morning_routine.h"

#include <glib.h>
#include <glibmm/main.h>

#include "application/core/assistant/assistant_feature.h"
#include "application/core/data/state_inputs.h"
#include "application/core/data/state_io.h"
#include "application/core/shell/home_first_frame.h"
#include "platform/async/guarded.h"
#include "platform/prefs/preferences.h"

namespace vantrel {

namespace {

bool onlineWithUser(platform::state::ProviderContainer& c) {
  return c.read(signedInUserInputProvider).has_value() && !c.read(isOfflineInputProvider) && c.read(apiClientInputProvider);
}

}  // namespace

bool OrlaineMorningRoutineNotifier::build() {
  auto onChange = [this](const auto*, const auto&) {
    if (onlineWithUser(ref().container())) reconcileWithServer().detach();
  };
  ref().listen(signedInUserInputProvider, onChange);
  ref().listen(isOfflineInputProvider, onChange);
  if (onlineWithUser(ref().container())) {
    // Put off until idle because reconciling reads and sets the state, which exists only once
    // build() has returned. The notifier may be gone by then, hence the check of `life`.
    Glib::signal_idle().connect_once([this, life = lifetime()] {
      if (!life.expired()) reconcileWithServer().detach();
    });
  }
  return preloadedMorningRoutineEnabled();
}

platform::Task<void> OrlaineMorningRoutineNotifier::setEnabled(bool on) {
  // Counted before the first await, so a reconcile waiting for its answer sees the change.
  ++localChanges_;
  setState(on);
  setPreloadedMorningRoutineEnabled(on);
  auto& prefs = platform::prefs::Preferences::instance();
  prefs.setBool(kMorningRoutinePrefKey, on);
  auto flushed = prefs.flush();
  co_await platform::guarded(*this, std::move(flushed));
  auto& c = ref().container();
  auto api = c.read(apiClientInputProvider);
  // Read after the flush, since the user or the connection may have changed during it. Without
  // them the value stays stored locally.
  if (!c.read(signedInUserInputProvider).has_value() || c.read(isOfflineInputProvider) || !api) co_return;
  try {
    auto patch = apiPatch(*api, kMorningRoutinePath, nlohmann::json{{"enabled", on}});
    co_await platform::guarded(*this, std::move(patch));
  } catch (const platform::OwnerGone&) {
    // Passed on ahead of the general handler: with the notifier gone, nothing here may carry on.
    throw;
  } catch (const std::exception& e) {
    g_message("morning routine not sent to the server: %s", e.what());
  }
}

platform::Task<void> OrlaineMorningRoutineNotifier::reconcileWithServer() {
  if (!onlineWithUser(ref().container())) co_return;
  auto run = reconcile_.run([this] { return reconcileOnce(); });
  co_await std::move(run);
}

platform::Task<void> OrlaineMorningRoutineNotifier::reconcileOnce() {
  co_await platform::guarded(*this, afterHomeFirstFrame());
  auto& c = ref().container();
  try {
    auto api = c.read(apiClientInputProvider);
    // Taken before the request: if it is 3 here and the user switches meanwhile, it is 4 when the
    // answer arrives, and the answer is dropped.
    const std::uint64_t changesBefore = localChanges_;
    auto get = apiGet(*api, kMorningRoutinePath);
    const auto res = co_await platform::guarded(*this, std::move(get));
    // Switched here while the answer was on its way: the switch is newer than the answer, and
    // its own request tells the server.
    if (localChanges_ != changesBefore) co_return;
    if (res.data.is_object()) {
      // Only a literal true counts as configured; a missing or null field does not. "enabled"
      // works the other way: only a literal false means off.
      const bool configured = res.data.value("configured", nlohmann::json()) == true;
      const bool serverValue = res.data.value("enabled", nlohmann::json()) != false;
      auto& prefs = platform::prefs::Preferences::instance();
      // Kept as an optional because a value never set here must not be sent as a choice; only the
      // comparison uses the default of true.
      const auto stored = prefs.getBool(kMorningRoutinePrefKey);
      const bool local = stored.value_or(true);
      if (!configured) {
        // Gone offline meanwhile: the next time online sends it.
        if (stored.has_value() && onlineWithUser(c)) {
          auto patch = apiPatch(*api, kMorningRoutinePath, nlohmann::json{{"enabled", local}});
          co_await platform::guarded(*this, std::move(patch));
        }
      } else if (serverValue != state() || serverValue != local) {
        // The server's value goes to all three local places, or the next build() would start from
        // the old one. With nothing stored and false from the server, `local` is true, so false is
        // written. This is no local change, so the counter stays.
        setPreloadedMorningRoutineEnabled(serverValue);
        prefs.setBool(kMorningRoutinePrefKey, serverValue);
        setState(serverValue);
        auto flushed = prefs.flush();
        co_await platform::guarded(*this, std::move(flushed));
      }
    }
  } catch (const platform::OwnerGone&) {
    throw;
  } catch (const std::exception& e) {
    // The attempt ends here; the next change of user or connection that finds both present starts
    // another.
    g_debug("morning routine reconcile failed: %s", e.what());
  }
}

const platform::state::NotifierProvider<OrlaineMorningRoutineNotifier> orlaineMorningRoutineProvider(
    {.name = "orlaineMorningRoutineProvider"});

}  // namespace vantrel
