/*
 * Derives two values from watched inputs: sending is blocked when either airplane mode or the
 * offline input is true, and the user id falls back to an empty string.
 */
#include "application/core/chat/cannot_send.h"

#include "application/core/network_reachability.h"
#include "application/core/state_inputs.h"

namespace vantrel {

const platform::state::Provider<bool> cannotSendProvider(
    [](platform::state::Ref& ref) { return ref.watch(airplaneModeProvider) || ref.watch(isOfflineInputProvider); },
    {.name = "cannotSend"});

const platform::state::Provider<std::string> signedInUserIdProvider(
    [](platform::state::Ref& ref) {
      const auto& me = ref.watch(signedInUserInputProvider);
      return me ? me->id : std::string();
    },
    {.name = "signedInUserId"});

}  // namespace vantrel
