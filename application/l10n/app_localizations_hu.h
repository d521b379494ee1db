#pragma once
// Hungarian texts.
#include "application/l10n/app_localizations.h"

namespace vantrel {

class AppLocalizationsHu final : public AppLocalizations {
 public:
  AppLocalizationsHu() : AppLocalizations("hu") {}
  std::string commonCancel() const override;
  std::string commonToday() const override;
  std::string commonYesterday() const override;
  std::string commonHome() const override;
  std::string commonLoading() const override;
  std::string commonDismiss() const override;
  std::string commonOk() const override;
  std::string splashStartingVantrel() const override;
  std::string settingsOpenLastTabOnStart() const override;
  std::string presenceDriving() const override;
  std::string presenceOnlineNow() const override;
  std::string presenceSeenJustNow() const override;
  std::string appUpdatesAvailableTitle() const override;
  std::string appUpdatesDownload() const override;
  std::string appUpdatesInstallNow() const override;
  std::string appUpdatesRestartNow() const override;
  std::string appUpdatesCancelDownload() const override;
  std::string appUpdatesSkipVersion() const override;
  std::string appUpdatesOpenDownloads() const override;
  std::string appUpdatesRollbackTitle() const override;
  std::string appUpdatesRequiredMessage() const override;
  std::string shareToMediaBankDone() const override;
  std::string homeTitle() const override;
  std::string setupTitle() const override;
  std::string pageComingSoon() const override;
  std::string setupTagline() const override;
  std::string setupConnecting() const override;
  std::string setupCantReachServer() const override;
  std::string setupRetry() const override;
  std::string setupDisplayName() const override;
  std::string setupCreateAdmin() const override;
  std::string setupOrUseEmailPassword() const override;
  std::string setupSignIn() const override;
  std::string setupEmail() const override;
  std::string setupPassword() const override;
  std::string biometricNotSetUp() const override;
  std::string biometricSavedSignInExpired() const override;
  std::string biometricOfferTitle() const override;
  std::string biometricOfferMessage() const override;
  std::string biometricOfferEnable() const override;
  std::string biometricOfferNotNow() const override;
  std::string biometricEnableReason() const override;
  std::string biometricEnabled() const override;
  std::string offlineReconnecting() const override;
  std::string offlineTapToReconnect() const override;
  std::string offlineShowingSavedMessages() const override;
  std::string offlineShowingCachedData() const override;
  std::string presenceSeenMinutesAgo(int minutes) const override;
  std::string presenceSeenHoursAgoAt(int hours, const std::string& time) const override;
  std::string presenceSeenYesterdayAt(const std::string& time) const override;
  std::string presenceSeenOnDateAt(const std::string& date, const std::string& time) const override;
  std::string presenceMinutesShort(int minutes) const override;
  std::string presenceHoursShort(int hours) const override;
  std::string mediaBankSectionCount(int count) const override;
  std::string readAloudLinkFromDomain(const std::string& domain) const override;
  std::string readAloudIntroOpponentSays(const std::string& name) const override;
  std::string carSpeechGroupSays(const std::string& name) const override;
  std::string routeTitle(const std::string& routeName) const override;
};

}  // namespace vantrel
