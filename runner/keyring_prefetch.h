#pragma once
// The start's first keyring reads, begun by the runner (engine/keyring_prefetch.h).

#include <string>
#include <vector>

#include "engine/keyring_prefetch.h"

namespace runner {

// Starts looking up `keys` of `schema` on a new thread, the keyring thread the application's
// secure storage then adopts. Never destroyed: the thread keeps running its context.
engine::KeyringPrefetch* startKeyringPrefetch(std::string schema, std::vector<std::string> keys);
// The application's credentials schema and start-up entries.
engine::KeyringPrefetch* startKeyringPrefetch();

}  // namespace runner
