/*
 * Runs every feature's register function against one registry, in a fixed order, and makes sure
 * the process's own registry goes through that list once. ensureFeaturesRegistered fetches the
 * process's registry, stops if it is already marked as filled, and otherwise passes it to
 * registerFeatures and marks it afterwards. registerFeatures neither reads nor sets that mark, so
 * a second direct call on the same registry would run every registration again. The register
 * functions return nothing that is looked at here, so control simply falls from one call to the
 * next.
 */
#include "application/features.h"

#include "application/core/appearance/appearance_feature.h"
#include "application/core/assistant/assistant_feature.h"
#include "application/core/car_mode/car_mode_feature.h"
#include "application/core/chat/chat_feature.h"
#include "application/core/chat/emoji_setup/emoji_feature.h"
#include "application/core/gallery/gallery_feature.h"
#include "application/core/home/home_feature.h"
#include "application/core/journal/journal_feature.h"
#include "application/core/keyboard/keyboard_feature.h"
#include "application/screens/settings/keyboard/keyboard_settings_feature.h"
#include "application/widgets/keyboard/keyboard_host.h"
#include "application/core/nudges/nudges_feature.h"
#include "application/core/pet_health/pet_health_feature.h"
#include "application/core/pets/pets_feature.h"
#include "application/screens/pets/pets_screens_feature.h"
#include "application/core/privacy/privacy_feature.h"
#include "application/core/read_aloud/read_aloud_feature.h"
#include "application/core/session/session_feature.h"
#include "application/core/settings_sync/settings_sync_feature.h"
#include "application/core/shell/feature_registry.h"
#include "application/core/shell/shell_feature.h"
#include "application/core/vault/vault_feature.h"
#include "application/core/weather/weather_feature.h"
#include "application/core/whiteboard/whiteboard_feature.h"
#include "application/device_issue_log_bootstrap.h"
#include "application/e2e/sync/e2e_sync_feature.h"
#include "application/screens/account/account_feature.h"
#include "application/screens/admin/admin_screens_feature.h"
#include "application/screens/assistant/assistant_screens_feature.h"
#include "application/screens/app_update/app_update_feature.h"
#include "application/screens/chat/chat_screen_feature.h"
#include "application/screens/diagnostics/diagnostics_screens_feature.h"
#include "application/screens/feedback/feedback_screens_feature.h"
#include "application/screens/e2e/e2e_screens_feature.h"
#include "application/screens/home/home_screen_feature.h"
#include "application/screens/journal/journal_screens_feature.h"
#include "application/screens/pet_health/pet_health_screens_feature.h"
#include "application/screens/whiteboard/whiteboard_screens_feature.h"
#include "application/screens/media/media_pages.h"
#include "application/screens/media_viewer/media_viewer_pages.h"
#include "application/screens/settings/pages/settings_pages_feature.h"
#include "application/screens/settings/storage/storage_settings_feature.h"
#include "application/screens/settings/sync/sync_settings_feature.h"
#include "application/screens/settings/notifications/notifications_settings_feature.h"
#include "application/screens/shell/shell_screens_feature.h"
#include "application/screens/stickers/sticker_screens_feature.h"
#include "application/screens/vault/vault_screens_feature.h"
#include "application/services/diagnostics/field_telemetry_feature.h"
#include "application/services/media/cache/media_cache_feature.h"
#include "application/services/notifications/notifications_feature.h"
#include "application/screens/settings/read_aloud/read_aloud_settings_feature.h"
#include "application/services/speech/speech_feature.h"
#include "application/services/upload/chat/upload_feature.h"
#include "application/services/vault/vault_media_bank_transfer.h"
#include "application/widgets/camera/camera_feature.h"
#include "application/screens/capture/preview/capture_preview_feature.h"
#include "application/screens/capture/editors/capture_editors_feature.h"
#include "application/screens/wallpaper/wallpaper_screens_feature.h"
#include "application/screens/weather/weather_screens_feature.h"
#include "application/widgets/gallery/ut_gallery_pickers.h"
#include "application/web_apps/web_apps_feature.h"

