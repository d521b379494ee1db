#pragma once
// The car-mode settings: the header's car icon, car mode itself, reading incoming messages aloud
// in car mode and where that speech plays, whether a Bluetooth connection switches car mode on
// and how, the switched-off-by-hand mark, the quick replies and their size, and the altitude
// bubble (shown or not, unit, calibration, where it was dragged). They live in the car prefs
// file (car_reading_prefs_v1.json in the application's data folder, keys the file's other owners
// write are kept) and are mirrored into the flat preference keys; before the file exists the
// flat keys are read.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "application/core/car_mode/car_presence_subtitle.h"
#include "platform/state/providers.h"

namespace vantrel {

enum class CarQuickReplySize { compact, large };
// "large" names the large chips; anything else is compact.
CarQuickReplySize carQuickReplySizeFromStorage(const std::string& stored);
const char* carQuickReplySizeName(CarQuickReplySize size);

// Where car speech plays, and how a Bluetooth connection switches car mode on. Stored by name;
// reading back matches exactly, anything else gives the first value.
enum class CarReadingTtsOutput { bluetooth, speaker };
enum class CarBluetoothTriggerMode { autoGuess, selectedDevice };
CarReadingTtsOutput carReadingTtsOutputFromStorage(const std::optional<std::string>& stored);
CarBluetoothTriggerMode carBluetoothTriggerModeFromStorage(const std::optional<std::string>& stored);
const char* carReadingTtsOutputName(CarReadingTtsOutput output);
const char* carBluetoothTriggerModeName(CarBluetoothTriggerMode mode);
const char* carAltitudeUnitName(CarAltitudeUnit unit);

inline constexpr std::size_t kMaxCarQuickReplies = 8;
inline constexpr std::size_t kMaxCarQuickReplyLength = 60;  // UTF-16 code units
// The replies offered before the user chose any (the same in every language).
std::vector<std::string> builtInCarQuickReplies();
// Strings only, trimmed, none empty, at most 60 UTF-16 code units each, no two alike ignoring
// case (the first stays), at most 8; anything but an array gives none.
std::vector<std::string> normalizeCarQuickReplies(const nlohmann::json& list);
int clampCarAltitudeOffsetMeters(long long meters);
// The quick-reply list after one edit of the settings page, normalised. An add to a full list, an
// index outside the list, or a reorder target outside it leaves the list as it was. A reorder's
// new index counts positions before the entry is taken out (a drag-reorderable list's way).
std::vector<std::string> carQuickRepliesAdded(const std::vector<std::string>& list, const std::string& text);
std::vector<std::string> carQuickRepliesUpdated(const std::vector<std::string>& list, int index, const std::string& text);
std::vector<std::string> carQuickRepliesRemoved(const std::vector<std::string>& list, int index);
std::vector<std::string> carQuickRepliesReordered(const std::vector<std::string>& list, int oldIndex, int newIndex);
// The offset a GPS reading sets: the altitude negated, halves away from zero, clamped.
int carAltitudeOffsetForSeaLevel(double altitudeMeters);
// The bubble's place as fractions of its free travel: across 0..1, down -0.35..1.
double clampCarAltitudeBubbleFx(double fx);
double clampCarAltitudeBubbleFy(double fy);

struct CarReadingPrefs {
  bool showChatIcon = false;
  bool mode = false;
  bool tts = false;
  CarReadingTtsOutput ttsOutput = CarReadingTtsOutput::bluetooth;
  bool btAuto = false;
  CarBluetoothTriggerMode btTriggerMode = CarBluetoothTriggerMode::autoGuess;
  bool manualOff = false;  // never kept across runs: the file always says false
  std::vector<std::string> quickReplies = builtInCarQuickReplies();
  CarQuickReplySize quickReplySize = CarQuickReplySize::compact;
  bool altitudeBubble = true;
  CarAltitudeUnit altitudeUnit = CarAltitudeUnit::meters;
  int altitudeOffsetMeters = 0;
  double altitudeBubbleFx = 0.5, altitudeBubbleFy = 0;
  bool operator==(const CarReadingPrefs&) const = default;
};

std::filesystem::path carReadingPrefsFile();
CarReadingPrefs loadCarReadingPrefs();
// As above; `unreadable` is set when the file is there but reading it failed.
CarReadingPrefs loadCarReadingPrefs(bool& unreadable);
// The values the file's JSON gives; none when a key has a type that makes the file unreadable.
std::optional<CarReadingPrefs> carReadingPrefsFromJson(const nlohmann::json& file);

class CarReadingPrefsNotifier : public platform::state::Notifier<CarReadingPrefs> {
 public:
  CarReadingPrefs build() override;
  // On also clears the manual-off mark; car mode's published flag (carReadingModeProvider)
  // follows.
  void setMode(bool on);
  void setTtsEnabled(bool on);
  void setTtsOutput(CarReadingTtsOutput output);
  void setBtAutoEnabled(bool on);
  void setBtTriggerMode(CarBluetoothTriggerMode mode);
  void setManualOff(bool off);
  void setShowChatIcon(bool on);
  void setQuickReplies(const std::vector<std::string>& replies);  // normalised first
  void setQuickReplySize(CarQuickReplySize size);
  void setAltitudeBubbleEnabled(bool on);
  void setAltitudeUnit(CarAltitudeUnit unit);
  void setAltitudeOffsetMeters(long long meters);  // clamped to -200..200
  void saveAltitudeBubblePosition(double fx, double fy);  // clamped

 private:
  void change(const std::function<void(CarReadingPrefs&)>& edit);
  void save(const CarReadingPrefs& next);
  // The file exists but could not be read (an I/O error, not bad content): nothing is written
  // until it reads again, so the user's file is never replaced by defaults.
  bool unreadFile_ = false;
};

extern const platform::state::NotifierProvider<CarReadingPrefsNotifier> carReadingPrefsProvider;

}  // namespace vantrel
