/*
 * Gives the English wording, one const method per text, each returning a fresh std::string. Plain
 * texts are literals, texts with arguments are joined from pieces, and routeTitle looks page names
 * up in a map that is kept between calls. Nothing here reads the clock, the locale or any setting,
 * so callers work out minutes, hours, dates and names first and pass them in ready to show.
 */
#include "application/l10n/app_localizations_en.h"

#include <map>

namespace vantrel {

std::string AppLocalizationsEn::commonCancel() const { return "Cancel"; }
std::string AppLocalizationsEn::commonToday() const { return "Today"; }
std::string AppLocalizationsEn::commonYesterday() const { return "Yesterday"; }
std::string AppLocalizationsEn::commonHome() const { return "Home"; }
std::string AppLocalizationsEn::commonLoading() const { return "Loading"; }
std::string AppLocalizationsEn::commonDismiss() const { return "Dismiss"; }
std::string AppLocalizationsEn::commonOk() const { return "OK"; }
std::string AppLocalizationsEn::splashStartingVantrel() const { return "Starting Vantrel"; }
std::string AppLocalizationsEn::settingsOpenLastTabOnStart() const { return "Open last tab on start"; }
std::string AppLocalizationsEn::presenceDriving() const { return "Driving"; }
std::string AppLocalizationsEn::presenceOnlineNow() const { return "Online now"; }
std::string AppLocalizationsEn::presenceSeenJustNow() const { return "Seen just now"; }
std::string AppLocalizationsEn::appUpdatesAvailableTitle() const { return "Update available"; }
std::string AppLocalizationsEn::appUpdatesDownload() const { return "Download"; }
std::string AppLocalizationsEn::appUpdatesInstallNow() const { return "Install now"; }
std::string AppLocalizationsEn::appUpdatesRestartNow() const { return "Restart to update"; }
// The same word as commonCancel but a text of its own, so rewording the general button leaves the
// download button as it is.
std::string AppLocalizationsEn::appUpdatesCancelDownload() const { return "Cancel"; }
std::string AppLocalizationsEn::appUpdatesSkipVersion() const { return "Skip"; }
std::string AppLocalizationsEn::appUpdatesOpenDownloads() const { return "Open downloads page"; }
std::string AppLocalizationsEn::appUpdatesRollbackTitle() const { return "Previous version"; }
std::string AppLocalizationsEn::appUpdatesRequiredMessage() const { return "This version is no longer supported. Please update to continue."; }
std::string AppLocalizationsEn::shareToMediaBankDone() const { return "Added to Media Bank"; }
std::string AppLocalizationsEn::homeTitle() const { return "Chats"; }
std::string AppLocalizationsEn::setupTitle() const { return "Welcome to Vantrel"; }
std::string AppLocalizationsEn::pageComingSoon() const { return "This page is on its way."; }
std::string AppLocalizationsEn::setupTagline() const { return "Messaging reimagined.."; }
// Ends in three separate dots, while offlineReconnecting uses the single ellipsis character. Code
// or tests that compare these texts need the exact characters.
std::string AppLocalizationsEn::setupConnecting() const { return "Connecting to the server..."; }
std::string AppLocalizationsEn::setupCantReachServer() const { return "Can't reach the server"; }
std::string AppLocalizationsEn::setupRetry() const { return "Retry"; }
std::string AppLocalizationsEn::setupDisplayName() const { return "Display name"; }
std::string AppLocalizationsEn::setupCreateAdmin() const { return "Create admin account"; }
std::string AppLocalizationsEn::setupOrUseEmailPassword() const { return "or use email and password"; }
std::string AppLocalizationsEn::setupSignIn() const { return "Sign in"; }
std::string AppLocalizationsEn::setupEmail() const { return "Email"; }
std::string AppLocalizationsEn::setupPassword() const { return "Password"; }
std::string AppLocalizationsEn::biometricNotSetUp() const { return "Biometric sign-in is not set up on this device"; }
// The dash is not an ASCII character, so this source has to stay in UTF-8 for the text to reach
// the screen intact. The same goes for the offline texts below.
std::string AppLocalizationsEn::biometricSavedSignInExpired() const { return "Saved sign-in expired — enable biometrics again in Settings"; }
std::string AppLocalizationsEn::biometricOfferTitle() const { return "Use biometric sign-in?"; }
// Makes a statement to the user about where the password is kept. If the storage behind biometric
// sign-in changes, this text and its Hungarian counterpart have to change with it.
std::string AppLocalizationsEn::biometricOfferMessage() const { return "Sign back in with Face ID or fingerprint after you sign out on this device. Your password is stored securely on this phone."; }
std::string AppLocalizationsEn::biometricOfferEnable() const { return "Enable"; }
std::string AppLocalizationsEn::biometricOfferNotNow() const { return "Not now"; }
std::string AppLocalizationsEn::biometricEnableReason() const { return "Confirm your identity to enable biometric sign-in"; }
std::string AppLocalizationsEn::biometricEnabled() const { return "Biometric sign-in enabled"; }
std::string AppLocalizationsEn::offlineReconnecting() const { return "Reconnecting…"; }
std::string AppLocalizationsEn::offlineTapToReconnect() const { return "Tap to reconnect"; }
std::string AppLocalizationsEn::offlineShowingSavedMessages() const { return "Offline — showing saved messages"; }
std::string AppLocalizationsEn::offlineShowingCachedData() const { return "Offline — showing cached data"; }
// Only exactly 1 takes the singular: 1 gives "Seen 1 minute ago", 5 gives "Seen 5 minutes ago" and
// 0 gives "Seen 0 minutes ago". Nothing is converted to hours, so 90 reads "Seen 90 minutes ago";
// the caller picks the method that suits the span.
std::string AppLocalizationsEn::presenceSeenMinutesAgo(int minutes) const { return minutes == 1 ? "Seen 1 minute ago" : "Seen " + std::to_string(minutes) + " minutes ago"; }
// The parentheses make the time follow both branches. Without them the last + would belong to the
// plural branch alone and one hour would lose its time. With "14:05", 1 gives "Seen 1 hour ago at
// 14:05" and 3 gives "Seen 3 hours ago at 14:05".
std::string AppLocalizationsEn::presenceSeenHoursAgoAt(int hours, const std::string& time) const { return (hours == 1 ? std::string("Seen 1 hour ago at ") : "Seen " + std::to_string(hours) + " hours ago at ") + time; }
std::string AppLocalizationsEn::presenceSeenYesterdayAt(const std::string& time) const { return "Seen yesterday at " + time; }
// Both parts are inserted as given, so the date must already be in English form: "12 May" and
// "09:30" give "Seen 12 May at 09:30". An empty part would leave a gap in the sentence.
std::string AppLocalizationsEn::presenceSeenOnDateAt(const std::string& date, const std::string& time) const { return "Seen " + date + " at " + time; }
// The abbreviation is the same for one and many, so no singular case is needed: 1 gives "1m ago"
// and 45 gives "45m ago".
std::string AppLocalizationsEn::presenceMinutesShort(int minutes) const { return std::to_string(minutes) + "m ago"; }
std::string AppLocalizationsEn::presenceHoursShort(int hours) const { return std::to_string(hours) + "h ago"; }
std::string AppLocalizationsEn::mediaBankSectionCount(int count) const { return std::to_string(count) + " items"; }
// The domain is inserted whole, with no scheme or path removed, so the caller has to cut the link
// down first.
std::string AppLocalizationsEn::readAloudLinkFromDomain(const std::string& domain) const { return "It's a link from " + domain; }
// Ends with the colon and no space, so a caller that joins the message directly behind it has to
// bring its own separator.
std::string AppLocalizationsEn::readAloudIntroOpponentSays(const std::string& name) const { return name + " says:"; }
std::string AppLocalizationsEn::carSpeechGroupSays(const std::string& name) const { return name + " says:"; }

// Matches the whole route name, with case: "settings/privacy" gives "Privacy", but
// "Settings/privacy" or a name with a leading slash finds nothing. An unknown name comes back
// unchanged, so a page missing from the map shows its route as its title.
std::string AppLocalizationsEn::routeTitle(const std::string& routeName) const {
  // Built on the first call and only read afterwards; the language guarantees that a static local
  // is initialised once even if threads arrive together. A child route does not inherit its
  // parent's title, so each page needs its own entry, and a new one belongs in the Hungarian map
  // too.
  static const std::map<std::string, std::string> titles = {
      {"settings", "Settings"},
      {"settings/profile", "Profile"},
      {"settings/this-device", "This device"},
      {"settings/app-style", "Look and behaviour"},
      {"settings/app-maker", "App maker"},
      {"settings/language", "Language"},
      {"settings/kitten", "Kitten"},
      {"settings/journal", "Journal"},
      {"settings/privacy", "Privacy"},
      {"settings/storage", "Storage"},
      {"settings/admin", "Admin"},
      {"settings/fun-facts", "Fun facts"},
      {"settings/debug", "Debug"},
      {"settings/privacy/sessions", "Signed-in sessions"},
      {"settings/privacy/mfa", "Two-factor authentication"},
      {"settings/privacy/orlaine-peeks", "Location peeks"},
      {"settings/privacy/link-device", "Link a device"},
      {"settings/kitten/health-list", "Health records"},
      {"settings/kitten/tracking", "Tracking"},
      {"settings/kitten/label-zones", "Label zones"},
      {"settings/kitten/house-geofence", "House zone"},
      {"settings/kitten/viewers", "Viewers"},
      {"settings/admin/hub", "Admin hub"},
      {"settings/admin/feature-flags", "Feature flags"},
      {"settings/admin/client-cutoff", "Client cutoff"},
      {"settings/admin/sticker-labels", "Sticker labels"},
      {"settings/admin/stickers", "Stickers"},
      {"settings/admin/orlaine-debug", "Assistant debug"},
      {"settings/people", "People"},
      {"settings/new-group", "New group"},
      {"settings/stats", "Statistics"},
      {"settings/app-update", "App update"},
  };
  // One lookup serves both the test and the result, and find never adds an entry for an unknown
  // name.
  auto it = titles.find(routeName);
  return it == titles.end() ? routeName : it->second;
}

}  // namespace vantrel
