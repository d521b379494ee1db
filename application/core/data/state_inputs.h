#pragma once
// What the shared list states read of the session and its neighbours, as small slots the
// session fills in (see README.md, "Inputs of the shared state"). Until then each slot holds a
// safe default: no REST client, no local database, nobody signed in, in the foreground, the
// socket service's own connected flag, online.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "application/models/social/app_user.h"
#include "platform/async/subscription.h"
#include "platform/state/providers.h"

namespace vantrel {

class ApiClient;
class LocalDb;

// A notifier that only holds what its owner sets.
template <class T>
class ValueSlotNotifier : public platform::state::Notifier<T> {
 public:
  T build() override { return T{}; }
  void set(T value) { this->setState(std::move(value)); }
};

class ApiClientSlotNotifier : public ValueSlotNotifier<std::shared_ptr<ApiClient>> {};
class LocalDbSlotNotifier : public ValueSlotNotifier<std::shared_ptr<LocalDb>> {};
class SignedInUserSlotNotifier : public ValueSlotNotifier<std::optional<AppUser>> {};
class OptionalNumberSlotNotifier : public ValueSlotNotifier<std::optional<double>> {};
class BoolSlotNotifier : public ValueSlotNotifier<bool> {};

// True until the session reports the window in the background.
class ForegroundSlotNotifier : public platform::state::Notifier<bool> {
 public:
  bool build() override { return true; }
  void set(bool value) { setState(value); }
};

// Follows the socket service's connected flag; the session may also set it.
class SocketConnectedSlotNotifier : public platform::state::Notifier<bool> {
 public:
  bool build() override;
  void set(bool value) { setState(value); }

 private:
  platform::Subscription sub_;
};

// The session's single REST client (none before the session configures one).
extern const platform::state::NotifierProvider<ApiClientSlotNotifier> apiClientInputProvider;
// The session's local database (none: every read is empty and every write is skipped).
extern const platform::state::NotifierProvider<LocalDbSlotNotifier> localDbInputProvider;
// The session's `me`: the signed-in user, none when signed out.
extern const platform::state::NotifierProvider<SignedInUserSlotNotifier> signedInUserInputProvider;
// Whether the application window is in the foreground.
extern const platform::state::NotifierProvider<ForegroundSlotNotifier> appInForegroundInputProvider;
// Whether the realtime socket is connected.
extern const platform::state::NotifierProvider<SocketConnectedSlotNotifier> socketConnectedInputProvider;
// Whether the application counts as offline.
extern const platform::state::NotifierProvider<BoolSlotNotifier> isOfflineInputProvider;
// Drops the local copies of a URL: the media cache's file with its sealed copies and the copies
// kept for the sender (none until the media cache installs itself).
class UrlEvictorSlotNotifier : public ValueSlotNotifier<std::function<void(const std::string&)>> {};
extern const platform::state::NotifierProvider<UrlEvictorSlotNotifier> mediaCacheEvictUrlInputProvider;

// Car reading mode and its live readings (published by car mode).
extern const platform::state::NotifierProvider<BoolSlotNotifier> carReadingModeProvider;
// Car mode switches on by Bluetooth.
extern const platform::state::NotifierProvider<BoolSlotNotifier> carReadingBtAutoTriggerProvider;
extern const platform::state::NotifierProvider<OptionalNumberSlotNotifier> carLiveAltitudeMetersProvider;
extern const platform::state::NotifierProvider<OptionalNumberSlotNotifier> carLiveSpeedKmhProvider;

// Whether a presence event for `userId` concerns one of the listed users.
bool shouldApplyPresenceUpdate(const std::vector<std::string>& listedIds, const std::optional<std::string>& userId);

// Sets one slot of a container (shorthand for the session and tests).
template <class N, class T>
void setInput(platform::state::ProviderContainer& c, const platform::state::NotifierProvider<N>& p, T value) {
  platform::state::notifierOf(c, p).set(std::move(value));
}

}  // namespace vantrel
