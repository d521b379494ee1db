#include "application/core/car_mode/car_mode_feature.h"

#include "application/core/car_mode/car_reading_prefs.h"
#include "application/core/data/state_inputs.h"
#include "application/core/shell/feature_registry.h"

namespace vantrel {

namespace {

std::function<void(platform::state::ProviderContainer&)>& hydration() {
  static std::function<void(platform::state::ProviderContainer&)> f;
  return f;
}

std::function<void()>& bluetoothRefresh() {
  static std::function<void()> f;
  return f;
}

platform::Task<void> bluetoothStep(platform::state::ProviderContainer& c) {
  if (hydration()) hydration()(c);
  co_return;
}

}  // namespace

void setCarReadingPrefsHydration(std::function<void(platform::state::ProviderContainer&)> hydrate) {
  hydration() = std::move(hydrate);
}

void setCarBluetoothRefresh(std::function<void()> refresh) { bluetoothRefresh() = std::move(refresh); }

void registerCarModeFeature(FeatureRegistry& r) {
  // Car mode's flag, which the chat, the composer and the presence ping read, from its file.
  r.addPreloadStep(9, "car mode", [](platform::state::ProviderContainer& c) -> platform::Task<void> {
    setInput(c, carReadingModeProvider, loadCarReadingPrefs().mode);
    co_return;
  });
  r.addPreloadStep(11, "car mode Bluetooth", bluetoothStep);
  r.addResumeWork([](platform::state::ProviderContainer& c, bool phone) {
    if (phone && c.read(carReadingBtAutoTriggerProvider) && bluetoothRefresh()) bluetoothRefresh()();
  });
}

}  // namespace vantrel
