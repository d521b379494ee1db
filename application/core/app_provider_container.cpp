#include "application/core/app_provider_container.h"

namespace vantrel {

platform::state::ProviderContainer& appProviderContainer() {
  // Deliberately leaked: providers that are not auto-disposing live until the process ends, and
  // no static destructor should run their dispose hooks after the main loop is gone.
  static auto* container = new platform::state::ProviderContainer();
  return *container;
}

}  // namespace vantrel
