// The application's features fit together: every start-up step has exactly one owner, no page or
// layer is claimed twice, and the pages the shell opens by itself exist.
#include "application/features.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "application/core/assistant_location/orlaine_location_prefs.h"
#include "application/core/data/connections_notifier.h"
#include "application/core/data/conversations_notifier.h"
#include "application/core/data/deploy_warning_notifier.h"
#include "application/core/data/feedback_tickets_notifier.h"
#include "application/core/data/media_bank_notifier.h"
#include "application/core/data/message_store.h"
#include "application/core/data/orlaine_server_activity_notifier.h"
#include "application/core/data/pending_e2e_link_show_notifier.h"
#include "application/core/data/typing_notifier.h"
#include "application/core/data/users_notifier.h"
#include "application/core/home/home_module_sources.h"
#include "application/core/home/incoming_share_dispatch.h"
#include "application/core/nudges/nudges_feature.h"
#include "application/core/read_aloud/read_aloud_voice.h"
#include "application/core/session/app_feature_flags.h"
#include "application/core/session/pending_password_reset_notifier.h"
#include "application/core/shell/app_notices.h"
#include "application/core/shell/feature_registry.h"
#include "application/core/transport/socket_service.h"
#include "application/core/upload/media_upload_port.h"
#include "support/app_ports.h"

using namespace vantrel;

// Start-up steps are numbered from 1 to kPreloadStepCount, and each feature claims its own.
// Looking at the owners of each number finds both kinds of mistake: a step nobody claims has 0
// owners, a step claimed twice has 2.
TEST(Features, EveryPreloadStepHasExactlyOneOwnerInOrder) {
  FeatureRegistry r;
  registerFeatures(r);
  // The message after << is evaluated only when the check fails, and then the list has at least
  // one entry, so front() is never called on an empty list.
  EXPECT_TRUE(r.problems().empty()) << r.problems().front();
  for (int n = 1; n <= kPreloadStepCount; ++n) {
    SCOPED_TRACE(n);
    EXPECT_EQ(r.preloadStepOwners(n).size(), 1u);
  }
  const auto steps = r.preloadSteps();
  // This has to be an ASSERT: with fewer steps the fixed indices below would read past the end of
  // the vector.
  ASSERT_EQ(steps.size(), static_cast<size_t>(kPreloadStepCount));
  // The owners the start-up order names, a sample at each end and in between.
  EXPECT_EQ(steps[0].owner, "pet map tile cache");
  // The vector counts from 0 and the steps from 1, so index 1 is step 2 and index 10 is step 11.
  // Moving a step to another number means changing the owner expected here.
  EXPECT_EQ(steps[1].owner, "app identity");
  EXPECT_EQ(steps[10].owner, "car mode Bluetooth");
  EXPECT_EQ(steps[21].owner, "session position");
  EXPECT_EQ(steps[28].owner, "language");
}

// Pages are found by their type name as text, so renaming one in its feature without changing the
// places that open it would show only at run time. This list makes such a change fail here.
TEST(Features, ShellPagesAndLayersAreRegisteredOnce) {
  FeatureRegistry r;
  registerFeatures(r);
  EXPECT_TRUE(r.problems().empty());
  for (const char* type :
       {"SplashScreen", "HomeScreen", "SetupScreen", "AppUpdateScreen", "SessionsScreen", "SettingsMfaScreen",
        "SettingsE2eKeyScreen", "NewGroupScreen", "ChatScreen", "ForwardScreen", "ChatLinksScreen", "ChatSearchScreen", "ChatMediaGridScreen",
        "StickerLabelsScreen", "SettingsAdminScreen", "PeopleScreen", "FileExplorerScreen", "GalleryAlbumScreen", "GroupInfoScreen",
        "MediaGalleryScreen", "ImageViewerScreen", "VideoPlayerScreen", "PdfViewerScreen", "TextFileViewerScreen",
        "LocationViewerScreen", "SettingsAppStyleScreen", "SettingsPrivacyScreen", "OrlaineLocationPeeksScreen",
        "SettingsInAppKeyboardScreen", "KeyboardShortcutsScreen", "UtDeviceGalleryPickerScreen", "SettingsScreen",
        "LanguageSettingsScreen", "SettingsFunFactsScreen", "SettingsProfileScreen",
        "SettingsThisDeviceScreen", "SettingsStorageScreen", "SettingsSyncScreen", "SettingsNotificationsScreen",
        "SettingsCameraScreen", "AvatarCropScreen", "ImageCropEditorScreen", "ImageDrawEditorScreen",
        "E2eLinkDeviceScreen", "SettingsE2eBackupScreen",
        "PersonalVaultScreen", "NotesScreen", "JournalNoteEditorScreen", "JournalChecklistEditorScreen",
        "JournalTicketDetailScreen", "JournalTicketPreviewScreen", "SettingsJournalScreen", "JournalShareToChatScreen",
        "SettingsReadAloudScreen", "SettingsCarScreen", "KittenHealthListScreen", "KittenHealthDetailScreen",
        "KittenDailyActivityScreen", "KittenWeightDataScreen", "KittenWeightActivityDataScreen",
        "BoardScreen", "BoardImagePlacementScreen", "BoardShareToChatScreen", "WeatherScreen",
        "WallpaperStoreScreen", "AdminWallpapersScreen", "KittenTrackingScreen", "AdminScreen",
        "AdminFeatureFlagsScreen", "AdminClientCutoffScreen", "BackgroundJobsDebugScreen",
        "AdminCrashReportsScreen", "AdminSeasonalPreviewScreen"}) {
    SCOPED_TRACE(type);
    const auto* page = r.page(type);
    // A missing page ends the test here, because the next line reads through the pointer. The
    // builder is checked too, as an entry without one could be found but not opened.
    ASSERT_TRUE(page);
    EXPECT_TRUE(page->build);
  }
  // The list above names 73 pages, fewer than are registered; the exact total also notices a page
  // added or lost outside it. Whoever adds a page raises this number.
  EXPECT_EQ(r.pages().size(), 97u);
  EXPECT_TRUE(r.rootListener("BiometricEnrollmentListener"));
  EXPECT_TRUE(r.rootListener("PasswordResetRequestListener"));
  EXPECT_TRUE(r.rootListener("E2eLinkShowCodeListener"));
  EXPECT_TRUE(r.rootLayer("VantrelKeyboardHost"));
  EXPECT_TRUE(r.rootLayer("LivePerfHudHost"));
}

