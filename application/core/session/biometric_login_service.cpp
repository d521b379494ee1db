/*
 * Keeps a sign-in's e-mail and password in the secure store, with a flag in the preferences that
 * says whether they may be used. enable() and disable() change the flag after the stored entries,
 * and tryUnlock() goes through the flag, the device check and the entries in that order. Since
 * authenticate() answers false here, tryUnlock() ends in notEnabled or cancelled and does not get
 * as far as reading the password.
 */
#include "application/core/session/biometric_login_service.h"

#include <glib.h>

#include <algorithm>
#include <cctype>

#include "application/core/common/text_trim.h"
#include "application/core/secure_storage/app_secure_storage.h"
#include "application/core/data/state_io.h"
#include "application/l10n/app_localizations.h"
#include "platform/prefs/preferences.h"

namespace vantrel {
namespace {

// Shared by all service instances in the process; empty until isDeviceSupported() is first asked.
std::optional<bool> g_supportCache;

std::string lowerTrimmed(const std::string& s) {
  std::string out = asciiLowered(trimmedText(s));
  return out;
}

bool has(const std::vector<BiometricKind>& kinds, BiometricKind k) {
  return std::find(kinds.begin(), kinds.end(), k) != kinds.end();
}

}  // namespace

std::string toString(BiometricUnlockOutcome outcome) {
  switch (outcome) {
    case BiometricUnlockOutcome::success: return "BiometricUnlockOutcome.success";
    case BiometricUnlockOutcome::cancelled: return "BiometricUnlockOutcome.cancelled";
    case BiometricUnlockOutcome::notEnabled: return "BiometricUnlockOutcome.notEnabled";
    case BiometricUnlockOutcome::missingVault: return "BiometricUnlockOutcome.missingVault";
  }
  // The cases above cover each enumerator; this is reached only by a value cast from outside the
  // enumeration.
  return "BiometricUnlockOutcome.notEnabled";
}

BiometricLoginService::BiometricLoginService(AppSecureStorage* storage) : storage_(storage) {}

// Resolved at each use and not in the constructor, so creating a service without its own store
// does not yet touch the process-wide one.
AppSecureStorage& BiometricLoginService::storage() { return storage_ ? *storage_ : appSecureStorage(); }

void BiometricLoginService::resetSupportCacheForTesting() { g_supportCache.reset(); }

platform::Task<bool> BiometricLoginService::isDeviceSupported() {
  // No biometric interface exists on this platform.
  if (!g_supportCache) g_supportCache = false;
  return platform::readyTask(*g_supportCache);
}

// Needs both the flag and a non-empty stored e-mail. The flag is tested first, which spares a read
// of the secure store when it is unset or false. The password is not looked at here; tryUnlock()
// finds out whether it is missing.
platform::Task<bool> BiometricLoginService::isEnabled() {
  if (platform::prefs::Preferences::instance().getBool(kBiometricEnabledPref) != true) co_return false;
  auto t = storage().read(kBiometricEmailKey);
  auto email = co_await std::move(t);
  co_return email && !email->empty();
}

// The flag comes last: if either write throws, a first enrolment stays disabled instead of
// pointing at half-stored credentials.
platform::Task<void> BiometricLoginService::enable(std::string email, std::string password) {
  auto w1 = storage().write(kBiometricEmailKey, lowerTrimmed(email));
  co_await std::move(w1);
  auto w2 = storage().write(kBiometricPasswordKey, password);
  co_await std::move(w2);
  platform::prefs::Preferences::instance().setBool(kBiometricEnabledPref, true);
}

// Deletes the e-mail first, so even if the second deletion throws and the flag stays true,
// isEnabled() already answers false for want of an e-mail.
platform::Task<void> BiometricLoginService::disable() {
  auto d1 = storage().deleteKey(kBiometricEmailKey);
  co_await std::move(d1);
  auto d2 = storage().deleteKey(kBiometricPasswordKey);
  co_await std::move(d2);
  platform::prefs::Preferences::instance().setBool(kBiometricEnabledPref, false);
}

platform::Task<bool> BiometricLoginService::authenticate(const AppLocalizations& l10n,
                                                         std::optional<std::string> localizedReason) {
  std::string reason = localizedReason ? *localizedReason
                       : l10n.isHungarian() ? "Oldd fel a Vantrel-t a bejelentkezéshez"
                                            : "Unlock Vantrel to sign in";
  (void)reason;
  // Without a device interface the check is refused.
  const bool answer = false;
  g_debug("BiometricLoginService.authenticate: %s", answer ? "true" : "false");
  return platform::readyTask(answer);
}

// The order matters: the password is read only after the device check has passed. Outcomes other
// than success carry no credentials, because their results set the outcome field alone.
platform::Task<BiometricUnlockResult> BiometricLoginService::tryUnlock(const AppLocalizations& l10n) {
  auto en = isEnabled();
  if (!co_await std::move(en)) co_return BiometricUnlockResult{.outcome = BiometricUnlockOutcome::notEnabled};
  auto au = authenticate(l10n);
  if (!co_await std::move(au)) co_return BiometricUnlockResult{.outcome = BiometricUnlockOutcome::cancelled};
  auto r1 = storage().read(kBiometricEmailKey);
  auto email = co_await std::move(r1);
  auto r2 = storage().read(kBiometricPasswordKey);
  auto password = co_await std::move(r2);
  if (email && !email->empty() && password && !password->empty()) {
    co_return BiometricUnlockResult{email, BiometricUnlockOutcome::success, password};
  }
  // An incomplete pair cannot sign anyone in, so the rest is removed too. With an e-mail but no
  // password this call gives missingVault, and the next one gives notEnabled.
  auto d = disable();
  co_await std::move(d);
  co_return BiometricUnlockResult{.outcome = BiometricUnlockOutcome::missingVault};
}

platform::Task<std::vector<BiometricKind>> BiometricLoginService::availableTypes() {
  return platform::readyTask(std::vector<BiometricKind>{});
}

// Face wins over fingerprint when both are listed. An empty list, or one with only iris, strong or
// weak, gets the general wording.
std::string BiometricLoginService::signInLabel(const AppLocalizations& l10n, const std::vector<BiometricKind>& kinds) {
  const bool hu = l10n.isHungarian();
  if (has(kinds, BiometricKind::face)) return hu ? "Bejelentkezés Face ID-val" : "Sign in with Face ID";
  if (has(kinds, BiometricKind::fingerprint)) return hu ? "Bejelentkezés ujjlenyomattal" : "Sign in with fingerprint";
  return hu ? "Bejelentkezés biometriával" : "Sign in with biometrics";
}

const platform::state::NotifierProvider<BiometricEnrollmentNotifier> biometricEnrollmentProvider(
    {.name = "biometricEnrollmentProvider"});
const platform::state::NotifierProvider<BiometricLoginServiceHolder> biometricLoginServiceProvider(
    {.name = "biometricLoginServiceProvider"});

}  // namespace vantrel
