#pragma once
// Read aloud's start-up values. A language mode of none follows the app's language.
#include <optional>
#include <string>

namespace vantrel {

class FeatureRegistry;

enum class PiperVoiceGender { female, male };
// Stored by name; reading back matches exactly, anything else gives the first value.
enum class ReadAloudEngineMode { system, chipmunk, piper };
ReadAloudEngineMode readAloudEngineModeFromStorage(const std::optional<std::string>& stored);
PiperVoiceGender piperVoiceGenderFromStorage(const std::optional<std::string>& stored);
const char* readAloudEngineModeName(ReadAloudEngineMode mode);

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
  bool operator==(const ReadAloudPrefs&) const = default;
};
// Only the neural voices exist: another stored engine (or none) is written back as "piper".
ReadAloudPrefs loadSavedReadAloudPrefs();
const ReadAloudPrefs& preloadedReadAloudPrefs();

void registerReadAloudFeature(FeatureRegistry& registry);  // step 10

}  // namespace vantrel
