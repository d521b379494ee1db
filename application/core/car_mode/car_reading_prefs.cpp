/*
 * Loads the car-mode settings from a JSON file, edits them through a notifier and writes them
 * back. A load turns the file into a CarReadingPrefs; when that yields nothing it falls back to
 * the flat preference keys and may migrate them into the file. Setters other than setMode() hand a
 * small edit to change(), which applies it to a copy of the state and passes that to save().
 * save() publishes the state, merges it into the JSON on disk, then mirrors part of it to the flat
 * keys. While unreadFile_ is true, save() leaves the disk alone.
 */
#include "application/core/car_mode/car_reading_prefs.h"

#include <fcntl.h>
#include <glib.h>
#include <unistd.h>

#include <cerrno>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>

#include <nlohmann/json.hpp>

#include "application/core/common/pref_reads.h"
#include "application/core/data/state_inputs.h"
#include "platform/json/bounded_json.h"
#include "platform/prefs/preferences.h"

namespace vantrel {

namespace {

namespace fs = std::filesystem;

// Gives the file's JSON object, or none when it is missing, unreadable, malformed or not an
// object. Malformed text leaves ioError as the caller set it, so the caller must start it at
// false.
std::optional<nlohmann::json> readFile(bool* ioError = nullptr) {
  const fs::path file = carReadingPrefsFile();
  std::ifstream in(file);
  if (!in) {
    std::error_code ec;
    // A failed open counts as a read error when the file exists or its existence cannot be
    // determined. A plainly missing file gives false, which lets a first run go on to the flat
    // keys and defaults.
    if (ioError) *ioError = fs::exists(file, ec) || (ec && ec != std::errc::no_such_file_or_directory);
    return std::nullopt;
  }
  std::stringstream text;
  text << in.rdbuf();
  if (in.bad()) {
    if (ioError) *ioError = true;
    return std::nullopt;
  }
  auto j = platform::json::tryParse(text.str());
  if (!j || !j->is_object()) return std::nullopt;
  return j;
}

// Only a JSON true reads as on: an absent key, null, the number 1 and the string "true" all give
// false.
bool flagOf(const nlohmann::json& j, const char* key) {
  const auto it = j.find(key);
  return it != j.end() && it->is_boolean() && it->get<bool>();
}

// A key that must be a string when present: none when it is present with another type.
std::optional<std::optional<std::string>> textOf(const nlohmann::json& j, const char* key) {
  const auto it = j.find(key);
  // The outer optional tells whether the type was acceptable, the inner one whether there is a
  // value. Absent and null give a filled outer with an empty inner, so callers must check the
  // outer one before they dereference it.
  if (it == j.end() || it->is_null()) return std::optional<std::string>();
  if (!it->is_string()) return std::nullopt;
  return std::optional<std::string>(it->get<std::string>());
}

// Works inwards from both ends by whole UTF-8 characters, so Unicode spaces such as the em space
// go too. Text made only of spaces brings begin up to end and gives an empty string.
std::string trimmed(const std::string& s) {
  const char* begin = s.c_str();
  const char* end = begin + s.size();
  while (begin < end && g_unichar_isspace(g_utf8_get_char(begin))) begin = g_utf8_next_char(begin);
  while (end > begin) {
    const char* prev = g_utf8_prev_char(end);
    if (!g_unichar_isspace(g_utf8_get_char(prev))) break;
    end = prev;
  }
  return std::string(begin, end);
}

// The leading characters that fit in `units` UTF-16 code units.
std::string cutToUtf16(const std::string& s, std::size_t units) {
  std::size_t used = 0;
  const char* p = s.c_str();
  const char* end = p + s.size();
  while (p < end) {
    // A character above U+FFFF needs a surrogate pair and so costs two units. With a limit of 60
    // and 59 used, an emoji no longer fits and the text ends at 59 units instead of in half a
    // pair.
    const std::size_t need = g_utf8_get_char(p) > 0xFFFF ? 2 : 1;
    if (used + need > units) break;
    used += need;
    p = g_utf8_next_char(p);
  }
  return std::string(s.c_str(), p);
}

// Lowercases by Unicode rules, so "Á" and "á" compare alike. GLib allocates the result, so it is
// copied and then released with g_free.
std::string lowered(const std::string& s) {
  gchar* low = g_utf8_strdown(s.c_str(), static_cast<gssize>(s.size()));
  std::string out(low);
  g_free(low);
  return out;
}

// A fresh sibling (exclusive, flushed to disk) renamed over the file: the old file stays whole
// until the new one is complete, and is never deleted first.
bool writeCarPrefsFile(const nlohmann::json& j) {
  const fs::path file = carReadingPrefsFile();
  std::error_code ec;
  fs::create_directories(file.parent_path(), ec);
  char suffix[16];
  g_snprintf(suffix, sizeof suffix, "%08x", g_random_int());
  // The temporary file sits in the target's own folder because rename() works only within one file
  // system.
  const fs::path tmp = file.string() + "." + suffix + ".tmp";
  const std::string text = j.dump(2);
  // O_EXCL refuses a name that already exists, so two writers that draw the same suffix cannot
  // write into one file.
  const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  bool written = fd >= 0;
  // write() may accept only part of the buffer, so `done` advances by what was taken. An
  // interrupted call is repeated for the same range.
  for (std::size_t done = 0; written && done < text.size();) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) written = false;
    else done += static_cast<std::size_t>(n);
  }
  // The data has to reach the disk before the rename, or a power loss could leave the final name
  // on an incomplete file.
  if (written && ::fsync(fd) != 0) written = false;
  // The descriptor is closed after a failed write too, so it does not leak, and an error from
  // close() also fails the save.
  if (fd >= 0 && ::close(fd) != 0) written = false;
  if (!written || ::rename(tmp.c_str(), file.c_str()) != 0) {
    g_debug("CarReadingPrefs: car prefs save failed: %s", g_strerror(errno));
    ::unlink(tmp.c_str());
    return false;
  }
  return true;
}

}  // namespace

