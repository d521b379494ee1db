/*
 * Gives the self-update texts in English or Hungarian from one map keyed by AppUpdateText. The
 * one-argument lookup asks the active localisation whether it is Hungarian and passes the answer
 * to the two-argument one, which picks a side of the stored pair. Languages other than Hungarian
 * therefore get the English text. The map is filled at run time, so a new enumerator needs its row
 * here by hand.
 */
#include "application/l10n/app_update_texts.h"

#include <map>
#include <utility>

#include "application/l10n/app_localizations.h"

namespace vantrel {

namespace {

using T = AppUpdateText;

const std::map<AppUpdateText, std::pair<const char*, const char*>>& table() {
  static const std::map<AppUpdateText, std::pair<const char*, const char*>> t{
      {T::screenTitle, {"App updates", "Alkalmazásfrissítések"}},
      {T::updateRequired, {"Update required", "Frissítés szükséges"}},
      {T::requiredBody,
       {"This version of Vantrel is no longer supported. Download and install the latest release to continue.",
        "Ez a Vantrel verzió már nem támogatott. A folytatáshoz töltsd le és telepítsd a legújabb kiadást."}},
      {T::installedVersion, {"Installed version", "Telepített verzió"}},
      {T::buildPrefix, {"Build ", "Build "}},
      {T::inThisVersion, {"In this version", "Ebben a verzióban"}},
      {T::whatsNew, {"What's new", "Újdonságok"}},
      {T::updates, {"Updates", "Frissítések"}},
      {T::tapCheck, {"Tap check for updates below", "Koppints a frissítések keresésére lent"}},
      {T::checking, {"Checking", "Ellenőrzés"}},
      {T::upToDate, {"Up to date", "Naprakész"}},
      {T::latestBuild, {"You have the latest build", "A legújabb build van telepítve"}},
      {T::readyToRestart, {"Ready to restart", "Újraindításra kész"}},
      {T::installing, {"Installing", "Telepítés"}},
      {T::updateFailed, {"Update failed", "Frissítés sikertelen"}},
      {T::downloadingUpdate, {"Downloading update…", "Frissítés letöltése…"}},
      {T::etaSeparator, {" · ETA ", " · hátralévő "}},
      {T::autoDownloadTitle, {"Download updates automatically", "Frissítések automatikus letöltése"}},
      {T::autoDownloadSubtitle,
       {"When off, tap Download on this screen or the home banner",
        "Kikapcsolva: a Letöltés gombra kell koppintani itt vagy a kezdőlapon"}},
      {T::previousVersion, {"Previous version", "Előző verzió"}},
      {T::installedBefore, {"Installed before your last update", "A legutóbbi frissítés előtt telepítve"}},
      {T::revertTo, {"Revert to ", "Visszaállítás: "}},
      {T::checkForUpdates, {"Check for updates", "Frissítések keresése"}},
      {T::groupFeature, {"Feature", "Funkció"}},
      {T::groupImprovement, {"Improvement", "Fejlesztés"}},
      {T::groupBugfix, {"Bugfix", "Hibajavítás"}},
      {T::errPreviousGone,
       {"Previous version is no longer available on the server.", "Az előző verzió már nem érhető el a szerveren."}},
      {T::errInterrupted,
       {"Download was interrupted. Check your connection and tap Download to try again.",
        "A letöltés megszakadt. Ellenőrizd a kapcsolatot, majd koppints a Letöltés gombra."}},
      {T::errNoSpace, {"Not enough storage space to save the update.", "Nincs elég tárhely a frissítés mentéséhez."}},
      {T::errVerification,
       {"Downloaded file failed verification. Tap Download to try again.",
        "A letöltött fájl ellenőrzése sikertelen. Koppints a Letöltés gombra és próbáld újra."}},
      {T::errTimedOut,
       {"Download timed out. Try again \u2014 Wi\u2011Fi works best for large updates.",
        "A letöltés időtúllépés miatt megállt. Próbáld újra \u2014 Wi\u2011Fi-n megbízhatóbb a nagy frissítés."}},
      {T::errUnreachable,
       {"Can't reach the download server. Check your connection and try again.",
        "Nem érhető el a letöltőszerver. Ellenőrizd a kapcsolatot és próbáld újra."}},
      {T::errGone,
       {"This update is no longer available on the server.", "Ez a frissítés már nem érhető el a szerveren."}},
      {T::errGeneric,
       {"Something went wrong. Tap Download to try again.",
        "Valami hiba történt. Koppints a Letöltés gombra és próbáld újra."}},
  };
  return t;
}

}  // namespace

std::string appUpdateText(AppUpdateText key, bool hungarian) {
  // The binding is a reference into the map, so nothing is copied. A key without a row makes at()
  // throw std::out_of_range, where operator[] could not even be used on the const map.
  const auto& [en, hu] = table().at(key);
  // Both sides are pointers to literals; the returned std::string is a fresh copy that the caller
  // owns.
  return hungarian ? hu : en;
}

// The language is read on each call, so a string fetched earlier does not follow a later language
// change.
std::string appUpdateText(AppUpdateText key) { return appUpdateText(key, AppLocalizations::of().isHungarian()); }

}  // namespace vantrel
