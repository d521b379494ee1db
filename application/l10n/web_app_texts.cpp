/*
 * Looks up the web-app screens' wording in a table that is built once and then only read. The call
 * without a language asks AppLocalizations for the active one and goes on to the two-argument
 * call, which fetches the row and copies out one half. Unlike a switch with an empty fallback, a
 * key without a row raises an exception here.
 */
#include "application/l10n/web_app_texts.h"

#include <map>
#include <utility>

#include "application/l10n/app_localizations.h"

namespace vantrel {

namespace {

using T = WebAppText;

// Rows pair English with Hungarian, in that order. deleteMessagePrefix and deleteMessageSuffix
// enclose an app's name, so their inner blanks matter: with Notes the question reads "Delete Notes
// from every synced device?". The limit of 25 in catalogFull is plain text in both languages and
// has to follow the real limit by hand.
const std::map<WebAppText, std::pair<const char*, const char*>>& table() {
  // Being a function-local static, the map is built on the first call, and C++ guarantees that
  // this happens once even if several threads arrive together. Keys are unique in a map: a second
  // row for the same key would be dropped without an error, so edit the existing row instead of
  // adding one.
  static const std::map<WebAppText, std::pair<const char*, const char*>> t{
      {T::webApps, {"Web Apps", "Webappok"}},
      {T::appMaker, {"App Maker", "Appkészítő"}},
      {T::syncWebApps, {"Sync Web Apps", "Webappok szinkronizálása"}},
      {T::createApp, {"Create app", "App létrehozása"}},
      {T::homeScreen, {"Home screen", "Kezdőlap"}},
      {T::showOnHome, {"Show Web Apps on Home screen", "Webappok megjelenítése a kezdőlapon"}},
      {T::showOnHomeSubtitle,
       {"This device only — apps still sync; hide the Home row without deleting them",
        "Csak ezen az eszközön — az appok továbbra is szinkronizálódnak; a kezdőlapi sort elrejti, de nem töröl"}},
      {T::savedOnDevice,
       {"Saved on this device. It will sync when you\u2019re back online.",
        "Mentve ezen az eszközön. Újra online állapotban szinkronizálódik."}},
      {T::noWebAppsYet, {"No Web Apps yet", "Még nincsenek webappok"}},
      {T::makeFirstApp, {"Make my first app", "Első app létrehozása"}},
      {T::catalogFull,
       {"You can keep up to 25 Web Apps. Delete one to make another.",
        "Legfeljebb 25 webappod lehet. Törölj egyet, hogy újat készíthess."}},
      {T::editWebApp, {"Edit Web App", "Webapp szerkesztése"}},
      {T::myWebApp, {"My Web App", "Saját webapp"}},
      {T::appName, {"App name", "App neve"}},
      {T::httpsAddress, {"HTTPS address", "HTTPS-cím"}},
      {T::appIcon, {"App icon", "App ikonja"}},
      {T::pickColor, {"Pick a color", "Válassz színt"}},
      {T::pickColorHint,
       {"Color plus a pictogram or short letters makes the icon", "Szín plusz piktogram vagy rövid betűk = ikon"}},
      {T::pickPictogram, {"Pick a pictogram", "Válassz piktogramot"}},
      {T::orTypeLetters, {"Or type letters", "Vagy írj betűket"}},
      {T::lettersHint, {"1–4 letters instead of a pictogram", "1–4 betű a piktogram helyett"}},
      {T::letters, {"Letters", "Betűk"}},
      {T::chooseFromGallery, {"Choose from gallery", "Választás a galériából"}},
      {T::chooseFromGallerySubtitle,
       {"Optional photo instead of a composed icon", "Opcionális fotó az összerakott ikon helyett"}},
      {T::saveWebApp, {"Save Web App", "Webapp mentése"}},
      {T::deleteWebApp, {"Delete Web App", "Webapp törlése"}},
      {T::enterNameAndUrl,
       {"Enter an app name and a valid HTTPS address", "Adj meg egy appnevet és egy érvényes HTTPS-címet"}},
      {T::deleteMessagePrefix, {"Delete ", "Törlöd a(z) "}},
      {T::deleteMessageSuffix, {" from every synced device?", " appot minden szinkronizált eszközről?"}},
      {T::cancel, {"Cancel", "Mégse"}},
      {T::choosePicture, {"Choose a picture", "Válassz képet"}},
      {T::imageFiles, {"Pictures", "Képek"}},
      {T::cantReach, {"Can\u2019t reach this Web App", "A webapp nem érhető el"}},
      {T::checkConnection, {"Check your connection, then try again.", "Ellenőrizd a kapcsolatot, majd próbáld újra."}},
      {T::tryAgain, {"Try again", "Újrapróbálás"}},
      {T::back, {"Back", "Vissza"}},
      {T::home, {"Home", "Kezdőlap"}},
      {T::hideControls, {"Hide controls", "Vezérlők elrejtése"}},
      {T::holdToExit, {"Hold to exit", "Tartsd nyomva a kilépéshez"}},
      {T::preventPopups, {"Prevent popups", "Felugró ablakok tiltása"}},
      {T::blockAds, {"Block ads", "Hirdetések blokkolása"}},
      {T::blockedItems, {"Blocked items", "Blokkolt elemek"}},
      {T::clearAll, {"Clear all", "Összes törlése"}},
      {T::noBlockedItems,
       {"No custom blocked items for this Web App", "Nincsenek egyedileg blokkolt elemek ebben a webappban"}},
      {T::blockedDomain, {"Blocked domain", "Blokkolt domain"}},
      {T::blockedElement, {"Blocked page element", "Blokkolt oldalelem"}},
      {T::unblock, {"Unblock", "Blokkolás feloldása"}},
  };
  // Returning a reference avoids copying the map on each lookup; it stays valid because the static
  // lives until the program exits.
  return t;
}

}  // namespace

std::string webAppText(WebAppText key, bool hungarian) {
  // at() throws std::out_of_range for a key with no row, so a forgotten entry shows up at the
  // first use of that text, not at compile time.
  const auto& e = table().at(key);
  return hungarian ? e.second : e.first;
}

// Reads the language on each call, so screens must fetch their texts again after a language
// switch.
std::string webAppText(WebAppText key) { return webAppText(key, AppLocalizations::of().isHungarian()); }

}  // namespace vantrel
