#pragma once
// End-to-end encryption in the running app: the real service in the chat's slot, the session's
// key upload after sign-in, and the conversation sync that follows every change of a
// conversation's end-to-end flag while signed in.
#include <string_view>

#include "platform/state/provider_container.h"

namespace vantrel {

class E2eAccountService;
class FeatureRegistry;

// The account's key-portability vault changed on another device.
inline constexpr std::string_view kE2eLinkVaultChanged = "e2e:link-vault:changed";

void registerE2eSyncFeature(FeatureRegistry& registry);

// The container's service, installed on first call.
E2eAccountService& installE2eAccountService(platform::state::ProviderContainer& container);
// What the session asks of the service, as the start-up installs it: the key upload after a
// sign-in and the partner keys a sign-out keeps. Installs the service.
void installE2eSessionHooks(platform::state::ProviderContainer& container);

}  // namespace vantrel
