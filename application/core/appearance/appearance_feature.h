#pragma once
// The app's looks at start-up: the seasonal decor, the message bubble outline and the chat
// wallpaper's fit.
#include <cstdint>
#include <optional>
#include <string>

#include "application/core/chat/bubbles/bubble_outline_settings.h"

namespace vantrel {

class FeatureRegistry;

bool loadSavedSeasonalTouchesEnabled();
std::optional<std::string> loadSavedSeasonalSnoozeEventKey();  // trimmed; none when empty


enum class WallpaperFitMode { belowHeader, edgeToEdge };
WallpaperFitMode loadSavedWallpaperFitMode();

bool preloadedSeasonalTouchesEnabled();  // true until step 14 ran
const std::optional<std::string>& preloadedSeasonalSnoozeEventKey();
const BubbleOutlineSettings& preloadedBubbleOutlineSettings();
WallpaperFitMode preloadedWallpaperFitMode();  // below the header until step 26 ran

void registerAppearanceFeature(FeatureRegistry& registry);  // steps 14, 25 and 26

}  // namespace vantrel
