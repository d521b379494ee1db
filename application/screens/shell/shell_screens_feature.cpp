/*
 * Installs the notice sink and registers the splash page with its own factory.
 */
#include "application/screens/shell/shell_screens_feature.h"

#include "application/core/common/app_provider_container.h"
#include "application/core/shell/app_identity.h"
#include "application/core/shell/feature_registry.h"
#include "application/screens/shell/splash_screen.h"
#include "application/widgets/shell/app_notice_sink.h"

namespace vantrel {

void registerShellScreensFeature(FeatureRegistry& r) {
  installAppNoticeSink();
  // A factory is needed because the constructor takes arguments; the identity is read when the
  // page is created, not at registration.
  r.registerPage<SplashScreen>([](const AppPage&) {
    return Gtk::make_managed<SplashScreen>(appProviderContainer().read(appIdentityProvider), true);
  });
}

}  // namespace vantrel