CarQuickReplySize carQuickReplySizeFromStorage(const std::string& stored) {
  return stored == "large" ? CarQuickReplySize::large : CarQuickReplySize::compact;
}

const char* carQuickReplySizeName(CarQuickReplySize size) { return size == CarQuickReplySize::large ? "large" : "compact"; }

CarReadingTtsOutput carReadingTtsOutputFromStorage(const std::optional<std::string>& stored) {
  return stored && *stored == "speaker" ? CarReadingTtsOutput::speaker : CarReadingTtsOutput::bluetooth;
}

CarBluetoothTriggerMode carBluetoothTriggerModeFromStorage(const std::optional<std::string>& stored) {
  return stored && *stored == "selectedDevice" ? CarBluetoothTriggerMode::selectedDevice
                                               : CarBluetoothTriggerMode::autoGuess;
}

const char* carReadingTtsOutputName(CarReadingTtsOutput output) {
  return output == CarReadingTtsOutput::speaker ? "speaker" : "bluetooth";
}

// These names are the exact strings the FromStorage functions compare with. Changing one here
// alone would make saved values read back as the default.
const char* carBluetoothTriggerModeName(CarBluetoothTriggerMode mode) {
  return mode == CarBluetoothTriggerMode::selectedDevice ? "selectedDevice" : "autoGuess";
}

const char* carAltitudeUnitName(CarAltitudeUnit unit) { return unit == CarAltitudeUnit::feet ? "feet" : "meters"; }

std::vector<std::string> builtInCarQuickReplies() {
  return {"OK", "On my way", "Can't talk \u2014 driving", "Call you later"};
}

