#pragma once
// Picture in picture as the shell's part: the floating window's root layer above the pages,
// the loader of its next and previous clips, the screen-awake port (GTK's application inhibit)
// and the end of the session at sign-out.
namespace vantrel {

class FeatureRegistry;
void registerPipVideoFeature(FeatureRegistry& r);

}  // namespace vantrel
