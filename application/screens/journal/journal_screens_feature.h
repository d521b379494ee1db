#pragma once

namespace vantrel {

class FeatureRegistry;

// The journal screen ("Notes and more") and its editors.
void registerJournalScreensFeature(FeatureRegistry& r);

}  // namespace vantrel
