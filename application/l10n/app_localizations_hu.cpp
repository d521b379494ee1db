/*
 * Gives the Hungarian wording, with one method for each text of the English file and the same
 * arguments. Plain texts are literals, the others are joined around numbers, times and names that
 * the caller has already formatted, and routeTitle uses a map that is built once. The sentences
 * are arranged for Hungarian grammar and not word by word, so the argument may stand in another
 * place than in English. The accented letters need the source to stay in UTF-8.
 */
#include "application/l10n/app_localizations_hu.h"

#include <map>

namespace vantrel {

std::string AppLocalizationsHu::commonCancel() const { return "Mégse"; }
std::string AppLocalizationsHu::commonToday() const { return "Ma"; }
std::string AppLocalizationsHu::commonYesterday() const { return "Tegnap"; }
std::string AppLocalizationsHu::commonHome() const { return "Kezdőlap"; }
std::string AppLocalizationsHu::commonLoading() const { return "Betöltés"; }
std::string AppLocalizationsHu::commonDismiss() const { return "Bezárás"; }
std::string AppLocalizationsHu::commonOk() const { return "OK"; }
// The article "A" suits a name that begins with a consonant; before a vowel Hungarian needs "Az".
// A change of the app's name therefore has to revisit this text.
std::string AppLocalizationsHu::splashStartingVantrel() const { return "A Vantrel indul"; }
std::string AppLocalizationsHu::settingsOpenLastTabOnStart() const { return "Utolsó lap megnyitása indításkor"; }
std::string AppLocalizationsHu::presenceDriving() const { return "Vezet"; }
std::string AppLocalizationsHu::presenceOnlineNow() const { return "Jelenleg online"; }
std::string AppLocalizationsHu::presenceSeenJustNow() const { return "Épp most látta"; }
std::string AppLocalizationsHu::appUpdatesAvailableTitle() const { return "Frissítés elérhető"; }
std::string AppLocalizationsHu::appUpdatesDownload() const { return "Letöltés"; }
std::string AppLocalizationsHu::appUpdatesInstallNow() const { return "Telepítés most"; }
std::string AppLocalizationsHu::appUpdatesRestartNow() const { return "Újraindítás a frissítéshez"; }
std::string AppLocalizationsHu::appUpdatesCancelDownload() const { return "Mégse"; }
std::string AppLocalizationsHu::appUpdatesSkipVersion() const { return "Kihagyás"; }
std::string AppLocalizationsHu::appUpdatesOpenDownloads() const { return "Letöltések oldal megnyitása"; }
std::string AppLocalizationsHu::appUpdatesRollbackTitle() const { return "Előző verzió"; }
// Speaks to the user in the informal form ("frissíts"), as the biometric and offline texts below
// do. New texts should keep that form so the interface does not switch tone.
std::string AppLocalizationsHu::appUpdatesRequiredMessage() const { return "Ez a verzió már nem támogatott. A folytatáshoz frissíts."; }
std::string AppLocalizationsHu::shareToMediaBankDone() const { return "Hozzáadva a média bankhoz"; }
std::string AppLocalizationsHu::homeTitle() const { return "Csevegések"; }
// The app's name carries the case ending "-ben" here, and that ending depends on the vowels of the
// word. Replacing the name by a plain search could leave a wrong ending.
std::string AppLocalizationsHu::setupTitle() const { return "Üdv a Vantrelben"; }
std::string AppLocalizationsHu::pageComingSoon() const { return "Ez az oldal hamarosan érkezik."; }
std::string AppLocalizationsHu::setupTagline() const { return "Az üzenetküldés újragondolva.."; }
// Uses the single ellipsis character where the English text has three dots, so the two languages
// cannot share a check on how the text ends.
std::string AppLocalizationsHu::setupConnecting() const { return "Kapcsolódás a szerverhez…"; }
std::string AppLocalizationsHu::setupCantReachServer() const { return "Nem érhető el a szerver"; }
std::string AppLocalizationsHu::setupRetry() const { return "Újra"; }
std::string AppLocalizationsHu::setupDisplayName() const { return "Megjelenített név"; }
std::string AppLocalizationsHu::setupCreateAdmin() const { return "Admin fiók létrehozása"; }
std::string AppLocalizationsHu::setupOrUseEmailPassword() const { return "vagy e-mail és jelszó"; }
std::string AppLocalizationsHu::setupSignIn() const { return "Bejelentkezés"; }
std::string AppLocalizationsHu::setupEmail() const { return "E-mail"; }
std::string AppLocalizationsHu::setupPassword() const { return "Jelszó"; }
std::string AppLocalizationsHu::biometricNotSetUp() const { return "A biometrikus bejelentkezés nincs beállítva ezen az eszközön"; }
std::string AppLocalizationsHu::biometricSavedSignInExpired() const { return "A mentett bejelentkezés lejárt — kapcsold be újra a biometriát a Beállításokban"; }
std::string AppLocalizationsHu::biometricOfferTitle() const { return "Biometrikus bejelentkezés?"; }
// Describes face and fingerprint sign-in in general words and makes the same statement as the
// English text about the password being kept on the phone. Keep the two in step when either
// changes.
std::string AppLocalizationsHu::biometricOfferMessage() const { return "Jelentkezz be arcazonosítóval vagy ujjlenyomattal, miután kijelentkeztél ezen az eszközön. A jelszavad biztonságosan tárolódik a telefonon."; }
std::string AppLocalizationsHu::biometricOfferEnable() const { return "Bekapcsolás"; }
std::string AppLocalizationsHu::biometricOfferNotNow() const { return "Most nem"; }
std::string AppLocalizationsHu::biometricEnableReason() const { return "Erősítsd meg a személyazonosságod a biometrikus bejelentkezés bekapcsolásához"; }
std::string AppLocalizationsHu::biometricEnabled() const { return "Biometrikus bejelentkezés bekapcsolva"; }
std::string AppLocalizationsHu::offlineReconnecting() const { return "Újracsatlakozás…"; }
std::string AppLocalizationsHu::offlineTapToReconnect() const { return "Érintsd meg az újracsatlakozáshoz"; }
std::string AppLocalizationsHu::offlineShowingSavedMessages() const { return "Offline — mentett üzenetek megjelenítése"; }
std::string AppLocalizationsHu::offlineShowingCachedData() const { return "Offline — gyorsítótárazott adatok megjelenítése"; }
// No case for 1 is needed, because a Hungarian noun stays singular after a number: 1 gives "1
// perce látta" and 5 gives "5 perce látta". The ending of "perce" already carries the sense of
// "ago".
std::string AppLocalizationsHu::presenceSeenMinutesAgo(int minutes) const { return std::to_string(minutes) + " perce látta"; }
// The suffix "-kor" means "at" and is tied to the time by a hyphen, so the time should end in a
// digit: 3 and "14:05" give "3 órája látta 14:05-kor". A trailing space or a day-period mark would
// end up between the digits and the suffix.
std::string AppLocalizationsHu::presenceSeenHoursAgoAt(int hours, const std::string& time) const { return std::to_string(hours) + " órája látta " + time + "-kor"; }
std::string AppLocalizationsHu::presenceSeenYesterdayAt(const std::string& time) const { return "Tegnap látta " + time + "-kor"; }
// Only a space separates date and time, so the date has to bring its own punctuation: "május 12."
// and "09:30" give "Látta: május 12. 09:30-kor".
std::string AppLocalizationsHu::presenceSeenOnDateAt(const std::string& date, const std::string& time) const { return "Látta: " + date + " " + time + "-kor"; }
// The short form drops the verb and keeps the number with its noun, so 5 gives "5 perce". The hour
// form below works the same way, and 26 stays "26 órája" without turning into days.
std::string AppLocalizationsHu::presenceMinutesShort(int minutes) const { return std::to_string(minutes) + " perce"; }
std::string AppLocalizationsHu::presenceHoursShort(int hours) const { return std::to_string(hours) + " órája"; }
// The noun does not change with the count: 1 gives "1 elem" and 12 gives "12 elem".
std::string AppLocalizationsHu::mediaBankSectionCount(int count) const { return std::to_string(count) + " elem"; }
// The domain stands after a colon so that it needs no case ending, which would otherwise have to
// be chosen to match the vowels of each domain.
std::string AppLocalizationsHu::readAloudLinkFromDomain(const std::string& domain) const { return "Link innen: " + domain; }
// The name is the subject of the sentence and takes no ending, so any name fits as it is. As in
// English, no space follows the colon.
std::string AppLocalizationsHu::readAloudIntroOpponentSays(const std::string& name) const { return name + " mondja:"; }
std::string AppLocalizationsHu::carSpeechGroupSays(const std::string& name) const { return name + " mondja:"; }

// The keys are the same untranslated route names as in the English map; only the titles differ.
// "settings/journal" gives "Napló", and a name that is not listed comes back as it was passed.
std::string AppLocalizationsHu::routeTitle(const std::string& routeName) const {
  // A new page needs a line here as well as in the English map, otherwise Hungarian users see the
  // raw route name. If a key were listed twice, std::map would keep the first entry and ignore the
  // later one.
  static const std::map<std::string, std::string> titles = {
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
  auto it = titles.find(routeName);
  // Both branches are existing strings and the method returns by value, so the caller gets its own
  // copy and never a reference into the map.
  return it == titles.end() ? routeName : it->second;
}

}  // namespace vantrel
