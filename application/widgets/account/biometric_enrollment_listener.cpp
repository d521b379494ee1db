#include "application/widgets/account/biometric_enrollment_listener.h"

#include "application/core/shell/app_navigator.h"
#include "application/core/common/app_provider_container.h"
#include "application/core/session/biometric_login_service.h"
#include "application/core/shell/window_focus.h"
#include "application/l10n/app_localizations.h"
#include "application/widgets/shell/app_dialog.h"
#include "application/widgets/shell/app_toast.h"

namespace vantrel {

namespace {

BiometricEnrollmentNotifier& offers() {
  return platform::state::notifierOf(appProviderContainer(), biometricEnrollmentProvider);
}

}  // namespace

BiometricEnrollmentListener::BiometricEnrollmentListener()
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), scope_(appProviderContainer()) {
  set_name("BiometricEnrollmentListener");
  scope_.listen(biometricEnrollmentProvider,
                [this](const std::optional<BiometricEnrollmentOffer>*,
                       const std::optional<BiometricEnrollmentOffer>& next) {
                  if (!next) return;
                  deferAfterFrame([this] { maybeShowOffer().detach(); },
                                  [life = life_.token()] { return !life.expired(); });
                });
}

BiometricEnrollmentListener::~BiometricEnrollmentListener() = default;

platform::Task<void> BiometricEnrollmentListener::maybeShowOffer() {
  if (dialogShowing_) co_return;
  auto offer = appProviderContainer().read(biometricEnrollmentProvider);
  if (!offer) co_return;
  auto* service = appProviderContainer().read(biometricLoginServiceProvider);
  auto supported = service->isDeviceSupported();
  if (!co_await platform::guarded(life_, std::move(supported))) {
    offers().clear();
    co_return;
  }
  auto enabled = service->isEnabled();
  if (co_await platform::guarded(life_, std::move(enabled))) {
    offers().clear();
    co_return;
  }
  if (dialogShowing_ || !appNavigator().host()) co_return;
  const auto& l10n = AppLocalizations::of();
  dialogShowing_ = true;
  auto ask = showAppConfirmDialog(this, l10n.biometricOfferTitle(), l10n.biometricOfferEnable(),
                                  l10n.biometricOfferMessage(), l10n.biometricOfferNotNow(), false,
                                  "auth-fingerprint-symbolic");
  // Not guarded: an answered offer is cleared even when the listener went away meanwhile.
  const auto life = life_.token();
  auto answer = co_await std::move(ask);
  offers().clear();
  if (life.expired()) co_return;
  dialogShowing_ = false;
  if (!answer.value_or(false)) co_return;
  auto check = service->authenticate(l10n, l10n.biometricEnableReason());
  if (!co_await platform::guarded(life_, std::move(check))) co_return;
  auto store = service->enable(offer->email, offer->password);
  co_await platform::guarded(life_, std::move(store));
  AppToast::success(this, l10n.biometricEnabled());
}

}  // namespace vantrel
