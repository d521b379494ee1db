/*
 * Defines the providers of the input slots and the two functions that are more than a stored
 * value. Most slots start from a value-initialised T and change when their owner calls set(). The
 * socket slot instead takes its first value from the socket service and then follows its change
 * stream.
 */
#include "application/core/data/state_inputs.h"

#include <algorithm>

#include "application/core/transport/socket_service.h"

namespace vantrel {

bool SocketConnectedSlotNotifier::build() {
  auto socket = ref().read(socketProvider);
  // Without a socket service there is no subscription either, so the slot stays false until
  // someone calls set().
  if (!socket) return false;
  // Subscribed before isConnected() is read below, so no change can fall between the first value
  // and the stream. The callback captures `this`, hence the cancel on dispose.
  sub_ = socket->connectedChanges().listen([this](const bool& connected) { setState(connected); });
  ref().onDispose([this] { sub_.cancel(); });
  return socket->isConnected();
}

const platform::state::NotifierProvider<ApiClientSlotNotifier> apiClientInputProvider({.name = "apiClientInput"});
const platform::state::NotifierProvider<LocalDbSlotNotifier> localDbInputProvider({.name = "localDbInput"});
const platform::state::NotifierProvider<SignedInUserSlotNotifier> signedInUserInputProvider(
    {.name = "signedInUserInput"});
const platform::state::NotifierProvider<ForegroundSlotNotifier> appInForegroundInputProvider(
    {.name = "appInForegroundInput"});
const platform::state::NotifierProvider<SocketConnectedSlotNotifier> socketConnectedInputProvider(
    {.name = "socketConnectedInput"});
const platform::state::NotifierProvider<BoolSlotNotifier> isOfflineInputProvider({.name = "isOfflineInput"});
// Starts as an empty std::function, which throws std::bad_function_call when invoked, so readers
// must test it first.
const platform::state::NotifierProvider<UrlEvictorSlotNotifier> mediaCacheEvictUrlInputProvider(
    {.name = "mediaCacheEvictUrlInput"});
const platform::state::NotifierProvider<BoolSlotNotifier> carReadingModeProvider({.name = "carReadingMode"});
const platform::state::NotifierProvider<BoolSlotNotifier> carReadingBtAutoTriggerProvider(
    {.name = "carReadingBtAutoTrigger"});
// Starts as an empty optional, which keeps "no reading yet" apart from a real reading of 0.
const platform::state::NotifierProvider<OptionalNumberSlotNotifier> carLiveAltitudeMetersProvider(
    {.name = "carLiveAltitudeMeters"});
const platform::state::NotifierProvider<OptionalNumberSlotNotifier> carLiveSpeedKmhProvider({.name = "carLiveSpeedKmh"});

bool shouldApplyPresenceUpdate(const std::vector<std::string>& listedIds, const std::optional<std::string>& userId) {
  // An event without a user id, or with an empty one, matches nobody, even if the list itself held
  // an empty id.
  if (!userId || userId->empty()) return false;
  return std::find(listedIds.begin(), listedIds.end(), *userId) != listedIds.end();
}

}  // namespace vantrel
