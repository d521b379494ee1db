#pragma once
// The personal vault's screen as a page (the media bank hub's vault realm) and its lifecycle
// hookup.
namespace vantrel {

class FeatureRegistry;
void registerVaultScreensFeature(FeatureRegistry& registry);

}  // namespace vantrel
