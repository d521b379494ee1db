#pragma once

namespace vantrel {

class FeatureRegistry;
// The wallpaper store the contact and group info screens open.
void registerWallpaperScreensFeature(FeatureRegistry& r);

}  // namespace vantrel
