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
  std::weak_ptr<bool> alive = alive_;
  scope_.listen(biometricEnrollmentProvider,
                [this, alive](const std::optional<BiometricEnrollmentOffer>*,
                              const std::optional<BiometricEnrollmentOffer>& next) {
                  if (!next) return;
                  deferAfterFrame([this] { maybeShowOffer().detach(); },
                                  [alive] { return !alive.expired() && *alive.lock(); });
                });
}

BiometricEnrollmentListener::~BiometricEnrollmentListener() { *alive_ = false; }

void BiometricEnrollmentListener::setChild(Gtk::Widget& child) { pack_start(child, Gtk::PACK_EXPAND_WIDGET); }

platform::Task<void> BiometricEnrollmentListener::maybeShowOffer() {
  auto alive = alive_;
  if (dialogShowing_) co_return;
  auto offer = appProviderContainer().read(biometricEnrollmentProvider);
  if (!offer) co_return;
  auto* service = appProviderContainer().read(biometricLoginServiceProvider);
  auto supported = service->isDeviceSupported();
  if (!co_await std::move(supported)) {
    if (*alive) offers().clear();
    co_return;
  }
  auto enabled = service->isEnabled();
  if (co_await std::move(enabled)) {
    if (*alive) offers().clear();
    co_return;
  }
  if (!*alive || dialogShowing_ || !appNavigator().host()) co_return;
  const auto& l10n = AppLocalizations::of();
  dialogShowing_ = true;
  auto ask = showAppConfirmDialog(this, l10n.biometricOfferTitle(), l10n.biometricOfferEnable(),
                                  l10n.biometricOfferMessage(), l10n.biometricOfferNotNow(), false,
                                  "auth-fingerprint-symbolic");
  auto answer = co_await std::move(ask);
  offers().clear();
  if (!*alive) co_return;
  dialogShowing_ = false;
  if (!answer.value_or(false)) co_return;
  auto check = service->authenticate(l10n, l10n.biometricEnableReason());
  if (!co_await std::move(check) || !*alive) co_return;
  auto store = service->enable(offer->email, offer->password);
  co_await std::move(store);
  if (*alive) AppToast::success(this, l10n.biometricEnabled());
}

}  // namespace vantrel
