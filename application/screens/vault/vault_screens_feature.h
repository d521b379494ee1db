#pragma once
// The personal vault's screen as a page (the media bank hub's vault realm), its lifecycle
// hookup, and the vault's side of the media bank's moves.
namespace vantrel {

class FeatureRegistry;
void registerVaultScreensFeature(FeatureRegistry& registry);

}  // namespace vantrel
