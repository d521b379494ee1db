#pragma once
// The app's looks at start-up: the seasonal decor, the message bubble outline and the chat
// wallpaper's fit.
#include <cstdint>
#include <optional>
#include <string>

#include "application/core/chat/bubbles/bubble_outline_settings.h"
#include "platform/async/task.h"
#include "platform/state/providers.h"

namespace vantrel {

class FeatureRegistry;

bool loadSavedSeasonalTouchesEnabled();
std::optional<std::string> loadSavedSeasonalSnoozeEventKey();  // trimmed; none when empty


enum class WallpaperFitMode { belowHeader, edgeToEdge };
// Below the header only when "chat_wallpaper_fit_below_header" is stored true.
WallpaperFitMode loadSavedWallpaperFitMode();

// What step 14 kept; before it ran, the stored choice.
bool preloadedSeasonalTouchesEnabled();
std::optional<std::string> preloadedSeasonalSnoozeEventKey();
WallpaperFitMode preloadedWallpaperFitMode();  // edge to edge until step 26 ran

class WallpaperFitModeNotifier : public platform::state::Notifier<WallpaperFitMode> {
 public:
  WallpaperFitMode build() override { return preloadedWallpaperFitMode(); }
  void hydrate(WallpaperFitMode mode) { setState(mode); }  // the stored choice, read after this was built
  // Sets the state and the preloaded value, then writes the key.
  platform::Task<void> setMode(WallpaperFitMode mode);
};
extern const platform::state::NotifierProvider<WallpaperFitModeNotifier> wallpaperFitModeProvider;

void registerAppearanceFeature(FeatureRegistry& registry);  // steps 14, 25 and 26

}  // namespace vantrel
