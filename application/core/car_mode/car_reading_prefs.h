#pragma once
// The car-mode switches the chat uses: the header's car icon, car mode itself, reading incoming
// messages aloud in car mode, and the switched-off-by-hand mark. They live in the car prefs file
// (car_reading_prefs_v1.json in the application's data folder, keys the file's other owners
// write are kept) and are mirrored into the flat preference keys; before the file exists the
// flat keys are read.
#include <filesystem>

#include "application/core/car_mode/car_presence_subtitle.h"
#include "platform/state/providers.h"

namespace vantrel {

struct CarReadingPrefs {
  bool showChatIcon = false;
  bool mode = false;
  bool tts = false;
  bool manualOff = false;  // never kept across runs: the file always says false
  CarAltitudeUnit altitudeUnit = CarAltitudeUnit::meters;  // read only here: the car settings write it
  bool operator==(const CarReadingPrefs&) const = default;
};

std::filesystem::path carReadingPrefsFile();
CarReadingPrefs loadCarReadingPrefs();

class CarReadingPrefsNotifier : public platform::state::Notifier<CarReadingPrefs> {
 public:
  CarReadingPrefs build() override;
  // On also clears the manual-off mark; car mode's published flag (carReadingModeProvider)
  // follows.
  void setMode(bool on);
  void setTtsEnabled(bool on);
  void setManualOff(bool off);
  void setShowChatIcon(bool on);

 private:
  void save(const CarReadingPrefs& next);
};

extern const platform::state::NotifierProvider<CarReadingPrefsNotifier> carReadingPrefsProvider;

}  // namespace vantrel
