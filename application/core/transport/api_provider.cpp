/*
 * Defines the provider whose factory uses no other provider and simply creates the client.
 */
#include "application/core/transport/api_provider.h"

namespace vantrel {

const platform::state::Provider<std::shared_ptr<ApiClient>> apiProvider(
    [](platform::state::Ref&) { return ApiClient::create(); }, {.name = "api"});

}  // namespace vantrel
