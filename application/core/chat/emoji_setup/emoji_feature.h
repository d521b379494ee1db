#pragma once
namespace vantrel {

class FeatureRegistry;

// Installs the catalogue behind the composer and loads the packs after the first frame.
void registerEmojiFeature(FeatureRegistry& r);

}  // namespace vantrel
