#pragma once
// The text tables (English and Hungarian) and how the active one is chosen. Every user text is a
// member: a fixed text is a method without arguments, a text with placeholders takes them.
#include <memory>
#include <string>

#include "platform/async/task.h"
#include "platform/state/providers.h"

namespace vantrel {

class AppLocalizations {
 public:
  explicit AppLocalizations(std::string localeName) : localeName_(std::move(localeName)) {}
  virtual ~AppLocalizations() = default;
  const std::string& localeName() const { return localeName_; }
  bool isHungarian() const { return localeName_ == "hu"; }
  // Picks one of a pair that code keeps next to itself.
  const std::string& pick(const std::string& en, const std::string& hu) const { return isHungarian() ? hu : en; }

  // The table in force (the application locale in the process container).
  static const AppLocalizations& of();

  virtual std::string commonCancel() const = 0;
  virtual std::string commonToday() const = 0;
  virtual std::string commonYesterday() const = 0;
  virtual std::string commonHome() const = 0;
  virtual std::string commonLoading() const = 0;
  virtual std::string commonDismiss() const = 0;
  virtual std::string commonOk() const = 0;
  virtual std::string splashStartingVantrel() const = 0;
  virtual std::string settingsOpenLastTabOnStart() const = 0;

  virtual std::string presenceDriving() const = 0;
  virtual std::string presenceOnlineNow() const = 0;
  virtual std::string presenceSeenJustNow() const = 0;
  virtual std::string presenceSeenMinutesAgo(int minutes) const = 0;
  virtual std::string presenceSeenHoursAgoAt(int hours, const std::string& time) const = 0;
  virtual std::string presenceSeenYesterdayAt(const std::string& time) const = 0;
  virtual std::string presenceSeenOnDateAt(const std::string& date, const std::string& time) const = 0;
  virtual std::string presenceMinutesShort(int minutes) const = 0;
  virtual std::string presenceHoursShort(int hours) const = 0;

  virtual std::string appUpdatesAvailableTitle() const = 0;
  virtual std::string appUpdatesDownload() const = 0;
  virtual std::string appUpdatesInstallNow() const = 0;
  virtual std::string appUpdatesRestartNow() const = 0;
  virtual std::string appUpdatesCancelDownload() const = 0;
  virtual std::string appUpdatesSkipVersion() const = 0;
  virtual std::string appUpdatesOpenDownloads() const = 0;
  virtual std::string appUpdatesRollbackTitle() const = 0;
  virtual std::string appUpdatesRequiredMessage() const = 0;
  virtual std::string shareToMediaBankDone() const = 0;
  virtual std::string mediaBankSectionCount(int count) const = 0;
  virtual std::string readAloudLinkFromDomain(const std::string& domain) const = 0;
  virtual std::string readAloudIntroOpponentSays(const std::string& name) const = 0;
  virtual std::string carSpeechGroupSays(const std::string& name) const = 0;

  virtual std::string homeTitle() const = 0;
  virtual std::string setupTitle() const = 0;
  virtual std::string pageComingSoon() const = 0;

  // Sign-in, account and connection texts.
  virtual std::string setupTagline() const = 0;
  virtual std::string setupConnecting() const = 0;
  virtual std::string setupCantReachServer() const = 0;
  virtual std::string setupRetry() const = 0;
  virtual std::string setupDisplayName() const = 0;
  virtual std::string setupCreateAdmin() const = 0;
  virtual std::string setupOrUseEmailPassword() const = 0;
  virtual std::string setupSignIn() const = 0;
  virtual std::string setupEmail() const = 0;
  virtual std::string setupPassword() const = 0;
  virtual std::string biometricNotSetUp() const = 0;
  virtual std::string biometricSavedSignInExpired() const = 0;
  virtual std::string biometricOfferTitle() const = 0;
  virtual std::string biometricOfferMessage() const = 0;
  virtual std::string biometricOfferEnable() const = 0;
  virtual std::string biometricOfferNotNow() const = 0;
  virtual std::string biometricEnableReason() const = 0;
  virtual std::string biometricEnabled() const = 0;
  virtual std::string offlineReconnecting() const = 0;
  virtual std::string offlineTapToReconnect() const = 0;
  virtual std::string offlineShowingSavedMessages() const = 0;
  virtual std::string offlineShowingCachedData() const = 0;
  // Title of a page of the route table ("settings/privacy" ...); the name itself when unknown.
  virtual std::string routeTitle(const std::string& routeName) const = 0;

 private:
  std::string localeName_;
};

// "en" or "hu" (only the language part counts); anything else throws std::invalid_argument.
std::unique_ptr<AppLocalizations> lookupAppLocalizations(const std::string& locale);
bool isSupportedAppLocale(const std::string& locale);

enum class AppLanguage { system, en, hu };
const char* appLanguageName(AppLanguage l);
AppLanguage parseAppLanguage(const std::string& stored);
// The device's language code, deprecated codes replaced ("iw" -> "he").
std::string deviceLanguageCode();
std::string canonicalLanguageCode(const std::string& locale);
std::string resolveAppLocale(AppLanguage choice, const std::string& deviceLanguage);

inline constexpr const char* kAppLocaleKey = "app_locale";
platform::Task<AppLanguage> loadSavedAppLanguage();
void preloadAppLanguage(AppLanguage l);
AppLanguage preloadedAppLanguage();

class AppLanguageNotifier : public platform::state::Notifier<AppLanguage> {
 public:
  AppLanguage build() override { return preloadedAppLanguage(); }
  platform::Task<void> setLanguage(AppLanguage l);
  // The bootstrap's hydration: the stored choice once it is loaded.
  void hydrate(AppLanguage l) { setState(l); }
};
extern const platform::state::NotifierProvider<AppLanguageNotifier> appLanguageProvider;
// "en" or "hu".
extern const platform::state::Provider<std::string> appLocaleProvider;
// Tests: the device language that `system` resolves against (empty: the real one).
void setDeviceLanguageForTesting(const std::string& code);

}  // namespace vantrel
