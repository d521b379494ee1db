#include "application/core/assistant_location/orlaine_location_prefs.h"

#include <glib.h>
#include <glibmm/main.h>

#include <chrono>

#include <nlohmann/json.hpp>

#include "application/core/chat/composer/geoclue_location.h"
#include "application/core/common/text_trim.h"
#include "application/core/data/state_inputs.h"
#include "application/core/data/state_io.h"
#include "application/core/errors/api_error_message.h"
#include "application/core/pets/device_location.h"
#include "application/core/transport/socket_service.h"
#include "application/core/shell/home_first_frame.h"
#include "platform/async/delay.h"
#include "platform/async/guarded.h"
#include "platform/async/with_timeout.h"

namespace vantrel {

namespace {

using namespace std::chrono_literals;
constexpr auto kCheckingFor = 12s;
constexpr auto kSyncEvery = 1800s;
constexpr auto kPositionLimit = 12s;
constexpr auto kRetryPause = 2s;

bool onlineWithUser(platform::state::ProviderContainer& c) {
  return c.read(signedInUserInputProvider).has_value() && !c.read(isOfflineInputProvider) && c.read(apiClientInputProvider);
}

std::optional<std::string> textAt(const nlohmann::json& o, const char* key) {
  if (!o.is_object()) return std::nullopt;
  const auto it = o.find(key);
  if (it == o.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

bool retryable(const ApiException& f) {
  const auto s = f.status();
  return s && (*s == 500 || *s == 503);
}

}  // namespace

OrlaineLocationPeekState OrlaineLocationPeekState::copyWith(const Changes& c) const {
  OrlaineLocationPeekState n = *this;
  if (c.enabled) n.enabled = *c.enabled;
  if (c.placeLabel) n.placeLabel = c.placeLabel;
  if (c.lastSyncedAt) n.lastSyncedAt = c.lastSyncedAt;
  if (c.checking) n.checking = *c.checking;
  if (c.lastPeekAt) n.lastPeekAt = c.lastPeekAt;
  if (c.lastPeekPlace) n.lastPeekPlace = c.lastPeekPlace;
  if (c.loaded) n.loaded = *c.loaded;
  return n;
}

std::optional<std::string> OrlaineLocationPeekState::badgePlace() const {
  for (const auto* p : {&lastPeekPlace, &placeLabel})
    if (*p && !trimmedText(**p).empty()) return trimmedText(**p);
  return std::nullopt;
}

std::string orlaineLocationPeekBadgeText(const OrlaineLocationPeekState& state, bool hu) {
  const auto place = state.badgePlace();
  if (!place) return hu ? "Orlaine ellenőrzi a helyedet" : "Orlaine checking your location";
  return std::string(hu ? "Orlaine ellenőrzi · " : "Orlaine checking · ") + *place;
}

OrlaineLocationPeekState withPeekEvent(const OrlaineLocationPeekState& state, const nlohmann::json& payload,
                                       Timestamp now) {
  if (!state.enabled || !payload.is_object()) return state;
  OrlaineLocationPeekState::Changes c{.checking = true};
  if (const auto at = textAt(payload, "peekedAt")) {
    if (const auto parsed = parseIsoTimeInRange(*at)) c.lastPeekAt = *parsed;
  } else if (!payload.contains("peekedAt") || payload["peekedAt"].is_null()) {
    c.lastPeekAt = now;
  }
  c.lastPeekPlace = textAt(payload, "placeLabel");
  return state.copyWith(c);
}

OrlaineLocationPeekState withSettings(const OrlaineLocationPeekState& state, const OrlaineLocationPeekSettings& s) {
  return state.copyWith({.enabled = s.enabled, .placeLabel = s.placeLabel, .lastSyncedAt = s.lastSyncedAt, .loaded = true});
}

OrlaineLocationPeekState withSyncAnswer(const OrlaineLocationPeekState& state, const nlohmann::json& answer,
                                        Timestamp now) {
  std::optional<Timestamp> synced;
  if (const auto at = textAt(answer, "syncedAt")) synced = parseIsoTimeInRange(*at);
  return state.copyWith({.placeLabel = textAt(answer, "label"), .lastSyncedAt = synced.value_or(now)});
}

OrlaineLocationPeekState OrlaineLocationPeekNotifier::build() {
  ref().onDispose([this] {
    peekTimer_.cancel();
    syncTimer_.cancel();
    sub_.cancel();
  });
  auto onChange = [this](const auto*, const auto&) { onSessionChange(); };
  ref().listen(signedInUserInputProvider, onChange);
  ref().listen(isOfflineInputProvider, onChange);
  if (onlineWithUser(ref().container())) {
    // After the first state is in place.
    Glib::signal_idle().connect_once([this, life = lifetime()] {
      if (!life.expired() && onlineWithUser(ref().container())) startOnline();
    });
  }
  return {};
}

void OrlaineLocationPeekNotifier::onSessionChange() {
  auto& c = ref().container();
  if (!c.read(signedInUserInputProvider).has_value()) {
    syncTimer_.cancel();
    peekTimer_.cancel();
    sub_.cancel();
    setState({});
    return;
  }
  if (onlineWithUser(c)) startOnline();
}

void OrlaineLocationPeekNotifier::startOnline() {
  bindSocket();
  loadSettings().detach();
  startSyncLoop();
}

void OrlaineLocationPeekNotifier::bindSocket() {
  sub_.cancel();
  if (auto socket = ref().read(socketProvider))
    sub_ = socket->events(kOrlaineLocationPeek).listen([this](const nlohmann::json& p) { onPeekEvent(p); });
}

platform::Task<void> OrlaineLocationPeekNotifier::loadSettings() {
  co_await platform::guarded(*this, afterHomeFirstFrame());
  try {
    auto api = requireApi(ref());
    auto get = apiGet(*api, kOrlaineLocationSettingsPath);
    const auto res = co_await platform::guarded(*this, std::move(get));
    setState(withSettings(state(), OrlaineLocationPeekSettings::fromJson(res.data)));
  } catch (const platform::OwnerGone&) {
    throw;
  } catch (const std::exception& e) {
    g_debug("assistant location settings not loaded: %s", e.what());
    setState(state().copyWith({.loaded = true}));
    co_return;
  }
  if (state().enabled) {
    auto sync = syncLocationNow();
    co_await platform::guarded(*this, std::move(sync));
  }
}

void OrlaineLocationPeekNotifier::startSyncLoop() {
  syncTimer_.cancel();
  if (!state().enabled) return;
  syncTimer_ = platform::Timer::periodic(kSyncEvery, [this] { syncLocationNow().detach(); });
}

platform::Task<void> OrlaineLocationPeekNotifier::syncLocationNow() {
  auto& c = ref().container();
  if (!state().enabled || !onlineWithUser(c)) co_return;
  auto source = c.read(deviceLocationSourceProvider);
  if (!source) co_return;
  PositionFix fix;
  try {
    auto ask = platform::withTimeout(source->currentFix(), kPositionLimit, "Assistant position");
    fix = co_await platform::guarded(*this, std::move(ask));
  } catch (const platform::OwnerGone&) {
    throw;
  } catch (const std::exception& e) {
    // A refused permission included: nothing is sent.
    g_debug("assistant location sync: no position (%s)", e.what());
    co_return;
  }
  const nlohmann::json body = {{"lat", fix.lat}, {"lng", fix.lng}};
  for (int attempt = 1; attempt <= 2; ++attempt) {
    bool retry = false;
    try {
      auto api = requireApi(ref());
      auto post = apiPost(*api, kOrlaineLocationSyncPath, body);
      const auto res = co_await platform::guarded(*this, std::move(post));
      setState(withSyncAnswer(state(), res.data, nowTimestamp()));
      co_return;
    } catch (const platform::OwnerGone&) {
      throw;
    } catch (const ApiException& f) {
      retry = attempt == 1 && retryable(f);
      if (!retry) g_debug("assistant location sync failed: %s", f.what());
    } catch (const std::exception& e) {
      g_debug("assistant location sync failed: %s", e.what());
    }
    if (!retry) co_return;
    auto pause = platform::delay(kRetryPause);
    co_await platform::guarded(*this, std::move(pause));
  }
}

platform::Task<void> OrlaineLocationPeekNotifier::setEnabled(bool on) {
  setState(state().copyWith({.enabled = on}));
  bool failed = false;
  try {
    auto api = requireApi(ref());
    auto patch = apiPatch(*api, kOrlaineLocationSettingsPath, nlohmann::json{{"enabled", on}});
    const auto res = co_await platform::guarded(*this, std::move(patch));
    setState(withSettings(state(), OrlaineLocationPeekSettings::fromJson(res.data)));
    if (on) {
      auto sync = syncLocationNow();
      co_await platform::guarded(*this, std::move(sync));
      startSyncLoop();
    } else {
      syncTimer_.cancel();
    }
  } catch (const platform::OwnerGone&) {
    throw;
  } catch (const std::exception& e) {
    g_debug("assistant location switch not taken: %s", e.what());
    failed = true;
  }
  if (failed) {
    // The server's value back.
    auto reload = loadSettings();
    co_await platform::guarded(*this, std::move(reload));
  }
}

platform::Task<std::vector<OrlaineLocationPeekEntry>> OrlaineLocationPeekNotifier::fetchPeekHistory() {
  auto api = requireApi(ref());
  auto get = apiGet(*api, kOrlaineLocationPeeksPath);
  auto res = co_await platform::guarded(*this, std::move(get));
  std::vector<OrlaineLocationPeekEntry> out;
  if (!res.data.is_object() || !res.data.contains("peeks") || res.data["peeks"].is_null()) co_return out;
  for (auto& e : requireList(res.data, "peeks", "assistant location peeks")) out.push_back(OrlaineLocationPeekEntry::fromJson(e));
  co_return out;
}

void OrlaineLocationPeekNotifier::onPeekEvent(const nlohmann::json& payload) {
  if (!mounted() || !state().enabled) return;
  setState(withPeekEvent(state(), payload, nowTimestamp()));
  peekTimer_.cancel();
  peekTimer_ = platform::Timer::once(kCheckingFor, [this, life = lifetime()] {
    if (!life.expired()) setState(state().copyWith({.checking = false}));
  });
}

const platform::state::NotifierProvider<OrlaineLocationPeekNotifier> orlaineLocationPeekProvider(
    {.name = "orlaineLocationPeekProvider"});

}  // namespace vantrel
