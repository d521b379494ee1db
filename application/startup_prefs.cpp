/*
 * Reads saved settings from the shared preferences store and turns them into the typed values the
 * first screens need. Small helpers fetch a flag, text, number or JSON cache and decide what a
 * missing key means; the loaders map those onto structs and enums, with unknown enum texts falling
 * to a default. Loading leaves the store as it was, except that the read-aloud loader may rewrite
 * the engine mode. The loaders do not fill startupPreloads() themselves: it only hands out the
 * shared object that holds such results.
 */
#include "application/startup_prefs.h"

#include <glib.h>

#include <cmath>

#include "application/prefs_bootstrap.h"
#include "application/core/common/text_trim.h"
#include "platform/prefs/preferences.h"

namespace vantrel {

namespace {

platform::prefs::Preferences& prefs() { return platform::prefs::Preferences::instance(); }

// The fallback replaces only a missing value; a stored false stays false even where the default is
// true.
bool flag(const char* key, bool fallback) { return prefs().getBool(key).value_or(fallback); }

// A missing key and a stored empty text look the same here; use optionalText where the difference
// matters.
std::string text(const char* key) { return prefs().getString(key).value_or(""); }

std::optional<std::string> optionalText(const char* key) { return prefs().getString(key); }

// An integer setting also accepts a whole-number double (an older writer may have stored one).
std::optional<long long> number(const char* key) {
  if (auto i = prefs().getInt(key)) return *i;
  // Rounds to the nearest whole number: 3.0 gives 3 and 2.6 also gives 3. The integer reading wins
  // when there is one.
  if (auto d = prefs().getDouble(key)) return static_cast<long long>(std::llround(*d));
  return std::nullopt;
}

// A JSON cache kept as text; damage reads as none.
std::optional<nlohmann::json> jsonCache(const char* key, const char* failureLine) {
  auto raw = prefs().getString(key);
  if (!raw) return std::nullopt;
  try {
    // The stored text "null" parses well and gives a JSON null, which is a value and not none;
    // callers must still check the shape.
    return nlohmann::json::parse(*raw);
  } catch (const std::exception& e) {
    // A null failureLine keeps damage silent. The texts are passed as arguments, so a percent sign
    // in them is not read as a format.
    if (failureLine) g_message("%s%s", failureLine, e.what());
    return std::nullopt;
  }
}

}  // namespace

VaultVideoUploadMode loadSavedVaultVideoUploadMode() {
  // Only the exact text "compressed" selects compression; a missing or unknown value uploads the
  // original.
  return text("personal_vault_video_upload_mode") == "compressed" ? VaultVideoUploadMode::compressed
                                                                  : VaultVideoUploadMode::original;
}

ReadAloudPrefs loadSavedReadAloudPrefs() {
  ReadAloudPrefs p;
  p.enabled = flag("read_aloud_enabled", false);
  p.languageMode = optionalText("read_aloud_language_mode");
  // An older key is consulted only when the newer one is missing. The value found is not copied
  // over, so the older key still matters on later starts.
  if (!p.languageMode) p.languageMode = optionalText("car_reading_tts_language_mode");
  p.slangNormalize = flag("read_aloud_slang_normalize", true);
  p.huAccentRestore = flag("read_aloud_hu_accent_restore", true);
  p.introduceSender = flag("read_aloud_introduce_sender", false);
  p.opponentOnly = flag("read_aloud_opponent_only", false);
  p.autoEnabled = flag("read_aloud_auto_enabled", false);
  p.showChatIcon = flag("read_aloud_show_chat_icon", false);
  p.showSpeakingHighlight = flag("read_aloud_show_speaking_highlight", true);
  p.voiceId = optionalText("read_aloud_voice_id");
  // Comparing optionals makes a missing key differ too, so it is written once; later starts find
  // "piper" and write nothing.
  if (optionalText("read_aloud_engine_mode") != std::optional<std::string>("piper"))
    prefs().setString("read_aloud_engine_mode", "piper");
  p.engineMode = "piper";
  // Anything but the exact text "male" gives the female voice.
  p.piperGender = text("read_aloud_piper_gender") == "male" ? PiperVoiceGender::male : PiperVoiceGender::female;
  return p;
}

bool loadSavedScreenSecurityEnabled() { return flag("screen_security_enabled", true); }

HomeStartupPrefs loadSavedHomeStartupPrefs() {
  HomeStartupPrefs p;
  p.hideGroupChatCardOnHome = flag("hide_group_chat_card_on_home", false);
  p.hidePeoplePanelOnHome = flag("hide_people_panel_on_home", false);
  p.compactIssuesOnHome = flag("compact_issues_on_home", true);
  p.showWebAppsOnHome = flag("show_web_apps_on_home_v1", true);
  p.homeAmbientDecorEnabled = flag("home_ambient_decor_v1", true);
  const auto greeting = text("home_greeting_mode");
  // The match is case-sensitive: "Small" is unknown and gives the normal greeting, as does a
  // missing key.
  p.greetingMode = greeting == "small"     ? HomeGreetingMode::small
                   : greeting == "compact" ? HomeGreetingMode::compact
                   : greeting == "hidden"  ? HomeGreetingMode::hidden
                                           : HomeGreetingMode::normal;
  return p;
}

int loadSavedLastVisibleChatCount() {
  // The -1 means no count was stored, which a stored 0 does not; StartupPreloads starts with the
  // same value.
  return static_cast<int>(number("home_last_visible_chat_count").value_or(-1));
}

bool loadSavedSeasonalTouchesEnabled() { return flag("seasonal_touches_v1", true); }

std::optional<std::string> loadSavedSeasonalSnoozeEventKey() {
  auto key = trimmedText(text("seasonal_snooze_event_v1"));
  // text() turns a missing key into an empty text, so missing, empty and blank keys all end here.
  if (key.empty()) return std::nullopt;
  return key;
}

WallpaperFitMode loadSavedWallpaperFitMode() {
  // The store holds a flag, not the mode's name: true is below the header, false edge to edge.
  return flag("chat_wallpaper_fit_below_header", true) ? WallpaperFitMode::belowHeader : WallpaperFitMode::edgeToEdge;
}

WeatherLocationChoice loadSavedWeatherLocation() {
  WeatherLocationChoice c;
  c.mode = text("weather_location_mode") == "manual" ? WeatherLocationMode::manual : WeatherLocationMode::device;
  // Place and coordinates are read in either mode, each on its own. Manual mode may therefore come
  // with a coordinate missing, and users of the result must check both.
  c.lat = prefs().getDouble("weather_location_lat");
  c.lon = prefs().getDouble("weather_location_lon");
  c.city = optionalText("weather_location_city");
  c.country = optionalText("weather_location_country");
  return c;
}

bool loadSavedMorningRoutineEnabled() { return flag("orlaine_morning_routine_enabled", true); }

PetMapStartupPrefs loadSavedPetMapStartupPrefs() {
  PetMapStartupPrefs p;
  p.showGeofences = flag("kitten_map_show_geofences", true);
  p.showLabelZones = flag("kitten_map_show_label_zones", true);
  p.dangerPanelEnabled = flag("kitten_danger_panel_enabled", true);
  p.homeClassicLayout = flag("kitten_home_classic_layout", false);
  return p;
}

std::optional<nlohmann::json> loadKittenTrackingCache() {
  // Damage is logged and then treated as a missing cache, so start-up goes on without it.
  return jsonCache("kitten_tracking_cache_v1", "Kitten cache load failed: ");
}

JournalStartupPrefs loadSavedJournalStartupPrefs() {
  JournalStartupPrefs p;
  p.showPhoneQuickRef = flag("journal_show_phone_quick_ref", true);
  p.showAddressQuickRef = flag("journal_show_address_quick_ref", true);
  p.ticketRemindersEnabled = flag("journal_ticket_reminders_enabled", true);
  return p;
}

// Unlike the kitten cache, a damaged catalog is dropped without a log line.
std::optional<nlohmann::json> loadWebAppsCache() { return jsonCache("web_apps_cache_v1", nullptr); }

InAppKeyboardPrefs loadSavedInAppKeyboardPrefs(const std::string& deviceLanguage) {
  InAppKeyboardPrefs p;
  // A stored layout wins over the language. The test is on the start of the text, so both "fr" and
  // "fr_CA" default to azerty, while "en_US" gives qwerty.
  p.layout = prefs().getString("in_app_keyboard_layout_v1").value_or(deviceLanguage.rfind("fr", 0) == 0 ? "azerty" : "qwerty");
  auto source = optionalText("in_app_keyboard_source_v1");
  // Falls back to the older key only when the newer one is absent; a stored but unknown text
  // counts as present and gives the in-app keyboard.
  if (!source) source = optionalText("ubuntu_touch_keyboard_source_v1");
  p.source = source == std::optional<std::string>("system") ? InAppKeyboardSource::system : InAppKeyboardSource::inApp;
  p.haptics = flag("in_app_keyboard_haptics_v1", true);
  p.splitView = flag("in_app_keyboard_split_view_v1", true);
  p.autoCapitalize = flag("in_app_keyboard_auto_capitalize_v1", true);
  p.returnToLettersAfterSymbol = flag("in_app_keyboard_return_to_letters_after_symbol_v1", true);
  p.responseSpeed = prefs().getString("in_app_keyboard_response_speed_v1").value_or("normal");
  p.appearance = prefs().getString("in_app_keyboard_appearance_v1").value_or("purple");
  p.size = prefs().getString("in_app_keyboard_size_v1").value_or("normal");
  // The former mini-round look was an appearance; it is now a size of the purple keyboard.
  if (p.appearance == "miniRound") {
    // This replaces the size read above, so it must come after it: a stored "miniRound" look with
    // size "large" becomes purple and miniRound. The store keeps the old look, so the mapping is
    // repeated on each load.
    p.appearance = "purple";
    p.size = "miniRound";
  }
  p.digitHints = flag("in_app_keyboard_digit_hints_v1", true);
  p.xdKey = flag("in_app_keyboard_xd_key_v1", true);
  // The border values stay optional, so a border never set can be told from one switched off.
  p.borderEnabled = prefs().getBool("in_app_keyboard_border_enabled_v1");
  p.borderWidth = prefs().getDouble("in_app_keyboard_border_width_v1");
  p.borderColor = prefs().getInt("in_app_keyboard_border_color_v1");
  return p;
}

BubbleOutlineSettings loadSavedBubbleOutlineSettings() {
  BubbleOutlineSettings s;
  s.enabled = flag("bubble_white_outline_enabled", false);
  // Width and colour are read even when the outline is off, so a stored choice is still there when
  // it is switched on.
  s.width = prefs().getDouble("bubble_outline_width");
  s.color = prefs().getInt("bubble_outline_color");
  return s;
}

StartupPreloads& startupPreloads() {
  // Made on the first call; every caller then gets the same changeable object, so a value written
  // through one reference is seen through all. Nothing here locks it.
  static StartupPreloads preloads;
  return preloads;
}

}  // namespace vantrel
