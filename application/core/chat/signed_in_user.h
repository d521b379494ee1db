#pragma once
#include <string>

#include "platform/state/providers.h"

namespace vantrel {

// The signed-in user's id, empty when nobody is signed in; per-account state watches it.
extern const platform::state::Provider<std::string> signedInUserIdProvider;

}  // namespace vantrel
