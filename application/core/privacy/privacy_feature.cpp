/*
 * Caches the stored screen-capture switch and registers the step that loads it and passes it to
 * the notifier.
 */
#include "application/core/privacy/privacy_feature.h"

#include "application/core/common/pref_reads.h"
#include "application/core/privacy/screen_security.h"
#include "application/core/shell/feature_registry.h"
#include "application/core/shell/preloaded_value.h"
#include "platform/state/state.h"

namespace vantrel {

namespace {

PreloadedValue<bool>& screenSecurity() {
  static PreloadedValue<bool> v(true);
  return v;
}

// The cached value is set first because the notifier's build() reads it; hydrate then updates a
// notifier built earlier. Hydrating changes the state only and writes nothing back.
platform::Task<void> screenSecurityStep(platform::state::ProviderContainer& c) {
  screenSecurity().set(loadSavedScreenSecurityEnabled());
  platform::state::notifierOf(c, screenSecurityProvider).hydrate(screenSecurity().get());
  co_return;
}

}  // namespace

bool loadSavedScreenSecurityEnabled() { return storedFlag(kScreenSecurityPrefKey, true); }
bool preloadedScreenSecurityEnabled() { return screenSecurity().get(); }

void registerPrivacyFeature(FeatureRegistry& r) {
  r.addPreloadStep(12, "screen capture protection", screenSecurityStep);
}

}  // namespace vantrel
