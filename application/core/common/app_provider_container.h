#pragma once
// The process's one provider container: created before the root view, read by views and by code
// outside them alike.
#include "platform/state/provider_container.h"

namespace vantrel {

platform::state::ProviderContainer& appProviderContainer();
// Tests give each case a fresh container; nullptr returns to the process one.
void setAppProviderContainerForTesting(platform::state::ProviderContainer* container);

}  // namespace vantrel
