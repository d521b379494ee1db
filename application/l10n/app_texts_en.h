/*
 * Keeps the English wording in X-macro lists, so one set of rows can produce different code.
 * Nothing is generated here: an including file defines X and hands it to a list, which expands X
 * once per row. The formatted rows carry a function body as plain text, so the std names in it are
 * resolved where the list is expanded. The Hungarian tables repeat the same keys and route names,
 * so a row added, renamed or moved here has to be matched there. Notes inside a list are block
 * comments because a line comment would swallow the continued lines after it.
 */
#pragma once
// The English texts, and with them the list of keys: every other language gives a text for each
// key, in this order (app_localizations.h checks that at compile time).

// Fixed texts: X(key, "text").
#define VANTREL_FIXED_TEXTS(X) \
  X(commonCancel, "Cancel") \
  X(commonToday, "Today") \
  X(commonYesterday, "Yesterday") \
  X(commonHome, "Home") \
  X(commonLoading, "Loading") \
  X(commonDismiss, "Dismiss") \
  X(commonOk, "OK") \
  X(splashStartingVantrel, "Starting Vantrel") \
  X(settingsOpenLastTabOnStart, "Open last tab on start") \
  X(presenceDriving, "Driving") \
  X(presenceOnlineNow, "Online now") \
  X(presenceSeenJustNow, "Seen just now") \
  X(appUpdatesAvailableTitle, "Update available") \
  X(appUpdatesDownload, "Download") \
  X(appUpdatesInstallNow, "Install now") \
  X(appUpdatesRestartNow, "Restart to update") \
  X(appUpdatesCancelDownload, "Cancel") \
  X(appUpdatesSkipVersion, "Skip") \
  X(appUpdatesOpenDownloads, "Open downloads page") \
  X(appUpdatesRollbackTitle, "Previous version") \
  X(appUpdatesRequiredMessage, "This version is no longer supported. Please update to continue.") \
  X(shareToMediaBankDone, "Added to Media Bank") \
  X(homeTitle, "Chats") \
  X(setupTitle, "Welcome to Vantrel") \
  X(pageComingSoon, "This page is on its way.") \
  /* Titles of pages outside the route table. */ \
  X(pageTitleUntitled, "Coming soon") \
  X(pageTitleMediaBank, "Media Bank") \
  X(pageTitleNotes, "Notes and more") \
  X(pageTitleBoard, "Board") \
  X(pageTitleIssueLog, "Issue log") \
  X(pageTitleFeedback, "Bugs & feature requests") \
  X(pageTitleKeyBackup, "Recovery phrase & backup") \
  X(pageTitleWallpaperStore, "Wallpaper Store") \
  X(pageTitleWeather, "Weather") \
  X(pageTitleTicketPreview, "Ticket preview") \
  /* Sign-in, account and connection texts. */ \
  X(setupTagline, "Messaging reimagined..") \
  X(setupConnecting, "Connecting to the server...") \
  X(setupCantReachServer, "Can't reach the server") \
  X(setupRetry, "Retry") \
  X(setupDisplayName, "Display name") \
  X(setupCreateAdmin, "Create admin account") \
  X(setupOrUseEmailPassword, "or use email and password") \
  X(setupSignIn, "Sign in") \
  X(setupEmail, "Email") \
  X(setupPassword, "Password") \
  X(biometricNotSetUp, "Biometric sign-in is not set up on this device") \
  X(biometricSavedSignInExpired, "Saved sign-in expired — enable biometrics again in Settings") \
  X(biometricOfferTitle, "Use biometric sign-in?") \
  X(biometricOfferMessage, "Sign back in with Face ID or fingerprint after you sign out on this device. Your password is stored securely on this phone.") \
  X(biometricOfferEnable, "Enable") \
  X(biometricOfferNotNow, "Not now") \
  X(biometricEnableReason, "Confirm your identity to enable biometric sign-in") \
  X(biometricEnabled, "Biometric sign-in enabled") \
  X(offlineReconnecting, "Reconnecting…") \
  X(offlineTapToReconnect, "Tap to reconnect") \
  X(offlineShowingSavedMessages, "Offline — showing saved messages") \
  X(offlineShowingCachedData, "Offline — showing cached data")

// Texts with placeholders: X(key, (parameters), (arguments), { English body }).
#define VANTREL_FORMATTED_TEXTS(X) \
  X(presenceSeenMinutesAgo, (int minutes), (minutes), { return minutes == 1 ? "Seen 1 minute ago" : "Seen " + std::to_string(minutes) + " minutes ago"; }) \
  X(presenceSeenHoursAgoAt, (int hours, const std::string& time), (hours, time), { return (hours == 1 ? std::string("Seen 1 hour ago at ") : "Seen " + std::to_string(hours) + " hours ago at ") + time; }) \
  X(presenceSeenYesterdayAt, (const std::string& time), (time), { return "Seen yesterday at " + time; }) \
  X(presenceSeenOnDateAt, (const std::string& date, const std::string& time), (date, time), { return "Seen " + date + " at " + time; }) \
  X(presenceMinutesShort, (int minutes), (minutes), { return std::to_string(minutes) + "m ago"; }) \
  X(presenceHoursShort, (int hours), (hours), { return std::to_string(hours) + "h ago"; }) \
  X(mediaBankSectionCount, (int count), (count), { return std::to_string(count) + (count == 1 ? " item" : " items"); }) \
  X(readAloudLinkFromDomain, (const std::string& domain), (domain), { return "It's a link from " + domain; }) \
  X(readAloudIntroOpponentSays, (const std::string& name), (name), { return name + " says:"; }) \
  X(carSpeechGroupSays, (const std::string& name), (name), { return name + " says:"; })

