#pragma once
// The Ubuntu Touch field telemetry starts right after the interface (it acts only on phones).
namespace vantrel {

class FeatureRegistry;

void registerFieldTelemetryFeature(FeatureRegistry& registry);

}  // namespace vantrel
