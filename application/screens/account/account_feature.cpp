#include "application/screens/account/account_feature.h"

#include "application/core/shell/feature_registry.h"
#include "application/screens/account/sessions_screen.h"
#include "application/screens/account/settings_mfa_screen.h"
#include "application/screens/account/setup_screen.h"
#include "application/widgets/account/biometric_enrollment_listener.h"
#include "application/widgets/account/password_reset_request_listener.h"
#include "application/widgets/shell/app_identity_icon.h"

namespace vantrel {

void registerAccountFeature(FeatureRegistry& r) {
  r.registerPage<SetupScreen>();
  // The sign-in screen's icon is the largest picture a start to it decodes: a worker has it
  // ready by the time the screen is built instead of the main loop decoding it then.
  r.addLaunchWork(LaunchPhase::beforeSession, [](const LaunchContext&) {
    preloadIdentityIcon(appIdentityOption(0), false, identityIconPixels(SetupScreen::kIconSize));
  });
  r.registerPage<SessionsScreen>();
  r.registerPage<SettingsMfaScreen>();
  r.addRootLayer("BiometricEnrollmentListener", [](Gtk::Widget& content) -> Gtk::Widget& {
    auto* l = Gtk::make_managed<BiometricEnrollmentListener>();
    l->setChild(content);
    return *l;
  });
  r.addRootLayer("PasswordResetRequestListener", [](Gtk::Widget& content) -> Gtk::Widget& {
    auto* l = Gtk::make_managed<PasswordResetRequestListener>();
    l->setChild(content);
    return *l;
  });
}

}  // namespace vantrel
