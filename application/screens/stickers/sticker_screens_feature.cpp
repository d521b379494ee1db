/*
 * Adds the sticker labels screen to the app by registering its type as a page.
 */
#include "application/screens/stickers/sticker_screens_feature.h"

#include "application/core/shell/feature_registry.h"
#include "application/screens/stickers/sticker_labels_screen.h"

namespace vantrel {

void registerStickerScreensFeature(FeatureRegistry& r) { r.registerPage<StickerLabelsScreen>(); }

}  // namespace vantrel
