#pragma once

namespace vantrel {

class FeatureRegistry;

// The settings pages "Look & behaviour" and "Privacy & account".
void registerSettingsPagesFeature(FeatureRegistry& r);

}  // namespace vantrel