namespace vantrel {

// Works on whichever registry the caller hands in, so a separate one can be filled without
// touching the process's own. Adding a feature takes its header above and one call in this list,
// and the place of that call decides when its watches are subscribed relative to the others.
void registerFeatures(FeatureRegistry& r) {
  // The service watches are subscribed in this order.
  registerShellFeature(r);
  // Stands near the top, so session watches are subscribed before those of the account, chat,
  // notification and sync features further down. Moving it below any of them changes that order
  // without any compile error.
  registerSessionFeature(r);
  registerDeviceIssueLogBootstrap(r);
  registerFieldTelemetryFeature(r);
  registerShellScreensFeature(r);
  registerAccountFeature(r);
  registerAppUpdateFeature(r);
  registerHomeFeature(r);
  registerHomeScreenFeature(r);
  registerChatFeature(r);
  registerEmojiFeature(r);
  registerChatScreenFeature(r);
  registerCameraFeature(r);
  registerCapturePreviewFeature(r);
  registerCaptureEditorsFeature(r);
  registerStickerScreensFeature(r);
  registerAdminScreensFeature(r);
  registerDiagnosticsScreensFeature(r);
  registerFeedbackScreensFeature(r);
  registerSettingsPagesFeature(r);
  registerStorageSettingsFeature(r);
  registerSyncSettingsFeature(r);
  registerNotificationsSettingsFeature(r);
  registerAssistantScreensFeature(r);
  registerUploadFeature(r);
  registerWeatherFeature(r);
  registerWeatherScreensFeature(r);
  registerWallpaperScreensFeature(r);
  registerPetHealthFeature(r);
  registerPetsFeature(r);
  registerPetsScreensFeature(r);
  registerNudgesFeature(r);
  registerNotificationsFeature(r);
  // Comes after the session and chat registrations, so watches subscribed here follow theirs. This
  // feature deals with both sign-in and conversation changes, so keep it below them unless a
  // different subscription order is intended.
  registerE2eSyncFeature(r);
  registerE2eScreensFeature(r);
  registerVaultFeature(r);
  registerVaultTransferFeature(r);
  registerVaultScreensFeature(r);
  registerCarModeFeature(r);
  registerGalleryFeature(r);
  registerGalleryPickersFeature(r);
  registerMediaCacheFeature(r);
  registerMediaScreensFeature(r);
  registerMediaViewerFeature(r);
  registerReadAloudFeature(r);
  registerSpeechFeature(r);
  registerReadAloudSettingsFeature(r);
  registerPrivacyFeature(r);
  registerAppearanceFeature(r);
  registerAssistantFeature(r);
  registerJournalFeature(r);
  registerJournalScreensFeature(r);
  registerPetHealthScreensFeature(r);
  registerWebAppsFeature(r);
  registerKeyboardFeature(r);
  registerKeyboardSettingsFeature(r);
  registerKeyboardHostFeature(r);
  registerWhiteboardFeature(r);
  registerWhiteboardScreensFeature(r);
  // Last in the list, so whatever it subscribes comes after the watches of all the other features.
  // A call appended below this one would take over that last place.
  registerSettingsSyncFeature(r);
}

// Can be called from several start-up paths: once the registry is marked, a further call does
// nothing but the check.
void ensureFeaturesRegistered() {
  auto& r = featureRegistry();
  // The mark belongs to the registry and is not a static in this function, so the decision follows
  // the state of the registry in place and not how often this function has run.
  if (r.filled()) return;
  registerFeatures(r);
  // Set only after the whole list has run. Until then filled() is still false, so a register
  // function must not call ensureFeaturesRegistered itself: that would start the list again from
  // the top.
  r.markFilled();
}

}  // namespace vantrel
