/*
 * Turns a pet's fields into short texts, colours and picture paths, choosing English or Hungarian
 * by a flag passed to each function that returns translated text. Nothing is kept between calls:
 * the current time, the zones and the position preferences come in as arguments. The age texts
 * share ageOf() for whole units and count() for number and suffix, and the tracker picture and its
 * size both rest on kittenTrackerIsCat6().
 */
#include "application/core/pets/kitten_l10n.h"

#include <algorithm>
#include <cctype>

namespace vantrel {

namespace {

// Returns a reference to one of its arguments. A literal passed in becomes a temporary that dies
// at the end of the full expression, so the result has to be copied, as the callers here do, and
// not bound to a reference.
const std::string& pick(bool hungarian, const std::string& en, const std::string& hu) { return hungarian ? hu : en; }

// A missing text becomes an empty string. The lambda takes unsigned char because std::toupper is
// undefined for negative values, which the bytes of UTF-8 letters can be as plain char.
std::string upper(const std::optional<std::string>& text) {
  std::string out = text.value_or("");
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::toupper(c); });
  return out;
}

bool has(const std::string& text, const char* word) { return text.find(word) != std::string::npos; }

// Whole units of the age: negative ages count as none.
struct Age {
  long long minutes, hours, days;
};
// Each field is the full age in that unit, not a remainder: 90000 s gives 1500 minutes, 25 hours
// and 1 day. Callers therefore test minutes first, then hours, then days.
Age ageOf(Timestamp at, Timestamp now) {
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(now - at).count();
  const long long s = std::max<long long>(0, seconds);
  return {s / 60, s / 3600, s / 86400};
}

// The suffixes bring their own leading space. Hungarian needs just one, since its nouns stay
// singular after a number.
std::string count(long long n, const char* oneEn, const char* manyEn, const char* hu, bool hungarian) {
  if (hungarian) return std::to_string(n) + hu;
  return std::to_string(n) + (n == 1 ? oneEn : manyEn);
}

}  // namespace

std::string kittenActivityLabel(bool hungarian, const std::string& activityState) {
  if (activityState == "sleeping") return pick(hungarian, "Sleeping", "Alszik");
  if (activityState == "resting") return pick(hungarian, "Resting", "Pihen");
  return pick(hungarian, "Active", "Aktív");
}

std::string kittenGeofenceZoneName(bool hungarian, const GeofenceZone& zone) {
  return geofenceZoneIsHouse(zone) ? pick(hungarian, "House", "Ház") : zone.name;
}

KittenPetZoneUi kittenPetZoneUi(bool hungarian, const TractivePet& pet, const std::vector<GeofenceZone>& zones,
                                std::uint32_t fallbackColour, const KittenMapPositionPrefs& prefs, Timestamp now) {
  const auto zone = kittenZoneForPet(pet, zones, prefs, now);
  const std::string outsideZones = pick(hungarian, "Outside zones", "Zónán kívül");
  KittenPetZoneUi ui;
  // The pet's own zoneName counts only when no zone was found and there are no coordinates to
  // display; with coordinates but no zone the label is "Outside zones", whatever zoneName says.
  if (zone) {
    ui.label = kittenGeofenceZoneName(hungarian, *zone);
  } else if (kittenMapDisplayCoords(pet, prefs, now)) {
    ui.label = outsideZones;
  } else if (isHouseGeofenceZoneName(pet.zoneName)) {
    ui.label = pick(hungarian, "House", "Ház");
  } else {
    ui.label = pet.zoneName.value_or(outsideZones);
  }
  ui.safeOrLabel = zone && (zone->type == "safe" || zone->type == "label");
  // A zone of another type still counts as outside although its name stays the label, and so does
  // a pet with no zone found. With an empty zone list this is false, since there is nothing to be
  // outside of.
  ui.outside = !zones.empty() && !ui.safeOrLabel;
  // The house is tested first, so it keeps its own colour, or blue without one, even when its type
  // makes `outside` true.
  if (zone && geofenceZoneIsHouse(*zone))
    ui.colour = zone->color && !zone->color->empty() ? geofenceZoneColor(zone->type, zone->color) : 0xFF1976D2;
  else if (ui.safeOrLabel)
    ui.colour = 0xFF2E7D32;
  else if (ui.outside)
    ui.colour = 0xFFD32F2F;
  else
    ui.colour = fallbackColour;
  return ui;
}

std::string kittenPositionUpdatedLabel(bool hungarian, const std::optional<Timestamp>& at, Timestamp now) {
  const std::string prefix = pick(hungarian, "Updated: ", "Frissítve: ");
  if (!at) return prefix + pick(hungarian, "unknown", "ismeretlen");
  // Units are cut, not rounded: 3599 s reads "59 minutes ago", 3600 s "1 hour ago" and 47 hours "1
  // day ago". A time later than now reads "just now".
  const auto age = ageOf(*at, now);
  if (age.minutes < 1) return prefix + pick(hungarian, "just now", "épp most");
  if (age.hours < 1) return prefix + count(age.minutes, " minute ago", " minutes ago", " perce", hungarian);
  if (age.days < 1) return prefix + count(age.hours, " hour ago", " hours ago", " órája", hungarian);
  return prefix + count(age.days, " day ago", " days ago", " napja", hungarian);
}

std::string kittenPositionUpdatedRelative(bool hungarian, const std::optional<Timestamp>& at, Timestamp now) {
  const auto label = kittenPositionUpdatedLabel(hungarian, at, now);
  // Both prefixes end in ": " and hold no earlier one, so the first match marks where the age
  // begins.
  const auto colon = label.find(": ");
  return colon == std::string::npos ? label : label.substr(colon + 2);
}

