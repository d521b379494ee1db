// Every page a signed-in user opens from the home and the settings, walked for buttons that show
// only an icon (or a drawing) and no tooltip: a pointer user hovering them learns nothing.
#include "support/icon_buttons.h"
#include "tests/application/screens/home/home_screen_gui_fixture.h"

using namespace vantrel;
using testsupport::pumpUntilDone;
using testsupport::pumpUntilIdle;
using namespace home_screen_gui;

TEST_F(HomeGuiTest, IconButtonsOfEveryPageWithoutArgumentsSayWhatTheyDoOnHover) {
  layout(AppLayoutPreference::mobile);
  signIn("demo1@example.com");
  auto& home = showHome();
  ASSERT_TRUE(listShows(home, "Demo Two"));
  const char* types[] = {
      "PeopleScreen", "SessionsScreen", "SettingsMfaScreen", "SettingsE2eKeyScreen", "SettingsE2eBackupScreen",
      "SettingsPrivacyScreen", "SettingsProfileScreen", "SettingsThisDeviceScreen", "SettingsSyncScreen",
      "SettingsNotificationsScreen", "SettingsCameraScreen", "LanguageSettingsScreen",
      "SettingsInAppKeyboardScreen", "KeyboardShortcutsScreen", "SettingsJournalScreen", "SettingsReadAloudScreen",
      "SettingsCarScreen", "SettingsAdminScreen", "MediaGalleryScreen", "FileExplorerScreen", "PersonalVaultScreen",
      "NotesScreen", "KittenHealthListScreen", "BoardScreen", "WeatherScreen", "WallpaperStoreScreen",
      "KittenTrackingScreen", "AdminScreen", "AdminFeatureFlagsScreen", "AdminClientCutoffScreen",
      "BackgroundJobsDebugScreen", "AdminCrashReportsScreen", "AdminSeasonalPreviewScreen", "AdminWallpapersScreen",
      "NewGroupScreen", "ChatLinksScreen",
  };
  // Left out: the fun facts page, whose glow pulses without end, so the display never settles
  // for the walk's wait (its only icon button is the app bar's back button, walked on other pages).
  std::string found;
  for (const char* type : types) {
    SCOPED_TRACE(type);
    popToHome(appNavigator());
    ASSERT_TRUE(pumpUntilDone([&] { return dynamic_cast<HomeScreen*>(app_->visiblePage()) != nullptr; }));
    pushAppPage(appNavigator(), AppPage{type, {}}).detach();
    ASSERT_TRUE(pumpUntilDone([&] {
      Gtk::Widget* page = app_->visiblePage();
      return page && dynamic_cast<HomeScreen*>(page) == nullptr && page->get_mapped();
    })) << found;
    ASSERT_TRUE(pumpUntilIdle());
    for (const auto& b : testsupport::iconButtonsWithoutTooltip(GTK_WIDGET(window_->gobj())))
      found += std::string(type) + ": " + b + "\n";
  }
  EXPECT_EQ(found, "");
}
