#include "application/core/common/app_provider_container.h"

namespace vantrel {

namespace {
platform::state::ProviderContainer* gOverride = nullptr;
}

platform::state::ProviderContainer& appProviderContainer() {
  if (gOverride) return *gOverride;
  // Never destroyed: providers may be read during static destruction of other objects.
  static auto* container = new platform::state::ProviderContainer();
  return *container;
}

void setAppProviderContainerForTesting(platform::state::ProviderContainer* container) { gOverride = container; }

}  // namespace vantrel
