#include "application/core/shell/shell_feature.h"

#include "application/core/shell/app_identity.h"
#include "application/core/shell/app_theme_mode.h"
#include "application/core/shell/feature_registry.h"
#include "application/core/shell/layout_mode.h"
#include "application/core/shell/session_position.h"
#include "application/core/transport/device_info.h"
#include "application/l10n/app_localizations.h"
#include "platform/state/providers.h"

namespace vantrel {

namespace {

using platform::state::ProviderContainer;

platform::Task<void> identityStep(ProviderContainer&) { preloadAppIdentityIndex(co_await loadSavedIdentityIndex()); }

platform::Task<void> sessionPositionStep(ProviderContainer&) { co_await preloadSessionRestoreState(); }

// The layout and the colour table: both shape the first frames.
platform::Task<void> layoutStep(ProviderContainer& c) {
  preloadAppLayoutPreference(co_await loadSavedAppLayoutPreference());
  const AppThemeMode theme = loadSavedAppThemeMode();
  preloadAppThemeMode(theme);
  if (c.exists(appThemeModeProvider)) platform::state::notifierOf(c, appThemeModeProvider).set(theme);
}

platform::Task<void> languageStep(ProviderContainer& c) {
  auto language = co_await loadSavedAppLanguage();
  preloadAppLanguage(language);
  // The language notifier may already exist (the root view watches the locale).
  if (c.exists(appLanguageProvider)) platform::state::notifierOf(c, appLanguageProvider).hydrate(language);
}

}  // namespace

void registerShellFeature(FeatureRegistry& r) {
  // The device identity (sign-in, refresh, socket) names the platform by the shell's full
  // Ubuntu Touch session test; the transport below the shell cannot reach it by itself.
  r.addLaunchWork(LaunchPhase::first, [](const LaunchContext&) { DeviceInfo::setUbuntuTouchSessionTest(isUbuntuTouchSession); });
  r.addPreloadStep(2, "app identity", identityStep);
  r.addPreloadStep(22, "session position", sessionPositionStep);
  r.addPreloadStep(23, "layout mode", layoutStep);
  r.addPreloadStep(29, "language", languageStep);
}

}  // namespace vantrel
