/*
 * Adds the account pages and two root listeners to the feature registry it is given.
 */
#include "application/screens/account/account_feature.h"

#include "application/core/shell/feature_registry.h"
#include "application/screens/account/sessions_screen.h"
#include "application/screens/account/settings_mfa_screen.h"
#include "application/screens/account/setup_screen.h"
#include "application/widgets/account/biometric_enrollment_listener.h"
#include "application/widgets/account/password_reset_request_listener.h"

namespace vantrel {

void registerAccountFeature(FeatureRegistry& r) {
  r.registerPage<SetupScreen>();
  r.registerPage<SessionsScreen>();
  r.registerPage<SettingsMfaScreen>();
  // The factory is only stored here; the widget is created when the registry calls it. A managed
  // widget is owned by the container it is added to, so whoever receives the reference must not
  // delete it.
  r.addRootListener("BiometricEnrollmentListener",
                    []() -> Gtk::Widget& { return *Gtk::make_managed<BiometricEnrollmentListener>(); });
  r.addRootListener("PasswordResetRequestListener",
                    []() -> Gtk::Widget& { return *Gtk::make_managed<PasswordResetRequestListener>(); });
}

}  // namespace vantrel
