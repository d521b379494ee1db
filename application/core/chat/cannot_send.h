#pragma once
// Whether this device cannot send right now: in-app airplane mode, or offline.
#include "platform/state/providers.h"

namespace vantrel {

extern const platform::state::Provider<bool> cannotSendProvider;
// The signed-in user's id, empty when nobody is signed in; per-account state watches it.
extern const platform::state::Provider<std::string> signedInUserIdProvider;

}  // namespace vantrel
