/*
 * Registers the four diagnostic pages by type, then hands the same registry to the live
 * performance HUD's own registration, so a single call brings in the whole area.
 */
#include "application/screens/diagnostics/diagnostics_screens_feature.h"

#include "application/core/shell/feature_registry.h"
#include "application/screens/diagnostics/debug_screen.h"
#include "application/screens/diagnostics/issue_log_screen.h"
#include "application/screens/diagnostics/offline_debug_screen.h"
#include "application/screens/diagnostics/settings_performance_live_screen.h"
#include "application/widgets/diagnostics/live_perf_hud.h"

namespace vantrel {

void registerDiagnosticsScreensFeature(FeatureRegistry& r) {
  r.registerPage<DebugScreen>();
  r.registerPage<IssueLogScreen>();
  r.registerPage<OfflineDebugScreen>();
  r.registerPage<SettingsPerformanceLiveScreen>();
  registerLivePerfHud(r);
}

}  // namespace vantrel
