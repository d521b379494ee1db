#include "application/services/diagnostics/field_telemetry_feature.h"

#include "application/core/shell/feature_registry.h"
#include "application/services/diagnostics/ut_remote_debug.h"

namespace vantrel {

void registerFieldTelemetryFeature(FeatureRegistry& r) {
  r.addLaunchWork(LaunchPhase::afterView, [](const LaunchContext&) { UtRemoteDebug::instance().start().detach(); });
}

}  // namespace vantrel
