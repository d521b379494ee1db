/*
 * Fills the list on build, then replaces it when a one-shot timer fires, the app returns to the
 * foreground, or the gate or session changes. build() and refresh() share fetchOnline() for the
 * server and cachedOr() for the offline copy. inFlight_ spans both, so overlapping work is dropped
 * rather than queued. Awaits go through platform::guarded, and OwnerGone is rethrown before a
 * handler touches members. A subclass supplies both sources and has to call markFetched(), because
 * refreshIfStale() judges age by it.
 */
#include "application/core/pet_health/vetrane_refreshed_list.h"

#include <utility>

#include "application/core/data/state_inputs.h"
#include "application/core/pet_health/vetrane_prefs.h"
#include "application/core/session/session_state.h"
#include "application/models/pet_health/vetrane_kitten.h"
#include "application/models/pet_health/vetrane_models.h"
#include "platform/async/clock.h"
#include "platform/async/errors.h"
#include "platform/async/guarded.h"
#include "platform/state/state.h"

namespace vantrel {

namespace vetrane_refreshed_list {
bool onlineSignedIn(const SessionState& s) { return s.ready() && s.loggedIn() && !s.offline; }
}  // namespace vetrane_refreshed_list

template <class T>
platform::Task<std::vector<T>> VetraneRefreshedList<T>::build() {
  auto& ref = this->ref();
  ref.onDispose([this] { timer_.cancel(); });
  ref.listen(appInForegroundInputProvider, [this](const bool*, const bool& front) {
    if (front) refreshIfStale();
  });
  ref.listen(vetraneShowHealthProvider, [this](const bool*, const bool& open) {
    if (open) {
      refresh().detach();
      scheduleNext();
    } else {
      timer_.cancel();
      this->setData({});
    }
  });
  // Going offline while signed in matches neither branch, so the list and timer stay; signing out
  // also forgets the fetch time, which makes the next check count as stale.
  ref.listen(sessionProvider, [this](const SessionState*, const SessionState& s) {
    if (vetrane_refreshed_list::onlineSignedIn(s)) {
      refresh().detach();
      scheduleNext();
    } else if (!s.loggedIn()) {
      timer_.cancel();
      lastFetch_.reset();
      this->setData({});
    }
  });
  if (!ref.read(vetraneShowHealthProvider)) co_return Items{};
  scheduleNext();
  // With a fetch already running, the build yields what is shown instead of sending a second
  // request.
  if (inFlight_) {
    const auto* now = this->state().valueOrNull();
    co_return now ? *now : Items{};
  }
  const auto& session = ref.read(sessionProvider);
  if (!session.loggedIn()) co_return Items{};
  // Results go through named locals: GCC 12 frees a co_await result returned directly.
  if (session.offline) {
    auto read = cachedOr(Items{});
    Items cached = co_await platform::guarded(*this, std::move(read));
    co_return cached;
  }
  try {
    auto fetch = fetchOnline();
    Items fresh = co_await platform::guarded(*this, std::move(fetch));
    co_return fresh;
  } catch (const platform::OwnerGone&) {
    // Rethrown ahead of the general handler, because the fallback after it reads the state of a
    // notifier that is gone.
    throw;
  } catch (const std::exception&) {
    // The cached list, else what is shown.
  }
  const auto* shown = this->state().valueOrNull();
  auto read = cachedOr(shown ? *shown : Items{});
  Items fallback = co_await platform::guarded(*this, std::move(read));
  co_return fallback;
}

template <class T>
void VetraneRefreshedList<T>::markFetched() {
  lastFetch_ = platform::clock().steadyNow();
}

template <class T>
platform::Task<std::vector<T>> VetraneRefreshedList<T>::fetchOnline() {
  inFlight_ = true;
  try {
    auto fetch = fetchFromServer();
    Items items = co_await platform::guarded(*this, std::move(fetch));
    inFlight_ = false;
    co_return items;
  } catch (const platform::OwnerGone&) {
    // inFlight_ is left alone here: it belongs to the notifier that no longer exists.
    throw;
  } catch (...) {
    inFlight_ = false;
    throw;
  }
}

template <class T>
platform::Task<std::vector<T>> VetraneRefreshedList<T>::cachedOr(Items fallback) {
  auto read = readCached();
  auto cached = co_await platform::guarded(*this, std::move(read));
  // A cached list that is present but empty still counts as a copy and wins over the fallback.
  if (cached) co_return std::move(*cached);
  co_return fallback;
}

template <class T>
platform::Task<void> VetraneRefreshedList<T>::refresh() {
  if (inFlight_) co_return;
  if (!this->ref().read(vetraneShowHealthProvider)) {
    this->setData({});
    co_return;
  }
  const auto& session = this->ref().read(sessionProvider);
  if (!session.loggedIn() || session.offline) co_return;
  try {
    auto fetch = fetchOnline();
    Items items = co_await platform::guarded(*this, std::move(fetch));
    this->setData(std::move(items));
    co_return;
  } catch (const platform::OwnerGone&) {
    throw;
  } catch (const std::exception&) {
    // Falls through: what is shown stays, or the cache shows.
  }
  if (!this->state().hasValue()) {
    // Held during the cache read too, so no refresh can publish a fresh list that this older copy
    // would then overwrite.
    inFlight_ = true;
    auto read = cachedOr({});
    try {
      // Guarded: were the notifier gone meanwhile, the read's OwnerGone would reach the handler
      // below, which writes to it.
      auto cached = co_await platform::guarded(*this, std::move(read));
      inFlight_ = false;
      this->setData(std::move(cached));
    } catch (...) {
      inFlight_ = false;
      throw;
    }
  }
}

template <class T>
void VetraneRefreshedList<T>::scheduleNext() {
  // Several paths arm the timer; cancelling first keeps at most one pending.
  timer_.cancel();
  if (!this->ref().read(vetraneShowHealthProvider)) return;
  timer_ = platform::Timer::once(period_, [this] { tick().detach(); });
}

template <class T>
platform::Task<void> VetraneRefreshedList<T>::tick() {
  // Re-arming after the refresh ends counts the period from its end, so a slow request is not
  // overtaken by the next tick.
  co_await platform::guarded(*this, refresh());
  scheduleNext();
}

template <class T>
void VetraneRefreshedList<T>::refreshIfStale() {
  // With a period of 3600 s, a fetch 59 minutes old is kept and one 60 minutes old is repeated.
  if (!lastFetch_ || platform::clock().steadyNow() - *lastFetch_ >= period_) refresh().detach();
}

// The two lists: the pet list and the weight changes.
template class VetraneRefreshedList<VetraneKitten>;
// The template bodies live in this source file, so a list of another type needs its own
// instantiation here or it will not link.
template class VetraneRefreshedList<VetraneWeightDiff>;

}  // namespace vantrel