std::vector<std::string> normalizeCarQuickReplies(const nlohmann::json& list) {
  std::vector<std::string> out;
  if (!list.is_array()) return out;
  std::set<std::string> seen;
  for (const auto& item : list) {
    // The limit counts accepted replies, not input entries: from ten entries with two blanks, the
    // other eight can all stay.
    if (out.size() >= kMaxCarQuickReplies) break;
    if (!item.is_string()) continue;
    std::string text = trimmed(item.get<std::string>());
    if (text.empty() || !g_utf8_validate(text.c_str(), static_cast<gssize>(text.size()), nullptr)) continue;
    // Cutting comes before the duplicate check, so two long replies that differ only beyond the
    // limit count as one.
    text = cutToUtf16(text, kMaxCarQuickReplyLength);
    if (!seen.insert(lowered(text)).second) continue;
    out.push_back(std::move(text));
  }
  return out;
}

// The clamp runs on the wide type before the narrowing to int, so a huge value ends at the limit
// instead of wrapping: 5000 gives 200.
int clampCarAltitudeOffsetMeters(long long meters) { return static_cast<int>(std::clamp<long long>(meters, -200, 200)); }

// std::clamp would let NaN through, so non-finite input is replaced first, by the same values the
// struct has as defaults: 0.5 across, 0 down.
double clampCarAltitudeBubbleFx(double fx) { return std::isfinite(fx) ? std::clamp(fx, 0.0, 1.0) : 0.5; }
double clampCarAltitudeBubbleFy(double fy) { return std::isfinite(fy) ? std::clamp(fy, -0.35, 1.0) : 0.0; }

fs::path carReadingPrefsFile() {
  return fs::path(g_get_user_data_dir()) / "one.brennic.vantrel" / "car_reading_prefs_v1.json";
}

// Starts from the struct's defaults and overwrites what the file supplies. manualOff is not read,
// so it stays false after a load. A wrong type is tolerated for most keys, but in altitudeUnit,
// quickReplySize or quickReplies it rejects the whole file.
std::optional<CarReadingPrefs> carReadingPrefsFromJson(const nlohmann::json& j) {
  CarReadingPrefs p;
  p.showChatIcon = flagOf(j, "showChatIcon");
  p.mode = flagOf(j, "mode");
  p.tts = flagOf(j, "tts");
  p.btAuto = flagOf(j, "btAuto");
  // Added later than the file: a value of another type reads as the default.
  const auto textOrNone = [&](const char* key) -> std::optional<std::string> {
    const auto it = j.find(key);
    return it != j.end() && it->is_string() ? std::optional<std::string>(it->get<std::string>()) : std::nullopt;
  };
  p.ttsOutput = carReadingTtsOutputFromStorage(textOrNone("ttsOutput"));
  p.btTriggerMode = carBluetoothTriggerModeFromStorage(textOrNone("btTriggerMode"));
  const auto unit = textOf(j, "altitudeUnit");
  const auto size = textOf(j, "quickReplySize");
  if (!unit || !size) return std::nullopt;
  p.altitudeUnit = carAltitudeUnitFromStorage(*unit);
  p.quickReplySize = carQuickReplySizeFromStorage(size->value_or(""));
  // An absent key keeps the built-in replies, while null or an empty array gives an empty list.
  // The two cases must stay apart, or a user who removed every reply would get the built-in ones
  // back.
  if (const auto it = j.find("quickReplies"); it != j.end()) {
    if (!it->is_array() && !it->is_null()) return std::nullopt;
    p.quickReplies = normalizeCarQuickReplies(*it);
  }
  if (const auto it = j.find("altitudeBubble"); it != j.end() && it->is_boolean()) p.altitudeBubble = it->get<bool>();
  if (const auto it = j.find("altitudeOffsetMeters"); it != j.end() && it->is_number()) {
    const double v = it->get<double>();
    // Limiting to a million first keeps the value within what llround can return. 12.5 becomes 13;
    // 5000 passes the first limit and ends at 200.
    p.altitudeOffsetMeters = std::isfinite(v) ? clampCarAltitudeOffsetMeters(std::llround(std::clamp(v, -1e6, 1e6))) : 0;
  }
  if (const auto it = j.find("altitudeBubbleFx"); it != j.end() && it->is_number())
    p.altitudeBubbleFx = clampCarAltitudeBubbleFx(it->get<double>());
  if (const auto it = j.find("altitudeBubbleFy"); it != j.end() && it->is_number())
    p.altitudeBubbleFy = clampCarAltitudeBubbleFy(it->get<double>());
  return p;
}