// Titles of the route table's pages: X("route name", "title").
#define VANTREL_ROUTE_TITLES(X) \
  X("settings", "Settings") \
  X("settings/profile", "Profile") \
  X("settings/this-device", "This device") \
  X("settings/app-style", "Look and behaviour") \
  X("settings/app-maker", "App maker") \
  X("settings/language", "Language") \
  X("settings/kitten", "Kitten") \
  X("settings/journal", "Journal") \
  X("settings/privacy", "Privacy") \
  X("settings/storage", "Storage") \
  X("settings/admin", "Admin") \
  X("settings/fun-facts", "Fun facts") \
  X("settings/debug", "Debug") \
  X("settings/privacy/sessions", "Signed-in sessions") \
  X("settings/privacy/mfa", "Two-factor authentication") \
  X("settings/privacy/orlaine-peeks", "Location peeks") \
  X("settings/privacy/link-device", "Link a device") \
  X("settings/kitten/health-list", "Health records") \
  X("settings/kitten/tracking", "Tracking") \
  X("settings/kitten/label-zones", "Label zones") \
  X("settings/kitten/house-geofence", "House zone") \
  X("settings/kitten/viewers", "Viewers") \
  X("settings/admin/hub", "Admin hub") \
  X("settings/admin/feature-flags", "Feature flags") \
  X("settings/admin/client-cutoff", "Client cutoff") \
  X("settings/admin/sticker-labels", "Sticker labels") \
  X("settings/admin/stickers", "Stickers") \
  X("settings/admin/orlaine-debug", "Assistant debug") \
  X("settings/people", "People") \
  X("settings/new-group", "New group") \
  X("settings/stats", "Statistics") \
  X("settings/app-update", "App update")

// English-only texts: shown as they are whatever the language.
namespace vantrel {

// The sign-in screen.
namespace setup_text {
// The constants from here on sit outside the X lists, so they have no key and no Hungarian row,
// and the checks on the Hungarian table do not cover them. With inline, the whole program shares
// one copy of each pointer even when several files include the header. To make one of them
// translatable, give it a row in a list above and a matching Hungarian row; until then it stays
// English beside translated labels such as setupSignIn.
inline constexpr const char* kWelcomeFirstUser =
    "Welcome! You are the first user on this server. This account will become the administrator.";
inline constexpr const char* kForgotPassword = "Forgot password?";
inline constexpr const char* kUseResetToken = "Use reset token";
// The route title for "settings/privacy/mfa" says "Two-factor authentication" instead. The two are
// separate strings, so changing one leaves the other as it is.
inline constexpr const char* kMfaTitle = "Multi-factor authentication";
// Offers two kinds of code for one field: six digits from an authenticator, or a recovery code.
// kMfaCodeField names the same two choices, so keep both texts in step.
inline constexpr const char* kMfaHint = "Enter the 6-digit code from your authenticator, or a recovery code.";
inline constexpr const char* kMfaCodeField = "Authenticator or recovery code";
inline constexpr const char* kVerifyAndSignIn = "Verify and sign in";
inline constexpr const char* kBackToPassword = "Back to password";
inline constexpr const char* kEnterEmailFirst = "Enter your email first";
// The condition keeps the message true whether or not the email belongs to an account. A text
// saying that the account was found or missing would tell whoever typed the email which of the two
// it is.
inline constexpr const char* kForgotFallback = "If that account exists, check your email or another signed-in device.";
inline constexpr const char* kResetTitle = "Reset password";
inline constexpr const char* kResetTokenField = "Reset token";
// Separate from setupPassword in the fixed list: that key has a Hungarian text, while this label
// stays English in both languages.
inline constexpr const char* kNewPasswordField = "New password";
inline constexpr const char* kResetAction = "Reset";
// Same word as commonCancel, but that key gives "Mégse" in Hungarian while this constant stays
// "Cancel". Swapping one for the other changes what a Hungarian user sees.
inline constexpr const char* kCancel = "Cancel";
// The dash is a non-ASCII character written directly in the literal, so the file has to be saved
// and compiled in an encoding that keeps it. The accented letters of the Hungarian table depend on
// the same.
inline constexpr const char* kPasswordUpdated = "Password updated — sign in with the new password.";
inline constexpr const char* kMakerMark = "Brennic";
}  // namespace setup_text

}  // namespace vantrel