std::optional<std::string> kittenPositionFixSinceLabel(bool hungarian, const TractivePet& pet, Timestamp now) {
  using std::chrono::seconds;
  if (!pet.lastUpdateAt) return std::nullopt;
  // A sync 60 s after the fix returns none here. So does a sync earlier than the fix, because the
  // difference is then negative.
  if (pet.lastSyncedAt && *pet.lastSyncedAt - *pet.lastUpdateAt < seconds(90)) return std::nullopt;
  if (now - *pet.lastUpdateAt < seconds(90)) return std::nullopt;
  return kittenPositionSinceLabel(hungarian, *pet.lastUpdateAt, now);
}

std::string kittenPositionSinceLabel(bool hungarian, Timestamp fix, Timestamp now) {
  const auto age = ageOf(fix, now);
  // Through kittenPositionFixSinceLabel() this covers ages of 90 to 119 s; a direct call with a
  // younger or future fix gets the same text.
  if (age.minutes < 2) return pick(hungarian, "pin 1 min old", "pin 1 perce");
  if (age.hours < 1) return "pin " + count(age.minutes, " min old", " min old", " perce", hungarian);
  if (age.days < 1) return "pin " + count(age.hours, " hr old", " hr old", " órája", hungarian);
  return "pin " + count(age.days, " day old", " days old", " napja", hungarian);
}

std::uint32_t kittenBatteryColor(int percent) {
  const int p = std::clamp(percent, 0, 100);
  if (p <= 13) return 0xFFE53935;
  if (p <= 34) return 0xFFE65100;
  if (p <= 64) return 0xFFFF9800;
  return 0xFF43A047;
}

std::optional<KittenTrackerStatus> kittenTrackerStatusForPet(const TractivePet& pet) {
  // A status word, even an unrecognised one, wins over trackerOnline: such a word gives `unknown`
  // and the flag is not consulted.
  if (pet.trackerStatus) {
    const auto& s = *pet.trackerStatus;
    if (s == "online") return KittenTrackerStatus::online;
    if (s == "inaccurate") return KittenTrackerStatus::inaccurate;
    if (s == "initializing") return KittenTrackerStatus::initializing;
    if (s == "offline") return KittenTrackerStatus::offline;
    return KittenTrackerStatus::unknown;
  }
  if (pet.trackerOnline) return *pet.trackerOnline ? KittenTrackerStatus::online : KittenTrackerStatus::offline;
  return std::nullopt;
}

KittenTrackerStatusLook kittenTrackerStatusLook(bool hungarian, KittenTrackerStatus status) {
  switch (status) {
    case KittenTrackerStatus::online: return {pick(hungarian, "Online", "Elérhető"), 0xFFE8F5E9, 0xFF2E7D32};
    case KittenTrackerStatus::inaccurate: return {pick(hungarian, "Low GPS", "Gyenge GPS"), 0xFFFFF3E0, 0xFFE65100};
    case KittenTrackerStatus::initializing: return {pick(hungarian, "Initializing", "Indítás"), 0xFFE3F2FD, 0xFF1565C0};
    case KittenTrackerStatus::offline: return {"Offline", 0xFFFFEBEE, 0xFFC62828};
    // Leaves the switch for the return below, which shares the offline text but has its own
    // colours.
    case KittenTrackerStatus::unknown: break;
  }
  return {"Offline", 0xFFF3F0FA, 0xFF7B6F9E};
}

bool kittenTrackerIsCat6(const std::optional<std::string>& model) {
  const auto m = upper(model);
  // rfind() from position 0 can match only at the very start, so "TG7" must open the model, while
  // the CAT6 spellings may stand anywhere in it.
  return m.rfind("TG7", 0) == 0 || has(m, "CAT6") || has(m, "CAT-6");
}

std::optional<std::string> kittenTrackerDeviceAsset(const std::optional<std::string>& hwEdition,
                                                    const std::optional<std::string>& model) {
  // Either text is enough: an edition without a model goes down the second family's path, and a
  // model without an edition ends at that family's brown picture.
  const auto e = upper(hwEdition), m = upper(model);
  if (e.empty() && m.empty()) return std::nullopt;
  // The family has to be settled before the colour, because the edition code "DB" means the black
  // picture here and the dark blue one below.
  if (kittenTrackerIsCat6(model)) {
    if (has(e, "LAVENDER") || has(e, "LILAC") || has(e, "PURPLE")) return "assets/trackers/cat-6-mini-lavender.png";
    if (has(e, "BLACK") || has(e, "DARK") || has(e, "DB")) return "assets/trackers/cat-6-mini-black.png";
    return "assets/trackers/cat-6-mini-brown.png";
  }
  // Mint is tested before the dark colours, so an edition holding both "MINT" and "DARK" gets the
  // mint picture.
  if (has(e, "MT") || has(e, "MINT")) return "assets/trackers/cat5-mint.png";
  if (has(e, "DB") || has(e, "DARK") || has(e, "BLUE")) return "assets/trackers/cat5-dark-blue.png";
  return "assets/trackers/cat5-brown.png";
}

std::pair<double, double> kittenTrackerDeviceDisplaySize(const std::optional<std::string>& model) {
  return kittenTrackerIsCat6(model) ? std::pair{34.68, 38.76} : std::pair{40.12, 25.16};
}

}  // namespace vantrel
