#include "application/core/assistant/orlaine_settings_prefs.h"

#include <glib.h>

#include "application/core/data/state_inputs.h"
#include "application/core/data/state_io.h"
#include "platform/async/guarded.h"

namespace vantrel {

OrlaineSettingsState OrlaineSettingsNotifier::build() {
  const auto& me = ref().container().read(signedInUserInputProvider);
  userId_ = me ? std::optional(me->id) : std::nullopt;
  ref().listen(signedInUserInputProvider, [this](const auto*, const std::optional<AppUser>& user) {
    const auto id = user ? std::optional(user->id) : std::nullopt;
    if (id == userId_) return;
    userId_ = id;
    ++account_;
    setState(OrlaineSettingsState{});
  });
  return {};
}

platform::Task<void> OrlaineSettingsNotifier::loadIfNeeded() {
  auto& c = ref().container();
  const auto& me = c.read(signedInUserInputProvider);
  auto api = c.read(apiClientInputProvider);
  if (state().loaded || state().loading || !me || !me->isFounder || !api) co_return;
  const std::uint64_t account = account_;
  auto s = state();
  s.loading = true;
  setState(s);
  try {
    auto get = apiGet(*api, kOrlaineSettingsPath);
    const auto res = co_await platform::guarded(*this, std::move(get));
    if (account != account_) co_return;
    if (!res.data.is_object()) throw std::runtime_error("the answer is not an object");
    const auto it = res.data.find("weeklyHealthSummaryPro");
    setState({.loaded = true, .loading = false, .weeklyHealthSummaryPro = !(it != res.data.end() && *it == false)});
  } catch (const platform::OwnerGone&) {
    throw;
  } catch (const std::exception& e) {
    if (account != account_) co_return;
    g_message("Orlaine settings load failed: %s", e.what());
    auto failed = state();
    failed.loaded = true;
    failed.loading = false;
    setState(failed);
  }
}

platform::Task<void> OrlaineSettingsNotifier::setWeeklyHealthSummaryPro(bool on) {
  auto api = ref().container().read(apiClientInputProvider);
  const std::uint64_t account = account_;
  const bool before = state().weeklyHealthSummaryPro;
  auto s = state();
  s.weeklyHealthSummaryPro = on;
  setState(s);
  try {
    if (!api) throw std::runtime_error("no server");
    nlohmann::json body = nlohmann::json::object();
    body["weeklyHealthSummaryPro"] = on;
    auto patch = apiPatch(*api, kOrlaineSettingsPath, std::move(body));
    co_await platform::guarded(*this, std::move(patch));
    if (account != account_) co_return;
    auto done = state();
    done.loaded = true;
    setState(done);
  } catch (const platform::OwnerGone&) {
    throw;
  } catch (const std::exception& e) {
    if (account != account_) co_return;
    g_message("Orlaine settings patch failed: %s", e.what());
    auto back = state();
    back.weeklyHealthSummaryPro = before;
    setState(back);
  }
}

const platform::state::NotifierProvider<OrlaineSettingsNotifier> orlaineSettingsProvider({.name = "orlaineSettingsProvider"});

}  // namespace vantrel
