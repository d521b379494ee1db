#pragma once
// The interface process's one provider container. Created on first use (before the root view)
// and never disposed; code outside the view tree reads and listens to the same providers here.
#include "platform/state/provider_container.h"

namespace vantrel {

platform::state::ProviderContainer& appProviderContainer();

}  // namespace vantrel