CarReadingPrefs loadCarReadingPrefs() {
  bool unreadable = false;
  return loadCarReadingPrefs(unreadable);
}

CarReadingPrefs loadCarReadingPrefs(bool& unreadable) {
  unreadable = false;
  // Bad content is not the same as unreadable: malformed text and a wrongly typed key both fall
  // through to the flat keys with `unreadable` still false.
  if (const auto j = readFile(&unreadable)) {
    if (auto p = carReadingPrefsFromJson(*j)) return *p;
    g_debug("CarReadingPrefs: car prefs file corrupt: a key of the wrong type");
  }
  CarReadingPrefs p;
  if (unreadable) return p;  // nothing is migrated over a file that is there but unread
  auto& prefs = platform::prefs::Preferences::instance();
  // The unit comes from its flat key even when none of the keys checked below is set and no
  // migration follows.
  p.altitudeUnit = carAltitudeUnitFromStorage(prefs.getString("car_altitude_bubble_unit"));
  // Once, from the flat keys of earlier builds, when any of them was ever set: the file then
  // holds these nine keys until the next save writes them all.
  bool legacy = false;
  for (const char* key : {"car_reading_bt_auto_trigger", "car_reading_mode_enabled", "car_reading_show_chat_icon",
                          "car_reading_tts_enabled"})
    legacy = legacy || prefs.contains(key);
  if (!legacy) return p;
  p.showChatIcon = storedFlag("car_reading_show_chat_icon", false);
  p.mode = storedFlag("car_reading_mode_enabled", false);
  p.tts = storedFlag("car_reading_tts_enabled", false);
  p.btAuto = storedFlag("car_reading_bt_auto_trigger", false);
  p.btTriggerMode = carBluetoothTriggerModeFromStorage(prefs.getString("car_reading_bt_trigger_mode"));
  p.ttsOutput = carReadingTtsOutputFromStorage(prefs.getString("car_reading_tts_output"));
  nlohmann::ordered_json migrated;
  migrated["showChatIcon"] = p.showChatIcon;
  migrated["mode"] = p.mode;
  migrated["tts"] = p.tts;
  migrated["btAuto"] = p.btAuto;
  migrated["btTriggerMode"] = carBluetoothTriggerModeName(p.btTriggerMode);
  const auto deviceId = prefs.getString("car_reading_bt_trigger_device_id");
  const auto deviceName = prefs.getString("car_reading_bt_trigger_device_name");
  // An unset or empty device id or name is stored as null, so the file does not carry an empty
  // string as a device.
  migrated["btDeviceId"] = deviceId && !deviceId->empty() ? nlohmann::json(*deviceId) : nlohmann::json();
  migrated["btDeviceName"] = deviceName && !deviceName->empty() ? nlohmann::json(*deviceName) : nlohmann::json();
  migrated["manualOff"] = false;
  migrated["ttsOutput"] = carReadingTtsOutputName(p.ttsOutput);
  // The writer takes the plain json type, hence the trip through text. If the write fails, the
  // values are still returned for this run.
  if (writeCarPrefsFile(nlohmann::json::parse(migrated.dump())))
    g_debug("CarReadingPrefs: car prefs migrated SP→file btAuto=%s", p.btAuto ? "true" : "false");
  return p;
}

// The load's verdict goes straight into unreadFile_, which change() and save() consult later.
CarReadingPrefs CarReadingPrefsNotifier::build() { return loadCarReadingPrefs(unreadFile_); }

// Normalising the extended list drops a blank text or one that repeats an earlier reply, so such
// an add has no effect on an already normalised list.
std::vector<std::string> carQuickRepliesAdded(const std::vector<std::string>& list, const std::string& text) {
  if (list.size() >= kMaxCarQuickReplies) return list;
  auto next = list;
  next.push_back(text);
  return normalizeCarQuickReplies(nlohmann::json(next));
}

