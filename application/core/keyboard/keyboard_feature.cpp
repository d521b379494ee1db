#include "application/core/keyboard/keyboard_feature.h"

#include "application/core/common/pref_reads.h"
#include "application/core/shell/feature_registry.h"
#include "application/core/shell/preloaded_value.h"
#include "application/l10n/app_localizations.h"
#include "platform/prefs/preferences.h"

namespace vantrel {

namespace {

PreloadedValue<InAppKeyboardPrefs>& preloaded() {
  static PreloadedValue<InAppKeyboardPrefs> v;
  return v;
}

std::function<void(platform::state::ProviderContainer&)>& hydration() {
  static std::function<void(platform::state::ProviderContainer&)> f;
  return f;
}

platform::Task<void> keyboardStep(platform::state::ProviderContainer& c) {
  preloaded().set(loadSavedInAppKeyboardPrefs(deviceLanguageCode()));
  if (hydration()) hydration()(c);
  co_return;
}

}  // namespace

InAppKeyboardPrefs loadSavedInAppKeyboardPrefs(const std::string& deviceLanguage) {
  auto& prefs = platform::prefs::Preferences::instance();
  InAppKeyboardPrefs p;
  p.layout = prefs.getString("in_app_keyboard_layout_v1").value_or(deviceLanguage.rfind("fr", 0) == 0 ? "azerty" : "qwerty");
  auto source = storedOptionalText("in_app_keyboard_source_v1");
  if (!source) source = storedOptionalText("ubuntu_touch_keyboard_source_v1");
  p.source = source == std::optional<std::string>("system") ? InAppKeyboardSource::system : InAppKeyboardSource::inApp;
  p.haptics = storedFlag("in_app_keyboard_haptics_v1", true);
  p.splitView = storedFlag("in_app_keyboard_split_view_v1", true);
  p.autoCapitalize = storedFlag("in_app_keyboard_auto_capitalize_v1", true);
  p.returnToLettersAfterSymbol = storedFlag("in_app_keyboard_return_to_letters_after_symbol_v1", true);
  p.responseSpeed = prefs.getString("in_app_keyboard_response_speed_v1").value_or("normal");
  p.appearance = prefs.getString("in_app_keyboard_appearance_v1").value_or("purple");
  p.size = prefs.getString("in_app_keyboard_size_v1").value_or("normal");
  // The former mini-round look was an appearance; it is now a size of the purple keyboard.
  if (p.appearance == "miniRound") {
    p.appearance = "purple";
    p.size = "miniRound";
  }
  p.digitHints = storedFlag("in_app_keyboard_digit_hints_v1", true);
  p.xdKey = storedFlag("in_app_keyboard_xd_key_v1", true);
  p.borderEnabled = prefs.getBool("in_app_keyboard_border_enabled_v1");
  p.borderWidth = prefs.getDouble("in_app_keyboard_border_width_v1");
  p.borderColor = prefs.getInt("in_app_keyboard_border_color_v1");
  return p;
}

const InAppKeyboardPrefs& preloadedInAppKeyboardPrefs() { return preloaded().get(); }

void setInAppKeyboardHydration(std::function<void(platform::state::ProviderContainer&)> hydrate) {
  hydration() = std::move(hydrate);
}

void registerKeyboardFeature(FeatureRegistry& r) { r.addPreloadStep(24, "in-app keyboard", keyboardStep); }

}  // namespace vantrel
