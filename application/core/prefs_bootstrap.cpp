/*
 * Runs the start-up steps one after another, in the order of a process-wide table. The steps
 * defined here load a saved value and hand it to its preload function; entries with an empty
 * function are slots for setBootstrapStep to fill. Owners must install their steps before the run
 * begins, because the runner works on a copy of the table. The emoji pack hook is deferred until
 * the steps are done.
 */
#include "application/core/prefs_bootstrap.h"

#include "application/core/app_feature_flags.h"
#include "application/core/app_identity.h"
#include "application/core/chat/prefs/chat_prefs.h"
#include "application/core/layout_mode.h"
#include "application/core/session_position.h"
#include "application/core/shell_hooks.h"
#include "application/core/window_focus.h"
#include "application/l10n/app_localizations.h"

namespace vantrel {

namespace {

using platform::state::ProviderContainer;

platform::Task<void> identityStep(ProviderContainer&) {
  preloadAppIdentityIndex(co_await loadSavedIdentityIndex());
}

platform::Task<void> sessionPositionStep(ProviderContainer&) { co_await preloadSessionRestoreState(); }

platform::Task<void> layoutStep(ProviderContainer&) {
  preloadAppLayoutPreference(co_await loadSavedAppLayoutPreference());
}

// A language notifier that already exists is hydrated directly; otherwise only the preloaded value
// is set.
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

// The run follows the position in the table, while the number is only the key for setBootstrapStep
// and the trace, so keep both in the same order.
std::vector<BootstrapStep>& bootstrapSteps() {
  static std::vector<BootstrapStep> steps = {
      {1, "pet map tile cache", {}},
      {2, "app identity", identityStep},
      {3, "pet tracking cache", {}},
      {4, "chat preferences", loadChatPreferenceStep},
      {5, "chat upload preferences", loadChatUploadPreferenceStep},
      {6, "personal vault", {}},
      {7, "media prefetch", loadMediaPrefetchStep},
      {8, "chat bubble text", loadChatBubbleTextStep},
      {9, "car mode", {}},
      {10, "read aloud", {}},
      {11, "car mode Bluetooth", {}},
      {12, "screen capture protection", {}},
      {13, "home", {}},
      {14, "seasonal decor", {}},
      {15, "weather", {}},
      {16, "home chat count", {}},
      {17, "assistant", {}},
      {18, "pet map layers", {}},
      {19, "journal", {}},
      {20, "pet tracking panels", {}},
      {21, "web apps", {}},
      {22, "session position", sessionPositionStep},
      {23, "layout mode", layoutStep},
      {24, "in-app keyboard", {}},
      {25, "bubble outline", {}},
      {26, "chat wallpaper", {}},
      {27, "app configuration", appConfigurationStep},
      {28, "pet health", {}},
      {29, "language", languageStep},
  };
  return steps;
}

// Replaces whatever the entry held, built-in steps included; a number that is not in the table is
// ignored. Numbers must stay unique, since run is moved into the first match.
void setBootstrapStep(int number, std::function<platform::Task<void>(ProviderContainer&)> run) {
  for (auto& s : bootstrapSteps())
    if (s.number == number) s.run = std::move(run);
}

platform::Task<void> bootstrapPrefsAndDesktopWindow(ProviderContainer& container, std::vector<int>* trace) {
  // Copy: a step may install another owner's step while we run.
  const std::vector<BootstrapStep> steps = bootstrapSteps();
  for (const auto& step : steps) {
    // Recorded before the step runs and also for an empty slot, so after an exception the last
    // number names the step that threw; the steps after it do not run.
    if (trace) trace->push_back(step.number);
    if (step.run) co_await step.run(container);
  }
  // The hook is looked up when the callback runs, so one set after this point is still called.
  deferAfterFrame([] {
    if (shellHooks().loadAnimatedEmojiPacks) shellHooks().loadAnimatedEmojiPacks();
  });
}

}  // namespace vantrel
