#include "application/core/privacy/screen_security.h"

#include "application/core/privacy/privacy_feature.h"
#include "platform/async/guarded.h"
#include "platform/prefs/preferences.h"

namespace vantrel {

bool ScreenSecurityNotifier::build() { return preloadedScreenSecurityEnabled(); }

platform::Task<void> ScreenSecurityNotifier::setEnabled(bool on) {
  setState(on);
  auto& prefs = platform::prefs::Preferences::instance();
  prefs.setBool(kScreenSecurityPrefKey, on);
  auto flushed = prefs.flush();
  co_await platform::guarded(*this, std::move(flushed));
}

const platform::state::NotifierProvider<ScreenSecurityNotifier> screenSecurityProvider({.name = "screenSecurityProvider"});

const platform::state::Provider<bool> screenSecurityEffectiveProvider(
    [](platform::state::Ref& ref) { return ref.watch(screenSecurityProvider); }, {.name = "screenSecurityEffectiveProvider"});

}  // namespace vantrel
