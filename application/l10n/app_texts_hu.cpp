// The Hungarian texts: one for every key of the English table, in its order.
#include <string>

#include "application/l10n/app_localizations.h"

namespace vantrel {

namespace {

// The key in each row is what lets the table be compared with the English list, so commonToday has
// to stay second, right after commonCancel. Equal texts still keep their own rows: commonCancel
// and appUpdatesCancelDownload are both "Mégse". A text that does not change from English, such as
// "OK", needs its row too. The array is constexpr because static_assert can only read constants.
constexpr TextEntry kFixed[] = {
    {TextKey::commonCancel, "Mégse"},
    {TextKey::commonToday, "Ma"},
    {TextKey::commonYesterday, "Tegnap"},
    {TextKey::commonHome, "Kezdőlap"},
    {TextKey::commonLoading, "Betöltés"},
    {TextKey::commonDismiss, "Bezárás"},
    {TextKey::commonOk, "OK"},
    {TextKey::splashStartingVantrel, "A Vantrel indul"},
    {TextKey::settingsOpenLastTabOnStart, "Utolsó lap megnyitása indításkor"},
    {TextKey::presenceDriving, "Vezet"},
    {TextKey::presenceOnlineNow, "Jelenleg online"},
    {TextKey::presenceSeenJustNow, "Épp most látta"},
    {TextKey::appUpdatesAvailableTitle, "Frissítés elérhető"},
    {TextKey::appUpdatesDownload, "Letöltés"},
    {TextKey::appUpdatesInstallNow, "Telepítés most"},
    {TextKey::appUpdatesRestartNow, "Újraindítás a frissítéshez"},
    {TextKey::appUpdatesCancelDownload, "Mégse"},
    {TextKey::appUpdatesSkipVersion, "Kihagyás"},
    {TextKey::appUpdatesOpenDownloads, "Letöltések oldal megnyitása"},
    {TextKey::appUpdatesRollbackTitle, "Előző verzió"},
    {TextKey::appUpdatesRequiredMessage, "Ez a verzió már nem támogatott. A folytatáshoz frissíts."},
    {TextKey::shareToMediaBankDone, "Hozzáadva a média bankhoz"},
    {TextKey::homeTitle, "Csevegések"},
    {TextKey::setupTitle, "Üdv a Vantrelben"},
    {TextKey::pageComingSoon, "Ez az oldal hamarosan érkezik."},
    {TextKey::pageTitleUntitled, "Hamarosan"},
    {TextKey::pageTitleMediaBank, "Média bank"},
    {TextKey::pageTitleNotes, "Jegyzetek és több"},
    {TextKey::pageTitleBoard, "Tábla"},
    {TextKey::pageTitleIssueLog, "Hibanapló"},
    {TextKey::pageTitleFeedback, "Hibák és funkciókérések"},
    {TextKey::pageTitleKeyBackup, "Helyreállító mondat és mentés"},
    {TextKey::pageTitleWallpaperStore, "Wallpaper Store"},
    {TextKey::pageTitleWeather, "Időjárás"},
    {TextKey::pageTitleTicketPreview, "Jegy előnézet"},
    {TextKey::setupTagline, "Az üzenetküldés újragondolva.."},
    {TextKey::setupConnecting, "Kapcsolódás a szerverhez…"},
    {TextKey::setupCantReachServer, "Nem érhető el a szerver"},
    {TextKey::setupRetry, "Újra"},
    {TextKey::setupDisplayName, "Megjelenített név"},
    {TextKey::setupCreateAdmin, "Admin fiók létrehozása"},
    {TextKey::setupOrUseEmailPassword, "vagy e-mail és jelszó"},
    {TextKey::setupSignIn, "Bejelentkezés"},
    {TextKey::setupEmail, "E-mail"},
    {TextKey::setupPassword, "Jelszó"},
    {TextKey::biometricNotSetUp, "A biometrikus bejelentkezés nincs beállítva ezen az eszközön"},
    {TextKey::biometricSavedSignInExpired, "A mentett bejelentkezés lejárt — kapcsold be újra a biometriát a Beállításokban"},
    {TextKey::biometricOfferTitle, "Biometrikus bejelentkezés?"},
    {TextKey::biometricOfferMessage, "Jelentkezz be arcazonosítóval vagy ujjlenyomattal, miután kijelentkeztél ezen az eszközön. A jelszavad biztonságosan tárolódik a telefonon."},
    {TextKey::biometricOfferEnable, "Bekapcsolás"},
    {TextKey::biometricOfferNotNow, "Most nem"},
    {TextKey::biometricEnableReason, "Erősítsd meg a személyazonosságod a biometrikus bejelentkezés bekapcsolásához"},
    {TextKey::biometricEnabled, "Biometrikus bejelentkezés bekapcsolva"},
    {TextKey::offlineReconnecting, "Újracsatlakozás…"},
    {TextKey::offlineTapToReconnect, "Érintsd meg az újracsatlakozáshoz"},
    {TextKey::offlineShowingSavedMessages, "Offline — mentett üzenetek megjelenítése"},
    {TextKey::offlineShowingCachedData, "Offline — gyorsítótárazott adatok megjelenítése"},
};
// Stops the build when a row is dropped or two rows change places, for example commonToday and
// commonYesterday. It cannot judge whether a translation suits its key, so take care to move a key
// and its text together.
static_assert(hasEveryTextInOrder(kFixed), "the Hungarian table misses a key or is out of order");

// The lambdas capture nothing, so they hold no state and can be part of a constexpr object.
// Designated initialisers must follow the order in which FormattedTexts declares its members.
// Hungarian keeps the noun singular after a number, so no branch for 1 is needed as in English: a
// count of 1 gives "1 elem" and 5 gives "5 elem". The suffix "-kor" is joined straight to the
// time, so hours 2 and time "14:05" give "2 órája látta 14:05-kor".
constexpr FormattedTexts kFormatted{
    .presenceSeenMinutesAgo = [](int minutes) -> std::string { return std::to_string(minutes) + " perce látta"; },
    .presenceSeenHoursAgoAt = [](int hours, const std::string& time) -> std::string { return std::to_string(hours) + " órája látta " + time + "-kor"; },
    .presenceSeenYesterdayAt = [](const std::string& time) -> std::string { return "Tegnap látta " + time + "-kor"; },
    .presenceSeenOnDateAt = [](const std::string& date, const std::string& time) -> std::string { return "Látta: " + date + " " + time + "-kor"; },
    .presenceMinutesShort = [](int minutes) -> std::string { return std::to_string(minutes) + " perce"; },
    .presenceHoursShort = [](int hours) -> std::string { return std::to_string(hours) + " órája"; },
    .mediaBankSectionCount = [](int count) -> std::string { return std::to_string(count) + " elem"; },
    .readAloudLinkFromDomain = [](const std::string& domain) -> std::string { return "Link innen: " + domain; },
    .readAloudIntroOpponentSays = [](const std::string& name) -> std::string { return name + " mondja:"; },
    .carSpeechGroupSays = [](const std::string& name) -> std::string { return name + " mondja:"; },
};
// A member left out of a designated initialiser still compiles and just takes its default value.
// This check turns such a gap into a build error instead of letting it surface when the text is
// first asked for.
static_assert(hasEveryFormattedText(kFormatted), "the Hungarian table misses a text with placeholders");

// The first string of a row is the route name and must match the English list exactly; only the
// second is translated. Translating or retyping a name such as "settings/people" would break the
// match, even though the title next to it is right.
constexpr RouteTitle kRoutes[] = {
    {"settings", "Beállítások"},
    {"settings/profile", "Profil"},
    {"settings/this-device", "Ez az eszköz"},
    {"settings/app-style", "Megjelenés és működés"},
    {"settings/app-maker", "Appkészítő"},
    {"settings/language", "Nyelv"},
    {"settings/kitten", "Cica"},
    {"settings/journal", "Napló"},
    {"settings/privacy", "Adatvédelem"},
    {"settings/storage", "Tárhely"},
    {"settings/admin", "Admin"},
    {"settings/fun-facts", "Érdekességek"},
    {"settings/debug", "Hibakeresés"},
    {"settings/privacy/sessions", "Bejelentkezett munkamenetek"},
    {"settings/privacy/mfa", "Kétlépcsős azonosítás"},
    {"settings/privacy/orlaine-peeks", "Helylekérések"},
    {"settings/privacy/link-device", "Eszköz összekapcsolása"},
    {"settings/kitten/health-list", "Egészségügyi adatok"},
    {"settings/kitten/tracking", "Követés"},
    {"settings/kitten/label-zones", "Címkézett zónák"},
    {"settings/kitten/house-geofence", "Házzóna"},
    {"settings/kitten/viewers", "Megtekintők"},
    {"settings/admin/hub", "Admin központ"},
    {"settings/admin/feature-flags", "Funkciókapcsolók"},
    {"settings/admin/client-cutoff", "Kliens letiltása"},
    {"settings/admin/sticker-labels", "Matricacímkék"},
    {"settings/admin/stickers", "Matricák"},
    {"settings/admin/orlaine-debug", "Asszisztens hibakeresés"},
    {"settings/people", "Emberek"},
    {"settings/new-group", "Új csoport"},
    {"settings/stats", "Statisztika"},
    {"settings/app-update", "Alkalmazásfrissítés"},
};
// Renaming, adding or reordering a route in the English list alone fails here, so both lists have
// to change in the same step.
static_assert(hasEveryRouteInOrder(kRoutes), "the Hungarian route titles differ from the English routes");

}  // namespace

// Lies outside the unnamed namespace because the AppLocalizationsHu constructor calls it from a
// header. It is the way out for the three tables above, whose own names are visible in this file
// only.
const LanguageTexts& hungarianTexts() {
  // Must be static, since the function returns a reference that has to outlive the call. As a
  // constexpr object it is ready before any code runs, so it can be used while other globals are
  // being constructed. Taking the address of kFormatted in a constant is allowed because that
  // object has static storage too.
  static constexpr LanguageTexts texts{kFixed, &kFormatted, kRoutes};
  return texts;
}

}  // namespace vantrel
