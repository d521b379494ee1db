#pragma once
// Biometric sign-in: remembers the e-mail and password of a password sign-in in the credential
// store and releases them after a device check. This platform has no biometric interface, so
// the support test answers false and only the clean-up paths (disable) ever act.
#include <optional>
#include <string>
#include <vector>

#include "platform/async/task.h"
#include "platform/state/providers.h"

namespace vantrel {

class AppLocalizations;
class AppSecureStorage;

enum class BiometricKind { face, fingerprint, iris, strong, weak };
enum class BiometricUnlockOutcome { success, cancelled, notEnabled, missingVault };
// "BiometricUnlockOutcome.<name>"
std::string toString(BiometricUnlockOutcome outcome);

struct BiometricUnlockResult {
  std::optional<std::string> email;
  BiometricUnlockOutcome outcome = BiometricUnlockOutcome::notEnabled;
  std::optional<std::string> password;
};

inline constexpr const char* kBiometricEmailKey = "biometric_login_email";
inline constexpr const char* kBiometricPasswordKey = "biometric_login_password";
inline constexpr const char* kBiometricEnabledPref = "biometric_login_enabled";

class BiometricLoginService {
 public:
  explicit BiometricLoginService(AppSecureStorage* storage = nullptr);  // null: appSecureStorage()

  platform::Task<bool> isDeviceSupported();
  platform::Task<bool> isEnabled();
  platform::Task<void> enable(std::string email, std::string password);
  platform::Task<void> disable();
  platform::Task<bool> authenticate(const AppLocalizations& l10n, std::optional<std::string> localizedReason = {});
  platform::Task<BiometricUnlockResult> tryUnlock(const AppLocalizations& l10n);
  platform::Task<std::vector<BiometricKind>> availableTypes();
  static std::string signInLabel(const AppLocalizations& l10n, const std::vector<BiometricKind>& kinds);

  // Tests reset the process-wide support answer.
  static void resetSupportCacheForTesting();

 private:
  AppSecureStorage& storage();
  AppSecureStorage* storage_;
};

// The credentials of the sign-in that produced an enrolment offer; memory only.
struct BiometricEnrollmentOffer {
  std::string email;
  std::string password;
  bool operator==(const BiometricEnrollmentOffer&) const = default;
};

class BiometricEnrollmentNotifier : public platform::state::Notifier<std::optional<BiometricEnrollmentOffer>> {
 public:
  std::optional<BiometricEnrollmentOffer> build() override { return std::nullopt; }
  void offer(std::string email, std::string password) {
    setState(BiometricEnrollmentOffer{std::move(email), std::move(password)});
  }
  void clear() { setState(std::nullopt); }
};

class BiometricLoginServiceHolder : public platform::state::Notifier<BiometricLoginService*> {
 public:
  BiometricLoginService* build() override { return &service_; }

 private:
  BiometricLoginService service_;
};

extern const platform::state::NotifierProvider<BiometricEnrollmentNotifier> biometricEnrollmentProvider;
extern const platform::state::NotifierProvider<BiometricLoginServiceHolder> biometricLoginServiceProvider;

}  // namespace vantrel
