#include "application/prefs_bootstrap.h"

#include "application/core/session/app_feature_flags.h"
#include "application/core/shell/app_identity.h"
#include "application/core/chat/prefs/chat_prefs.h"
#include "application/core/shell/layout_mode.h"
#include "application/core/shell/session_position.h"
#include "application/core/shell/shell_hooks.h"
#include "application/startup_prefs.h"
#include "application/core/shell/window_focus.h"
#include "application/l10n/app_localizations.h"

namespace vantrel {

namespace {

using platform::state::ProviderContainer;

platform::Task<void> identityStep(ProviderContainer&) {
  preloadAppIdentityIndex(co_await loadSavedIdentityIndex());
}

platform::Task<void> petTrackingCacheStep(ProviderContainer&) {
  startupPreloads().kittenTrackingCache = loadKittenTrackingCache();
  co_return;
}

platform::Task<void> vaultStep(ProviderContainer&) {
  startupPreloads().vaultVideoUploadMode = loadSavedVaultVideoUploadMode();
  co_return;
}

platform::Task<void> readAloudStep(ProviderContainer&) {
  startupPreloads().readAloud = loadSavedReadAloudPrefs();
  co_return;
}

// The car-mode values live in the car-mode file, which its owner reads; hydration stays here.
platform::Task<void> carModeBluetoothStep(ProviderContainer& c) {
  if (shellHooks().hydrateCarReadingPrefs) shellHooks().hydrateCarReadingPrefs(c);
  co_return;
}

// On this platform nothing can block screen capture; the value is kept for the settings.
platform::Task<void> screenSecurityStep(ProviderContainer&) {
  startupPreloads().screenSecurityEnabled = loadSavedScreenSecurityEnabled();
  co_return;
}

platform::Task<void> homeStep(ProviderContainer& c) {
  startupPreloads().home = loadSavedHomeStartupPrefs();
  if (shellHooks().hydrateHomePrefs) shellHooks().hydrateHomePrefs(c);
  co_return;
}

platform::Task<void> seasonalStep(ProviderContainer&) {
  startupPreloads().seasonalTouchesEnabled = loadSavedSeasonalTouchesEnabled();
  startupPreloads().seasonalSnoozeEventKey = loadSavedSeasonalSnoozeEventKey();
  co_return;
}

platform::Task<void> weatherStep(ProviderContainer&) {
  startupPreloads().weatherLocation = loadSavedWeatherLocation();
  co_return;
}

platform::Task<void> homeChatCountStep(ProviderContainer&) {
  startupPreloads().lastVisibleChatCount = loadSavedLastVisibleChatCount();
  co_return;
}

platform::Task<void> assistantStep(ProviderContainer& c) {
  startupPreloads().morningRoutineEnabled = loadSavedMorningRoutineEnabled();
  if (shellHooks().hydrateMorningRoutine) shellHooks().hydrateMorningRoutine(c);
  co_return;
}

platform::Task<void> petMapLayersStep(ProviderContainer&) {
  const auto p = loadSavedPetMapStartupPrefs();
  startupPreloads().petMap.showGeofences = p.showGeofences;
  startupPreloads().petMap.showLabelZones = p.showLabelZones;
  co_return;
}

platform::Task<void> journalStep(ProviderContainer&) {
  startupPreloads().journal = loadSavedJournalStartupPrefs();
  co_return;
}

platform::Task<void> petTrackingPanelsStep(ProviderContainer&) {
  const auto p = loadSavedPetMapStartupPrefs();
  startupPreloads().petMap.dangerPanelEnabled = p.dangerPanelEnabled;
  startupPreloads().petMap.homeClassicLayout = p.homeClassicLayout;
  co_return;
}

platform::Task<void> webAppsStep(ProviderContainer&) {
  startupPreloads().webAppsCache = loadWebAppsCache();
  co_return;
}

platform::Task<void> inAppKeyboardStep(ProviderContainer& c) {
  startupPreloads().inAppKeyboard = loadSavedInAppKeyboardPrefs(deviceLanguageCode());
  if (shellHooks().hydrateInAppKeyboard) shellHooks().hydrateInAppKeyboard(c);
  co_return;
}

platform::Task<void> bubbleOutlineStep(ProviderContainer&) {
  startupPreloads().bubbleOutline = loadSavedBubbleOutlineSettings();
  co_return;
}

platform::Task<void> chatWallpaperStep(ProviderContainer&) {
  startupPreloads().wallpaperFitMode = loadSavedWallpaperFitMode();
  co_return;
}

platform::Task<void> sessionPositionStep(ProviderContainer&) { co_await preloadSessionRestoreState(); }

platform::Task<void> layoutStep(ProviderContainer&) {
  preloadAppLayoutPreference(co_await loadSavedAppLayoutPreference());
}

platform::Task<void> languageStep(ProviderContainer& c) {
  auto language = co_await loadSavedAppLanguage();
  preloadAppLanguage(language);
  // The language notifier may already exist (the root view watches the locale).
  if (c.exists(appLanguageProvider)) platform::state::notifierOf(c, appLanguageProvider).hydrate(language);
}

}  // namespace

platform::Task<void> appConfigurationStep(ProviderContainer&) {
  setPreloadedAppFeatureFlags(co_await loadSavedAppFeatureFlags());
}

std::vector<BootstrapStep>& bootstrapSteps() {
  static std::vector<BootstrapStep> steps = {
      {1, "pet map tile cache", {}},
      {2, "app identity", identityStep},
      {3, "pet tracking cache", petTrackingCacheStep},
      {4, "chat preferences", loadChatPreferenceStep},
      {5, "chat upload preferences", loadChatUploadPreferenceStep},
      {6, "personal vault", vaultStep},
      {7, "media prefetch", loadMediaPrefetchStep},
      {8, "chat bubble text", loadChatBubbleTextStep},
      {9, "car mode", {}},
      {10, "read aloud", readAloudStep},
      {11, "car mode Bluetooth", carModeBluetoothStep},
      {12, "screen capture protection", screenSecurityStep},
      {13, "home", homeStep},
      {14, "seasonal decor", seasonalStep},
      {15, "weather", weatherStep},
      {16, "home chat count", homeChatCountStep},
      {17, "assistant", assistantStep},
      {18, "pet map layers", petMapLayersStep},
      {19, "journal", journalStep},
      {20, "pet tracking panels", petTrackingPanelsStep},
      {21, "web apps", webAppsStep},
      {22, "session position", sessionPositionStep},
      {23, "layout mode", layoutStep},
      {24, "in-app keyboard", inAppKeyboardStep},
      {25, "bubble outline", bubbleOutlineStep},
      {26, "chat wallpaper", chatWallpaperStep},
      {27, "app configuration", appConfigurationStep},
      {28, "pet health", {}},
      {29, "language", languageStep},
  };
  return steps;
}

void setBootstrapStep(int number, std::function<platform::Task<void>(ProviderContainer&)> run) {
  for (auto& s : bootstrapSteps())
    if (s.number == number) s.run = std::move(run);
}

platform::Task<void> bootstrapPrefsAndDesktopWindow(ProviderContainer& container, std::vector<int>* trace) {
  // Copy: a step may install another owner's step while we run.
  const std::vector<BootstrapStep> steps = bootstrapSteps();
  for (const auto& step : steps) {
    if (trace) trace->push_back(step.number);
    if (step.run) co_await step.run(container);
  }
  deferAfterFrame([] {
    if (shellHooks().loadAnimatedEmojiPacks) shellHooks().loadAnimatedEmojiPacks();
  });
}

}  // namespace vantrel
