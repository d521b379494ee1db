/*
 * Registers two pages, the wallpaper store and the admin screen for wallpapers, with the feature
 * registry that the caller hands in.
 */
#include "application/screens/wallpaper/wallpaper_screens_feature.h"

#include "application/core/shell/feature_registry.h"
#include "application/screens/wallpaper/admin_wallpapers_screen.h"
#include "application/screens/wallpaper/wallpaper_store_screen.h"

namespace vantrel {

void registerWallpaperScreensFeature(FeatureRegistry& r) {
  r.registerPage<WallpaperStoreScreen>();
  r.registerPage<AdminWallpapersScreen>();
}

}  // namespace vantrel
