/*
 * Watches the signed-in user input and reduces it to the id, so dependants need not handle a
 * missing user.
 */
#include "application/core/chat/signed_in_user.h"

#include "application/core/data/state_inputs.h"

namespace vantrel {

const platform::state::Provider<std::string> signedInUserIdProvider(
    [](platform::state::Ref& ref) {
      const auto& me = ref.watch(signedInUserInputProvider);
      return me ? me->id : std::string();
    },
    {.name = "signedInUserId"});

}  // namespace vantrel
