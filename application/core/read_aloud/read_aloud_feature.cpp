/*
 * Converts between stored preference text and the read-aloud values the app works with. The
 * registered preload step loads the whole set once and keeps it in a process-wide slot, from which
 * preloadedReadAloudPrefs hands out a reference. The settings notifier's build calls the same
 * loader directly, so a default belongs in that loader.
 */
#include "application/core/read_aloud/read_aloud_feature.h"

#include "application/core/common/pref_reads.h"
#include "application/core/shell/feature_registry.h"
#include "application/core/shell/preloaded_value.h"
#include "platform/prefs/preferences.h"

namespace vantrel {

namespace {

PreloadedValue<ReadAloudPrefs>& preloaded() {
  static PreloadedValue<ReadAloudPrefs> v;
  return v;
}

platform::Task<void> readAloudStep(platform::state::ProviderContainer&) {
  preloaded().set(loadSavedReadAloudPrefs());
  co_return;
}

}  // namespace

// An absent value needs no check of its own: an empty optional compares unequal to any text, so it
// falls through to system.
ReadAloudEngineMode readAloudEngineModeFromStorage(const std::optional<std::string>& stored) {
  if (stored == "chipmunk") return ReadAloudEngineMode::chipmunk;
  if (stored == "piper") return ReadAloudEngineMode::piper;
  return ReadAloudEngineMode::system;
}

PiperVoiceGender piperVoiceGenderFromStorage(const std::optional<std::string>& stored) {
  return stored == "male" ? PiperVoiceGender::male : PiperVoiceGender::female;
}

const char* readAloudEngineModeName(ReadAloudEngineMode mode) {
  switch (mode) {
    case ReadAloudEngineMode::chipmunk: return "chipmunk";
    case ReadAloudEngineMode::piper: return "piper";
    case ReadAloudEngineMode::system: break;
  }
  // Reached through the break for system; without a default label the compiler can warn when an
  // enumerator is added and not named here.
  return "system";
}

ReadAloudPrefs loadSavedReadAloudPrefs() {
  ReadAloudPrefs p;
  p.enabled = storedFlag("read_aloud_enabled", false);
  p.languageMode = storedOptionalText("read_aloud_language_mode");
  // The second key is consulted when the first holds nothing, and its value is not copied to the
  // first key.
  if (!p.languageMode) p.languageMode = storedOptionalText("car_reading_tts_language_mode");
  p.slangNormalize = storedFlag("read_aloud_slang_normalize", true);
  p.huAccentRestore = storedFlag("read_aloud_hu_accent_restore", true);
  p.introduceSender = storedFlag("read_aloud_introduce_sender", false);
  p.opponentOnly = storedFlag("read_aloud_opponent_only", false);
  p.autoEnabled = storedFlag("read_aloud_auto_enabled", false);
  p.showChatIcon = storedFlag("read_aloud_show_chat_icon", false);
  p.showSpeakingHighlight = storedFlag("read_aloud_show_speaking_highlight", true);
  p.voiceId = storedOptionalText("read_aloud_voice_id");
  // An empty optional also differs from "piper", so a missing key is written too; a matching one
  // causes no write.
  if (storedOptionalText("read_aloud_engine_mode") != std::optional<std::string>("piper"))
    platform::prefs::Preferences::instance().setString("read_aloud_engine_mode", "piper");
  p.engineMode = "piper";
  p.piperGender = storedText("read_aloud_piper_gender") == "male" ? PiperVoiceGender::male : PiperVoiceGender::female;
  return p;
}

const ReadAloudPrefs& preloadedReadAloudPrefs() { return preloaded().get(); }

void registerReadAloudFeature(FeatureRegistry& r) { r.addPreloadStep(10, "read aloud", readAloudStep); }

}  // namespace vantrel
