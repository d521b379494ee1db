#include "application/core/appearance/appearance_feature.h"

#include "application/core/appearance/seasonal_theme.h"
#include "application/core/common/pref_reads.h"
#include "application/core/common/text_trim.h"
#include "application/core/shell/feature_registry.h"
#include "application/core/shell/preloaded_value.h"
#include "platform/prefs/preferences.h"

namespace vantrel {

namespace {

// None until the step ran. The decor is on home's first frame, before the step: it reads the
// stored choice then (the preferences are in memory), so a decor the user switched off never shows.
PreloadedValue<std::optional<bool>>& seasonalTouches() {
  static PreloadedValue<std::optional<bool>> v;
  return v;
}

PreloadedValue<std::optional<std::optional<std::string>>>& seasonalSnooze() {
  static PreloadedValue<std::optional<std::optional<std::string>>> v;
  return v;
}

PreloadedValue<WallpaperFitMode>& wallpaperFit() {
  static PreloadedValue<WallpaperFitMode> v(WallpaperFitMode::edgeToEdge);
  return v;
}

template <class Provider, class Value>
void hydrateIfBuilt(platform::state::ProviderContainer& c, const Provider& provider, const Value& value) {
  if (c.exists(provider)) platform::state::notifierOf(c, provider).hydrate(value);
}

// A state built before this step read the same stored choice (only its notifier writes it), so
// there is nothing to hand to it.
platform::Task<void> seasonalStep(platform::state::ProviderContainer&) {
  seasonalTouches().set(loadSavedSeasonalTouchesEnabled());
  seasonalSnooze().set(loadSavedSeasonalSnoozeEventKey());
  co_return;
}

platform::Task<void> bubbleOutlineStep(platform::state::ProviderContainer& c) {
  preloadBubbleOutline(loadSavedBubbleOutlineSettings());
  hydrateIfBuilt(c, bubbleOutlineSettingsProvider, preloadedBubbleOutline());
  co_return;
}

platform::Task<void> chatWallpaperStep(platform::state::ProviderContainer& c) {
  wallpaperFit().set(loadSavedWallpaperFitMode());
  hydrateIfBuilt(c, wallpaperFitModeProvider, wallpaperFit().get());
  co_return;
}

}  // namespace

bool loadSavedSeasonalTouchesEnabled() { return storedFlag("seasonal_touches_v1", true); }

std::optional<std::string> loadSavedSeasonalSnoozeEventKey() {
  auto key = trimmedText(storedText("seasonal_snooze_event_v1"));
  if (key.empty()) return std::nullopt;
  return key;
}

WallpaperFitMode loadSavedWallpaperFitMode() {
  return storedFlag("chat_wallpaper_fit_below_header", false) ? WallpaperFitMode::belowHeader
                                                             : WallpaperFitMode::edgeToEdge;
}

bool preloadedSeasonalTouchesEnabled() {
  const auto& kept = seasonalTouches().get();
  return kept ? *kept : loadSavedSeasonalTouchesEnabled();
}

std::optional<std::string> preloadedSeasonalSnoozeEventKey() {
  const auto& kept = seasonalSnooze().get();
  return kept ? *kept : loadSavedSeasonalSnoozeEventKey();
}
WallpaperFitMode preloadedWallpaperFitMode() { return wallpaperFit().get(); }

platform::Task<void> WallpaperFitModeNotifier::setMode(WallpaperFitMode mode) {
  setState(mode);
  wallpaperFit().set(mode);
  platform::prefs::Preferences::instance().setBool("chat_wallpaper_fit_below_header",
                                                   mode == WallpaperFitMode::belowHeader);
  co_return;
}

const platform::state::NotifierProvider<WallpaperFitModeNotifier> wallpaperFitModeProvider({.name = "wallpaperFitMode"});

void registerAppearanceFeature(FeatureRegistry& r) {
  r.addPreloadStep(14, "seasonal decor", seasonalStep);
  r.addPreloadStep(25, "bubble outline", bubbleOutlineStep);
  r.addPreloadStep(26, "chat wallpaper", chatWallpaperStep);
}

}  // namespace vantrel
