#pragma once
// Car mode at start-up: its values live in the car-mode file, which its owner reads; a reading
// preference notifier that exists before step 11 is corrected through the hydration set here.
#include <functional>

namespace platform::state {
class ProviderContainer;
}

namespace vantrel {

class FeatureRegistry;

void setCarReadingPrefsHydration(std::function<void(platform::state::ProviderContainer&)> hydrate);

// Steps 9 (car mode) and 11 (car mode Bluetooth); the Bluetooth devices on a phone's resume.
void registerCarModeFeature(FeatureRegistry& registry);
// The connected Bluetooth devices after a phone's resume (nothing to do on this platform).
void setCarBluetoothRefresh(std::function<void()> refresh);

}  // namespace vantrel