// The result can be shorter than the input: a blank text removes the entry, and a text equal to
// another reply leaves only the earlier of the two.
std::vector<std::string> carQuickRepliesUpdated(const std::vector<std::string>& list, int index, const std::string& text) {
  if (index < 0 || index >= static_cast<int>(list.size())) return list;
  auto next = list;
  next[static_cast<std::size_t>(index)] = text;
  return normalizeCarQuickReplies(nlohmann::json(next));
}

std::vector<std::string> carQuickRepliesRemoved(const std::vector<std::string>& list, int index) {
  if (index < 0 || index >= static_cast<int>(list.size())) return list;
  auto next = list;
  next.erase(next.begin() + index);
  return normalizeCarQuickReplies(nlohmann::json(next));
}

std::vector<std::string> carQuickRepliesReordered(const std::vector<std::string>& list, int oldIndex, int newIndex) {
  const int n = static_cast<int>(list.size());
  if (oldIndex < 0 || oldIndex >= n) return list;
  // Taking the entry out shifts later positions down by one. In A, B, C, D, moving 0 to 3 becomes
  // target 2 and gives B, C, A, D; moving 0 to 4 becomes 3 and puts A last.
  if (newIndex > oldIndex) --newIndex;
  if (newIndex < 0 || newIndex >= n) return list;
  auto next = list;
  std::string moved = next[static_cast<std::size_t>(oldIndex)];
  next.erase(next.begin() + oldIndex);
  next.insert(next.begin() + newIndex, std::move(moved));
  return normalizeCarQuickReplies(nlohmann::json(next));
}

// At 123.5 m the offset is -124, which brings the reading to about zero. At 350 m the clamp stops
// it at -200. A non-finite altitude gives no offset.
int carAltitudeOffsetForSeaLevel(double altitudeMeters) {
  if (!std::isfinite(altitudeMeters)) return 0;
  return clampCarAltitudeOffsetMeters(std::llround(std::clamp(-altitudeMeters, -1e6, 1e6)));
}

// Saves directly instead of going through change(), then publishes the flag, so the notifier's
// state is already new when the flag changes. Switching off leaves manualOff as it was.
void CarReadingPrefsNotifier::setMode(bool on) {
  auto next = state();
  next.mode = on;
  if (on) next.manualOff = false;
  save(next);
  setInput(ref().container(), carReadingModeProvider, on);
}

void CarReadingPrefsNotifier::setTtsEnabled(bool on) {
  change([&](CarReadingPrefs& p) { p.tts = on; });
}

void CarReadingPrefsNotifier::setTtsOutput(CarReadingTtsOutput output) {
  change([&](CarReadingPrefs& p) { p.ttsOutput = output; });
}

void CarReadingPrefsNotifier::setBtAutoEnabled(bool on) {
  change([&](CarReadingPrefs& p) { p.btAuto = on; });
}

void CarReadingPrefsNotifier::setBtTriggerMode(CarBluetoothTriggerMode mode) {
  change([&](CarReadingPrefs& p) { p.btTriggerMode = mode; });
}

void CarReadingPrefsNotifier::setManualOff(bool off) {
  change([&](CarReadingPrefs& p) { p.manualOff = off; });
}

void CarReadingPrefsNotifier::setShowChatIcon(bool on) {
  change([&](CarReadingPrefs& p) { p.showChatIcon = on; });
}

void CarReadingPrefsNotifier::setQuickReplies(const std::vector<std::string>& replies) {
  change([&](CarReadingPrefs& p) { p.quickReplies = normalizeCarQuickReplies(nlohmann::json(replies)); });
}

void CarReadingPrefsNotifier::setQuickReplySize(CarQuickReplySize size) {
  change([&](CarReadingPrefs& p) { p.quickReplySize = size; });
}

void CarReadingPrefsNotifier::setAltitudeBubbleEnabled(bool on) {
  change([&](CarReadingPrefs& p) { p.altitudeBubble = on; });
}

void CarReadingPrefsNotifier::setAltitudeUnit(CarAltitudeUnit unit) {
  change([&](CarReadingPrefs& p) { p.altitudeUnit = unit; });
}

