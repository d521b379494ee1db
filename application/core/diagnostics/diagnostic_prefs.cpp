/*
 * Backs the diagnostic switches and the HUD position with the device preferences. Building a
 * notifier reads the stored value or falls back to a default; setting one changes the state first
 * and then writes the preference. The setters contain no co_await, so once started they run
 * through to the end in one go.
 */
#include "application/core/diagnostics/diagnostic_prefs.h"

#include <algorithm>

#include "platform/prefs/preferences.h"

namespace vantrel {

namespace {
using platform::prefs::Preferences;
double clamp01(double v) { return std::clamp(v, 0.0, 1.0); }
}  // namespace

bool DiagnosticSwitchNotifier::build() { return Preferences::instance().getBool(key_).value_or(fallback_); }

platform::Task<void> DiagnosticSwitchNotifier::setEnabled(bool on) {
  setState(on);
  Preferences::instance().setBool(key_, on);
  co_return;
}

PerformanceHudOffset PerformanceHudOffsetNotifier::build() {
  auto& prefs = Preferences::instance();
  const auto nx = prefs.getDouble(kPerformanceHudNxKey);
  const auto ny = prefs.getDouble(kPerformanceHudNyKey);
  // The position counts as a pair: with either key missing, the default top right is used rather
  // than a stored half mixed with a default one.
  if (!nx || !ny) return {};
  return {clamp01(*nx), clamp01(*ny)};
}

platform::Task<void> PerformanceHudOffsetNotifier::setFrac(double nx, double ny) {
  // Clamped once for both uses, so setFrac(1.2, -0.1) shows and stores the same (1, 0).
  const PerformanceHudOffset next{clamp01(nx), clamp01(ny)};
  setState(next);
  auto& prefs = Preferences::instance();
  prefs.setDouble(kPerformanceHudNxKey, next.nx);
  prefs.setDouble(kPerformanceHudNyKey, next.ny);
  co_return;
}

const platform::state::NotifierProvider<PerformanceHudEnabledNotifier> performanceHudEnabledProvider(
    {.name = "performanceHudEnabled"});
const platform::state::NotifierProvider<PerformanceHudUploadNotifier> performanceHudUploadProvider(
    {.name = "performanceHudUpload"});
const platform::state::NotifierProvider<PerformanceHudCompactNotifier> performanceHudCompactProvider(
    {.name = "performanceHudCompact"});
const platform::state::NotifierProvider<PerformanceHudOffsetNotifier> performanceHudOffsetProvider(
    {.name = "performanceHudOffset"});
const platform::state::NotifierProvider<UtFieldTelemetryNotifier> utFieldTelemetryProvider({.name = "utFieldTelemetry"});
const platform::state::NotifierProvider<E2eLinkScanDebugNotifier> e2eLinkScanDebugProvider({.name = "e2eLinkScanDebug"});

}  // namespace vantrel
