#pragma once
// The settings bundle that carries a chosen set of this device's preferences to the account's
// other devices: `schemaVersion` 1 and ten domains (keyboard, car, chat, bubble outline,
// wallpaper fit, layout, locale, home, read aloud, screen security). The export reads each value
// through its owner's load (what is stored, or the owner's default); the apply hands each value
// to its owner's setter, so watching screens change at once and the owner stores it as if the
// user had changed it by hand.
#include <nlohmann/json.hpp>

#include "application/core/car_mode/car_reading_prefs.h"
#include "application/models/settings_sync/settings_sync_records.h"
#include "platform/async/task.h"

namespace platform::state {
class ProviderContainer;
}

namespace vantrel {

// The bundle, its members in the documented order.
platform::Task<nlohmann::ordered_json> exportSettingsSyncPayload();

// Applies the known domains of `bundle` in order, key by key, each setter awaited before the
// next. A value of the wrong JSON type, or a text over kSettingsSyncMaxNameBytes, is skipped
// and the rest still applies; unknown domains and keys are ignored, whatever `schemaVersion`
// says. A failing setter ends the apply with its failure; what was applied before stays.
platform::Task<void> applySettingsSyncPayload(platform::state::ProviderContainer& container, nlohmann::json bundle);

// The `car` domain of the eleven car values (offset clamped to -200..200).
nlohmann::ordered_json buildCarSettingsSyncDomain(const CarReadingPrefs& car);

}  // namespace vantrel
