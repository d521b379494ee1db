#pragma once
// The in-app keyboard's start-up values. Unknown texts are kept for the keyboard to interpret. A
// keyboard notifier that exists before step 24 is corrected through the hydration set here.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace platform::state {
class ProviderContainer;
}

namespace vantrel {

class FeatureRegistry;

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
const InAppKeyboardPrefs& preloadedInAppKeyboardPrefs();
void setInAppKeyboardHydration(std::function<void(platform::state::ProviderContainer&)> hydrate);

void registerKeyboardFeature(FeatureRegistry& registry);

}  // namespace vantrel
