#pragma once
// The diagnostic tools' device-local switches: the live performance HUD, its sample upload, its
// compact form, its place on the screen and the link-device scan debug switch. Each is read
// from its preference when first used and written at every change; nothing is synced.
#include "platform/async/task.h"
#include "platform/state/providers.h"

namespace vantrel {

inline constexpr const char* kPerformanceHudKey = "diagnostic_performance_hud";
inline constexpr const char* kPerformanceHudUploadKey = "diagnostic_performance_hud_upload";
inline constexpr const char* kPerformanceHudCompactKey = "diagnostic_performance_hud_compact";
inline constexpr const char* kPerformanceHudNxKey = "diagnostic_performance_hud_nx";
inline constexpr const char* kPerformanceHudNyKey = "diagnostic_performance_hud_ny";
inline constexpr const char* kE2eLinkScanDebugKey = "diagnostic_e2e_link_scan_debug";
// The Ubuntu Touch field telemetry runs only once the user turned it on in the diagnostic menu.
inline constexpr const char* kUtFieldTelemetryKey = "diagnostic_ut_field_telemetry";

// A switch stored under one key with its default.
class DiagnosticSwitchNotifier : public platform::state::Notifier<bool> {
 public:
  DiagnosticSwitchNotifier(const char* key, bool fallback) : key_(key), fallback_(fallback) {}
  bool build() override;
  platform::Task<void> setEnabled(bool on);

 private:
  const char* key_;
  bool fallback_;
};

class PerformanceHudEnabledNotifier : public DiagnosticSwitchNotifier {
 public:
  PerformanceHudEnabledNotifier() : DiagnosticSwitchNotifier(kPerformanceHudKey, false) {}
};
class PerformanceHudUploadNotifier : public DiagnosticSwitchNotifier {
 public:
  PerformanceHudUploadNotifier() : DiagnosticSwitchNotifier(kPerformanceHudUploadKey, true) {}
};
class PerformanceHudCompactNotifier : public DiagnosticSwitchNotifier {
 public:
  PerformanceHudCompactNotifier() : DiagnosticSwitchNotifier(kPerformanceHudCompactKey, false) {}
};

class E2eLinkScanDebugNotifier : public DiagnosticSwitchNotifier {
 public:
  E2eLinkScanDebugNotifier() : DiagnosticSwitchNotifier(kE2eLinkScanDebugKey, false) {}
};

class UtFieldTelemetryNotifier : public DiagnosticSwitchNotifier {
 public:
  UtFieldTelemetryNotifier() : DiagnosticSwitchNotifier(kUtFieldTelemetryKey, false) {}
};

// Where the HUD chip sits, as fractions of the free width and height (1, 0: the top right).
struct PerformanceHudOffset {
  double nx = 1.0;
  double ny = 0.0;
  bool operator==(const PerformanceHudOffset&) const = default;
};

class PerformanceHudOffsetNotifier : public platform::state::Notifier<PerformanceHudOffset> {
 public:
  PerformanceHudOffset build() override;
  // Each clamped into 0..1.
  platform::Task<void> setFrac(double nx, double ny);
};

extern const platform::state::NotifierProvider<PerformanceHudEnabledNotifier> performanceHudEnabledProvider;
extern const platform::state::NotifierProvider<PerformanceHudUploadNotifier> performanceHudUploadProvider;
extern const platform::state::NotifierProvider<PerformanceHudCompactNotifier> performanceHudCompactProvider;
extern const platform::state::NotifierProvider<PerformanceHudOffsetNotifier> performanceHudOffsetProvider;
extern const platform::state::NotifierProvider<UtFieldTelemetryNotifier> utFieldTelemetryProvider;
// Stored and switched from the diagnostic menu only: the code scanner reads a saved picture, so
// there are no live decode figures to show yet.
extern const platform::state::NotifierProvider<E2eLinkScanDebugNotifier> e2eLinkScanDebugProvider;

}  // namespace vantrel
