#pragma once
// The single REST client of the interface process, created empty on first read and kept for the
// life of the container. The session configures it and installs its callbacks.
#include <memory>

#include "application/core/transport/api_client.h"
#include "platform/state/providers.h"

namespace vantrel {

extern const platform::state::Provider<std::shared_ptr<ApiClient>> apiProvider;

}  // namespace vantrel
