/*
 * Hands the admin pages to the feature registry in one call, so their screens are known to it by
 * type. Pages built without an argument are registered by type alone, and a page that needs one
 * brings its own factory.
 */
#include "application/screens/admin/admin_screens_feature.h"

#include "application/core/shell/feature_registry.h"
#include "application/screens/admin/admin_client_cutoff_screen.h"
#include "application/screens/admin/admin_crash_reports_screen.h"
#include "application/screens/admin/admin_feature_flags_screen.h"
#include "application/screens/admin/admin_seasonal_preview_screen.h"
#include "application/screens/admin/admin_stickers_screen.h"
#include "application/screens/admin/admin_users_screen.h"
#include "application/screens/admin/admin_ut_remote_debug_screen.h"
#include "application/screens/admin/background_jobs_debug_screen.h"
#include "application/screens/admin/settings_admin_screen.h"
#include "application/screens/admin/stats_screen.h"

namespace vantrel {

void registerAdminScreensFeature(FeatureRegistry& r) {
  r.registerPage<SettingsAdminScreen>();
  r.registerPage<AdminScreen>();
  r.registerPage<AdminFeatureFlagsScreen>();
  r.registerPage<AdminClientCutoffScreen>();
  r.registerPage<BackgroundJobsDebugScreen>();
  r.registerPage<AdminCrashReportsScreen>();
  r.registerPage<AdminSeasonalPreviewScreen>();
  r.registerPage<AdminUtRemoteDebugScreen>();
  r.registerPage<StatsScreen>();
  r.registerPage<AdminStickersScreen>();
  // The constructor takes the argument carried by the AppPage, so the factory passes page.arg on.
  // The widget is managed, which leaves its deletion to the container it is put in.
  r.registerPage<UtDebugDetailScreen>([](const AppPage& page) { return Gtk::make_managed<UtDebugDetailScreen>(page.arg); });
}

}  // namespace vantrel