// The inbound event names the server sends, each declared once by its owner: the shared state's
// notifiers name theirs next to them, features not built yet declare theirs in the registry.
TEST(Features, EveryInboundEventIsDeclaredOnceByItsOwner) {
  FeatureRegistry r;
  registerFeatures(r);
  // A vector keeps repeated names, which the check for duplicates relies on; collecting straight
  // into a set would hide them.
  std::vector<std::string> declared;
  for (const auto& s : r.realtimeSubscriptions()) declared.push_back(s.event);
  for (std::string_view n : {kMessageNew, kMessageEdited, kMessageDeleted, kMessageReacted, kReceiptRead,
                             kReceiptDelivered, kConversationNew, kConversationUpdated, kTyping, kPresenceUpdate,
                             kUserUpdated, kConnectionRequest, kConnectionUpdated, kOrlaineActivity, kOrlaineLocationPeek, kMediaBankChanged,
                             kE2eLinkShow, kFeedbackChanged, kDeployWarning, kPasswordResetRequest, kAppConfigUpdated})
    declared.emplace_back(n);
  // The set drops repeats, so its size falls below the vector's as soon as one name was declared
  // twice, be it within the registry or once in each place.
  const std::set<std::string> unique(declared.begin(), declared.end());
  EXPECT_EQ(unique.size(), declared.size()) << "an event is declared twice";
  const std::set<std::string> expected = {
      "message:new", "message:edited", "message:deleted", "message:reacted", "conversation:new",
      "conversation:updated", "typing", "presence:update", "receipt:read", "receipt:delivered", "user:updated",
      "connection:request", "connection:updated", "orlaine:location-peek", "tractive:update", "orlaine:activity",
      "mediabank:changed", "personalvault:changed", "e2e:link-vault:changed", "e2e:link:show", "journal:changed",
      "feedback:changed", "server:deploy-warning", "auth:password-reset", "settings_sync_updated",
      "web_apps_updated", "app_config_updated", "nudge:received", "whiteboard:stroke", "whiteboard:stroke:live",
      "whiteboard:undo", "whiteboard:clear", "whiteboard:blank", "whiteboard:restore", "whiteboard:viewport",
      "whiteboard:image:added", "whiteboard:image:updated", "whiteboard:image:removed"};
  // Equality works both ways: a missing event fails and so does an unlisted one. Of the 38 names,
  // 21 come from the constants above, so the registry has to supply the other 17.
  EXPECT_EQ(unique, expected);
  // This name must not be declared as an event from the server. The check still holds if someone
  // adds it to a feature and to the expected list alike.
  EXPECT_FALSE(unique.contains(std::string(SocketService::kUnstreamedEvent)));
}

// State code reaches the layers above it only through ports; registering the features installs
// every one of them, so the program never runs with a port missing.
TEST(Features, RegistrationInstallsEveryPortOfTheStateCode) {
  // The ports are shared by the whole program and may still be set from an earlier test. They are
  // emptied first, so that whatever is found afterwards was put there by registerFeatures.
  setAppNoticeSink(nullptr);
  setMediaUploadPort(nullptr);
  (void)setReadAloudVoice(nullptr);
  setNudgeBanner(nullptr);
  setShareAlbumPayloadLoader(nullptr);
  FeatureRegistry r;
  registerFeatures(r);
  EXPECT_TRUE(appNoticeSink());
  EXPECT_TRUE(installedMediaUploadPort());
  // The setter hands back the voice it replaces, which is how the test learns that one was
  // installed; the call also removes that voice again.
  EXPECT_TRUE(setReadAloudVoice(nullptr)) << "a system voice was installed";
  EXPECT_TRUE(nudgeBanner());
  EXPECT_TRUE(shareAlbumPayloadLoader());
  // Registration has put the real ports in place and the line above has cleared the voice, so the
  // test versions are installed again for the tests that follow.
  testsupport::installAppPorts();
}
