#include "application/core/car_mode/car_reading_prefs.h"

#include <glib.h>

#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "application/core/common/pref_reads.h"
#include "application/core/data/state_inputs.h"
#include "platform/prefs/preferences.h"

namespace vantrel {

namespace {

namespace fs = std::filesystem;

std::optional<nlohmann::json> readFile() {
  std::ifstream in(carReadingPrefsFile());
  if (!in) return std::nullopt;
  std::stringstream text;
  text << in.rdbuf();
  auto j = nlohmann::json::parse(text.str(), nullptr, false);
  if (j.is_discarded() || !j.is_object()) return std::nullopt;
  return j;
}

bool flagOf(const nlohmann::json& j, const char* key) {
  const auto it = j.find(key);
  return it != j.end() && it->is_boolean() && it->get<bool>();
}

}  // namespace

fs::path carReadingPrefsFile() {
  return fs::path(g_get_user_data_dir()) / "one.brennic.vantrel" / "car_reading_prefs_v1.json";
}

CarReadingPrefs loadCarReadingPrefs() {
  CarReadingPrefs p;
  if (const auto j = readFile()) {
    p.showChatIcon = flagOf(*j, "showChatIcon");
    p.mode = flagOf(*j, "mode");
    p.tts = flagOf(*j, "tts");
    if (const auto it = j->find("altitudeUnit"); it != j->end() && it->is_string())
      p.altitudeUnit = carAltitudeUnitFromStorage(it->get<std::string>());
    return p;
  }
  p.showChatIcon = storedFlag("car_reading_show_chat_icon", false);
  p.mode = storedFlag("car_reading_mode_enabled", false);
  p.tts = storedFlag("car_reading_tts_enabled", false);
  p.altitudeUnit = carAltitudeUnitFromStorage(platform::prefs::Preferences::instance().getString("car_altitude_bubble_unit"));
  return p;
}

CarReadingPrefs CarReadingPrefsNotifier::build() { return loadCarReadingPrefs(); }

void CarReadingPrefsNotifier::setMode(bool on) {
  auto next = state();
  next.mode = on;
  if (on) next.manualOff = false;
  save(next);
  setInput(ref().container(), carReadingModeProvider, on);
}

void CarReadingPrefsNotifier::setTtsEnabled(bool on) {
  auto next = state();
  next.tts = on;
  save(next);
}

void CarReadingPrefsNotifier::setManualOff(bool off) {
  auto next = state();
  next.manualOff = off;
  save(next);
}

void CarReadingPrefsNotifier::setShowChatIcon(bool on) {
  auto next = state();
  next.showChatIcon = on;
  save(next);
}

// Written through a temporary file and a rename, so a crash leaves the old file or the new one.
void CarReadingPrefsNotifier::save(const CarReadingPrefs& next) {
  setState(next);
  nlohmann::json j = readFile().value_or(nlohmann::json::object());
  j["showChatIcon"] = next.showChatIcon;
  j["mode"] = next.mode;
  j["tts"] = next.tts;
  j["manualOff"] = false;
  const fs::path file = carReadingPrefsFile();
  std::error_code ec;
  fs::create_directories(file.parent_path(), ec);
  const fs::path tmp = file.string() + ".tmp";
  {
    std::ofstream out(tmp, std::ios::trunc);
    out << j.dump(2);
    if (!out) {
      g_debug("CarReadingPrefs: could not write %s", tmp.c_str());
      return;
    }
  }
  fs::rename(tmp, file, ec);
  if (ec) g_debug("CarReadingPrefs: could not save: %s", ec.message().c_str());
  auto& prefs = platform::prefs::Preferences::instance();
  prefs.setBool("car_reading_show_chat_icon", next.showChatIcon);
  prefs.setBool("car_reading_mode_enabled", next.mode);
  prefs.setBool("car_reading_tts_enabled", next.tts);
  prefs.setBool("car_reading_manual_off_override", false);
}

const platform::state::NotifierProvider<CarReadingPrefsNotifier> carReadingPrefsProvider({.name = "carReadingPrefs"});

}  // namespace vantrel
