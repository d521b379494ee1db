#pragma once

namespace vantrel {

class FeatureRegistry;

// The settings home and its pages "Look & behaviour", "Language" and "Privacy & account".
void registerSettingsPagesFeature(FeatureRegistry& r);

}  // namespace vantrel
