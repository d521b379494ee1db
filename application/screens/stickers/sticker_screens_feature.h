#pragma once

namespace vantrel {

class FeatureRegistry;

// The sticker labels page.
void registerStickerScreensFeature(FeatureRegistry& r);

}  // namespace vantrel
