#pragma once
// Stored choices that screens of later subsystems paint their first frame with. Each loader reads
// its keys and returns the stored value or the default, never failing; the start-up bootstrap keeps
// the result as the owner's preloaded value, which the owner's notifier takes as its first state.
#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace vantrel {

// The chat preferences and upload defaults have their own loaders (chat/prefs/chat_prefs.h).

// Personal vault: videos go up compressed, or as the unchanged file.
enum class VaultVideoUploadMode { original, compressed };
VaultVideoUploadMode loadSavedVaultVideoUploadMode();

// Read aloud. A language mode of none follows the app's language.
enum class PiperVoiceGender { female, male };
struct ReadAloudPrefs {
  bool enabled = false;
  std::optional<std::string> languageMode;
  bool slangNormalize = true;
  bool huAccentRestore = true;
  bool introduceSender = false;
  bool opponentOnly = false;
  bool autoEnabled = false;
  bool showChatIcon = false;
  bool showSpeakingHighlight = true;
  std::optional<std::string> voiceId;
  std::string engineMode = "piper";
  PiperVoiceGender piperGender = PiperVoiceGender::female;
};
// Only the neural voices exist: another stored engine (or none) is written back as "piper".
ReadAloudPrefs loadSavedReadAloudPrefs();

bool loadSavedScreenSecurityEnabled();

// Home.
enum class HomeGreetingMode { normal, small, compact, hidden };
struct HomeStartupPrefs {
  bool hideGroupChatCardOnHome = false;
  bool hidePeoplePanelOnHome = false;
  bool compactIssuesOnHome = true;
  bool showWebAppsOnHome = true;
  bool homeAmbientDecorEnabled = true;
  HomeGreetingMode greetingMode = HomeGreetingMode::normal;
};
HomeStartupPrefs loadSavedHomeStartupPrefs();
int loadSavedLastVisibleChatCount();

// Seasonal decor and the chat wallpaper.
bool loadSavedSeasonalTouchesEnabled();
std::optional<std::string> loadSavedSeasonalSnoozeEventKey();  // trimmed; none when empty
enum class WallpaperFitMode { belowHeader, edgeToEdge };
WallpaperFitMode loadSavedWallpaperFitMode();

// Weather: the device's location, or a place the user picked.
enum class WeatherLocationMode { device, manual };
struct WeatherLocationChoice {
  WeatherLocationMode mode = WeatherLocationMode::device;
  std::optional<double> lat;
  std::optional<double> lon;
  std::optional<std::string> city;
  std::optional<std::string> country;
};
WeatherLocationChoice loadSavedWeatherLocation();
bool loadSavedMorningRoutineEnabled();

// Pet map and tracking.
struct PetMapStartupPrefs {
  bool showGeofences = true;
  bool showLabelZones = true;
  bool dangerPanelEnabled = true;
  bool homeClassicLayout = false;
};
PetMapStartupPrefs loadSavedPetMapStartupPrefs();
// The cached tracking state as decoded JSON; none when missing or damaged.
std::optional<nlohmann::json> loadKittenTrackingCache();

// Journal.
struct JournalStartupPrefs {
  bool showPhoneQuickRef = true;
  bool showAddressQuickRef = true;
  bool ticketRemindersEnabled = true;
};
JournalStartupPrefs loadSavedJournalStartupPrefs();

// The web-apps catalog cache as decoded JSON; none when missing or damaged.
std::optional<nlohmann::json> loadWebAppsCache();

// In-app keyboard. Unknown texts are kept for the keyboard to interpret.
enum class InAppKeyboardSource { inApp, system };
struct InAppKeyboardPrefs {
  std::string layout = "qwerty";
  InAppKeyboardSource source = InAppKeyboardSource::inApp;
  bool haptics = true;
  bool splitView = true;
  bool autoCapitalize = true;
  bool returnToLettersAfterSymbol = true;
  std::string responseSpeed = "normal";
  std::string appearance = "purple";
  std::string size = "normal";
  bool digitHints = true;
  bool xdKey = true;
  std::optional<bool> borderEnabled;
  std::optional<double> borderWidth;
  std::optional<std::int64_t> borderColor;
};
// `deviceLanguage` picks the default layout (AZERTY for French).
InAppKeyboardPrefs loadSavedInAppKeyboardPrefs(const std::string& deviceLanguage);

// Message bubble outline.
struct BubbleOutlineSettings {
  bool enabled = false;
  std::optional<double> width;
  std::optional<std::int64_t> color;
};
BubbleOutlineSettings loadSavedBubbleOutlineSettings();

// The values the bootstrap left for their owners (each owner's default until its step ran).
struct StartupPreloads {
  std::optional<nlohmann::json> kittenTrackingCache;
  VaultVideoUploadMode vaultVideoUploadMode = VaultVideoUploadMode::original;
  ReadAloudPrefs readAloud;
  bool screenSecurityEnabled = true;
  HomeStartupPrefs home;
  bool seasonalTouchesEnabled = true;
  std::optional<std::string> seasonalSnoozeEventKey;
  WeatherLocationChoice weatherLocation;
  int lastVisibleChatCount = -1;
  bool morningRoutineEnabled = true;
  PetMapStartupPrefs petMap;
  JournalStartupPrefs journal;
  std::optional<nlohmann::json> webAppsCache;
  InAppKeyboardPrefs inAppKeyboard;
  BubbleOutlineSettings bubbleOutline;
  WallpaperFitMode wallpaperFitMode = WallpaperFitMode::belowHeader;
};
StartupPreloads& startupPreloads();

}  // namespace vantrel
