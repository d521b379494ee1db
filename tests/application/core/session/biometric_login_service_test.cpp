/*
 * Checks biometric sign-in on a platform without device support, using temporary preferences and a
 * storage whose backend is `NoKeyring`. Enabling writes the address and password to the storage
 * and turns a preference on; disabling removes both and turns it off. The fixture swaps in its own
 * preferences instance and puts the former one back at the end.
 */
#include <gtest/gtest.h>

#include <memory>

#include "application/core/secure_storage/app_secure_storage.h"
#include "application/core/session/biometric_login_service.h"
#include "support/no_keyring.h"
#include "application/l10n/app_localizations.h"
#include "platform/async/async.h"
#include "platform/prefs/preferences.h"
#include "support/test_env.h"

using namespace vantrel;
using platform::blockOn;

namespace {

using testsupport::NoKeyring;

class BiometricTest : public ::testing::Test {
 protected:
  BiometricTest() {
    previous_ = platform::prefs::Preferences::setInstanceForTesting(&prefs_);
    // The support answer is cached across service objects, so one left by an earlier test could
    // decide this one.
    BiometricLoginService::resetSupportCacheForTesting();
  }
  ~BiometricTest() override { platform::prefs::Preferences::setInstanceForTesting(previous_); }

  testsupport::TempDir dir_;
  // `dir_` must stay declared above, as its path is used here; likewise `storage_` must precede
  // `service_`.
  platform::prefs::Preferences prefs_{dir_.path() / "prefs.json", {.writeInBackground = false}};
  platform::prefs::Preferences* previous_ = nullptr;
  AppSecureStorage storage_{std::make_unique<NoKeyring>()};
  BiometricLoginService service_{&storage_};
  const AppLocalizations& l10n_ = AppLocalizations::of();
};

TEST_F(BiometricTest, DormantOnThisPlatformAndNothingStoredMeansNotEnabled) {
  // The second round checks that a repeated question gets the same answer.
  for (int i = 0; i < 2; ++i) EXPECT_FALSE(blockOn(service_.isDeviceSupported()));
  EXPECT_FALSE(blockOn(service_.isEnabled()));
  EXPECT_EQ(blockOn(service_.tryUnlock(l10n_)).outcome, BiometricUnlockOutcome::notEnabled);
  EXPECT_EQ(toString(BiometricUnlockOutcome::missingVault), "BiometricUnlockOutcome.missingVault");
}

TEST_F(BiometricTest, EnableStoresTheAddressLowerCasedAndTrimmedAndDisableForgetsBoth) {
  // Only the address is normalised; the password keeps its case and outer spaces.
  blockOn(service_.enable("  Demo.One@Example.COM ", " pass Word "));
  EXPECT_EQ(blockOn(storage_.read(kBiometricEmailKey)), "demo.one@example.com");
  EXPECT_EQ(blockOn(storage_.read(kBiometricPasswordKey)), " pass Word ");
  EXPECT_TRUE(blockOn(service_.isEnabled()));

  blockOn(service_.disable());
  EXPECT_FALSE(blockOn(storage_.read(kBiometricEmailKey)).has_value());
  EXPECT_FALSE(blockOn(storage_.read(kBiometricPasswordKey)).has_value());
  EXPECT_EQ(prefs_.getBool(kBiometricEnabledPref), false);
}

TEST_F(BiometricTest, SignInLabelFollowsTheStrongestKind) {
  // Face wins although it is listed second, so order does not decide.
  EXPECT_EQ(BiometricLoginService::signInLabel(l10n_, {BiometricKind::fingerprint, BiometricKind::face}),
            "Sign in with Face ID");
  EXPECT_EQ(BiometricLoginService::signInLabel(l10n_, {BiometricKind::fingerprint}), "Sign in with fingerprint");
  EXPECT_EQ(BiometricLoginService::signInLabel(l10n_, {}), "Sign in with biometrics");
}

}  // namespace