void CarReadingPrefsNotifier::setAltitudeOffsetMeters(long long meters) {
  change([&](CarReadingPrefs& p) { p.altitudeOffsetMeters = clampCarAltitudeOffsetMeters(meters); });
}

void CarReadingPrefsNotifier::saveAltitudeBubblePosition(double fx, double fy) {
  change([&](CarReadingPrefs& p) {
    p.altitudeBubbleFx = clampCarAltitudeBubbleFx(fx);
    p.altitudeBubbleFy = clampCarAltitudeBubbleFy(fy);
  });
}

void CarReadingPrefsNotifier::change(const std::function<void(CarReadingPrefs&)>& edit) {
  // A file that could not be read at start is read again first: the change goes onto the
  // user's values, not onto defaults.
  if (unreadFile_) {
    bool unreadable = false;
    const auto loaded = loadCarReadingPrefs(unreadable);
    // If the file still cannot be read, unreadFile_ stays true and the edit goes onto the values
    // in memory.
    if (!unreadable) {
      unreadFile_ = false;
      setState(loaded);
    }
  }
  // The edit works on a copy, so the published state changes once, in save(), with the edit
  // complete.
  auto next = state();
  edit(next);
  save(next);
}

// Written through a temporary file and a rename, so a crash leaves the old file or the new one.
void CarReadingPrefsNotifier::save(const CarReadingPrefs& next) {
  // The state is set before any disk work, so the change takes effect in the running application
  // even when the write is skipped or fails.
  setState(next);
  if (unreadFile_) {
    g_debug("CarReadingPrefs: car prefs file unreadable, kept as it is; the change lives until restart");
    return;
  }
  // Starting from the file's current content keeps keys that are not set below, such as btDeviceId
  // and btDeviceName. A missing or malformed file starts as an empty object.
  nlohmann::json j = readFile().value_or(nlohmann::json::object());
  j["showChatIcon"] = next.showChatIcon;
  j["mode"] = next.mode;
  j["tts"] = next.tts;
  j["ttsOutput"] = carReadingTtsOutputName(next.ttsOutput);
  j["btAuto"] = next.btAuto;
  j["btTriggerMode"] = carBluetoothTriggerModeName(next.btTriggerMode);
  j["manualOff"] = false;
  j["quickReplies"] = next.quickReplies;
  j["quickReplySize"] = carQuickReplySizeName(next.quickReplySize);
  j["altitudeBubble"] = next.altitudeBubble;
  j["altitudeUnit"] = carAltitudeUnitName(next.altitudeUnit);
  j["altitudeOffsetMeters"] = next.altitudeOffsetMeters;
  j["altitudeBubbleFx"] = next.altitudeBubbleFx;
  j["altitudeBubbleFy"] = next.altitudeBubbleFy;
  // The flat keys are updated only after the file was written, so they do not get ahead of it. The
  // quick replies, their size and the bubble's position are not mirrored.
  if (!writeCarPrefsFile(j)) return;
  auto& prefs = platform::prefs::Preferences::instance();
  prefs.setBool("car_reading_show_chat_icon", next.showChatIcon);
  prefs.setBool("car_reading_mode_enabled", next.mode);
  prefs.setBool("car_reading_tts_enabled", next.tts);
  prefs.setBool("car_reading_bt_auto_trigger", next.btAuto);
  prefs.setString("car_reading_bt_trigger_mode", carBluetoothTriggerModeName(next.btTriggerMode));
  prefs.setBool("car_reading_manual_off_override", false);
  prefs.setString("car_reading_tts_output", carReadingTtsOutputName(next.ttsOutput));
  prefs.setBool("car_altitude_bubble_enabled", next.altitudeBubble);
  prefs.setString("car_altitude_bubble_unit", carAltitudeUnitName(next.altitudeUnit));
  prefs.setInt("car_altitude_offset_meters", next.altitudeOffsetMeters);
}

const platform::state::NotifierProvider<CarReadingPrefsNotifier> carReadingPrefsProvider({.name = "carReadingPrefs"});

}  // namespace vantrel
