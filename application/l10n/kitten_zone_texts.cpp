/*
 * Supplies the wording for the geofence, house zone, tracking settings, viewer list and track
 * history screens in English and Hungarian. A call without a language reads the active one from
 * AppLocalizations and continues in the two-argument call, which has pairOf find both wordings and
 * returns one as a fresh string. The only state consulted is that active language, read again on
 * each such call. Some entries are fragments that callers join with a number or a name, so their
 * leading and trailing blanks are part of the text.
 */
#include "application/l10n/kitten_zone_texts.h"

#include "application/l10n/app_localizations.h"

namespace vantrel {

namespace {

// Holds bare pointers to string literals, so copying it is cheap and nothing has to be freed. The
// order is English, then Hungarian, and the compiler can't notice a swap.
struct Pair {
  const char* en;
  const char* hu;
};

// Keeps both languages of a key side by side, so a wording change can be made in both at once. The
// literals contain accented letters as UTF-8, so byte length and letter count differ: "Ház" is
// three letters but four bytes.
Pair pairOf(KittenZoneText key) {
  using K = KittenZoneText;
  // There is no default label, which lets a compiler with switch warnings on point out a key that
  // was added without a case. A key listed twice would not compile.
  switch (key) {
    case K::geofencesTitle: return {"Geofences", "Geokerítések"};
    case K::addZone: return {"Draw a zone", "Zóna rajzolása"};
    case K::stopDrawing: return {"Stop drawing", "Rajzolás vége"};
    case K::zoneName: return {"Zone name", "Zóna neve"};
    case K::zoneNameHint: return {"e.g. Yard", "pl. Kert"};
    // Starts with a blank because a count goes in front: 4 followed by this gives "4 points" or "4
    // pont". The singular has no form of its own in English.
    case K::points: return {" points", " pont"};
    case K::undo: return {"Undo", "Vissza"};
    case K::save: return {"Save", "Mentés"};
    case K::noZonesYet:
      return {"No zones yet. Your Tractive safe zones appear here automatically.",
              "Még nincs zóna. A Tractive biztonsági zónák automatikusan megjelennek."};
    case K::house: return {"House", "Ház"};
    case K::houseZoneSubtitle: return {"House zone", "Ház zóna"};
    case K::fromTractive: return {"From Tractive", "Tractive-ból"};
    // Like points, but with a separator at the end, for a line that carries on after the count.
    case K::pointsDot: return {" points · ", " points · "};
    case K::deleteZone: return {"Delete zone", "Zóna törlése"};
    // The 3 is written into both wordings, so a different minimum would need both edited along
    // with the check that shows this message.
    case K::needThreePoints: return {"Add at least 3 points", "Legalább 3 pont kell"};
    case K::enterZoneName: return {"Enter a zone name", "Add meg a zóna nevét"};
    case K::couldNotSaveZone: return {"Could not save zone", "Nem sikerült menteni a zónát"};
    // The colon and blank at the end leave room for what is appended, whereas the next entry is a
    // complete sentence.
    case K::outsideSafeZones: return {"Outside the safe zones: ", "Biztonságos zónán kívül: "};
    case K::allInsideSafeZones: return {"Every kitten is inside a safe zone", "Minden macska biztonságos zónában van"};
    // Has the same wording as deleteZone but its own key, so the dialog title can change without
    // touching the other use.
    case K::deleteZoneTitle: return {"Delete zone", "Zóna törlése"};
    case K::deleteZoneMessage: return {"Remove this zone from the map?", "Eltávolítod ezt a zónát a térképről?"};
    case K::deleteLabel: return {"Delete", "Törlés"};
    case K::toSatellite: return {"Satellite", "Műhold"};
    case K::toStreetMap: return {"Map", "Térkép"};
    case K::houseTitle: return {"House zone", "Ház zóna"};
    case K::clearHouse: return {"Clear house zone", "Ház zóna törlése"};
    case K::editHouse: return {"Edit house zone", "Ház zóna szerkesztése"};
    case K::cancel: return {"Cancel", "Mégse"};
    case K::houseHint:
      // Adjacent literals are joined into one string with nothing between them. The blank before
      // the closing quote of the first Hungarian piece is what keeps "van a" and "geokerítés"
      // apart.
      return {"Tap the map to outline the house. Shown in blue on the map and included in geofence alerts.",
              "Koppints a térképre a ház körvonalához. Kék színnel jelenik meg a térképen és benne van a "
              "geokerítés-riasztásokban is."};
    case K::houseActive:
      // Both languages quote the label that K::house supplies, "House" and "Ház". Renaming that
      // label means changing this sentence and houseRowSubtitle as well.
      return {"House zone is active. Kittens inside show as House.",
              "A ház zóna aktív. A bent lévő macskák „Ház” jelennek meg."};
    case K::noHouseYet:
      return {"No house zone yet. Tap the home icon to draw the house outline.",
              "Még nincs ház zóna. Koppints a ház ikonra a körvonal rajzolásához."};
    case K::houseSaved: return {"House zone saved", "Ház zóna mentve"};
    case K::couldNotSaveHouse: return {"Could not save house zone", "Nem sikerült menteni a ház zónát"};
    case K::clearHouseMessage: return {"Remove the house outline from the map?", "Eltávolítod a ház körvonalát a térképről?"};
    case K::settingsTitle: return {"Kitten Tracking & Health", "Macskakövetés és egészség"};
    case K::sectionHealth: return {"Kitten Health", "Macska egészség"};
    case K::healthRecords: return {"Health records", "Egészségügyi adatok"};
    case K::kittensHealth: return {"Kittens Health", "Macskák egészsége"};
    case K::homeCard: return {"Kitten Health card on Home", "Macska egészség kártya a kezdőlapon"};
    case K::homeCardSubtitle:
      return {"Show kittens health card on Home screen", "Macskák egészségügyi kártyájának megjelenítése a kezdőlapon"};
    case K::classicLayout: return {"Classic layout on Home", "Klasszikus elrendezés a kezdőlapon"};
    case K::classicLayoutSubtitle:
      return {"Keep today’s bottom health chips instead of vitals under walk distance",
              "Alsó egészségchippek a kezdőlapon, vitálértékek helyett a séta alatt"};
    case K::dangerPanel: return {"Danger zone panel in chats", "Veszélyzóna panel a csevegésekben"};
    case K::dangerPanelSubtitle:
      return {"Slide a panel down in chats when a kitten leaves a safe zone; adds a paw button to peek zones",
              "Panel csúszik le a csevegésekben, ha egy macska elhagy egy biztonságos zónát; mancs gombot ad a zónák "
              "megnézéséhez"};
    case K::sectionTracking: return {"Kitten tracking", "Macskakövetés"};
    case K::openTracking: return {"Open up kitten's tracking page", "Macskák követő oldal megnyitása"};
    case K::openTrackingSubtitle: return {"Live map, history, geofences", "Élő térkép, előzmények, geokerítések"};
    case K::enableTracking: return {"Enable tracking", "Követés bekapcsolása"};
    case K::labelZones: return {"Yard label zones", "Udvar címke zónák"};
    case K::labelZonesSubtitle:
      return {"Map of yellow yard labels with names — founders can draw, rename, and delete zones",
              "Sárga udvar címkék térképe nevekkel — alapítók rajzolhatnak, átnevezhetnek és törölhetnek zónákat"};
    case K::houseRow: return {"House zone", "Ház zóna"};
    case K::houseRowSubtitle:
      // Two literals per language are joined here; the comma after "zones." is what ends the
      // English half and starts the Hungarian one.
      return {"Outline the house on the map. Kittens inside show as House and trigger geofence alerts like Tractive "
              "zones.",
              "Rajzold körbe a házat a térképen. A bent lévő macskák „Ház” jelennek meg, geokerítés-riasztásokkal "
              "együtt, mint a Tractive zónáknál."};
    case K::viewersRow: return {"User access to tracking", "Követéshez való hozzáférés"};
    case K::updateGeofences: return {"Update geofences", "Geokerítések frissítése"};
    case K::updateGeofencesSubtitle:
      return {"Fetch latest safe and danger zones from Tractive", "Friss biztonsági és tiltott zónák a Tractive-ból"};
    case K::geofenceAlerts: return {"Geofence alerts", "Geokerítés riasztások"};
    case K::alertsLiveOnly: return {"Alerts only during live", "Riasztás csak élő követéskor"};
    case K::rawGps: return {"Raw GPS on map", "Nyers GPS a térképen"};
    case K::rawGpsSubtitle:
      // Tells the user that the raw position affects only the drawn pin, while alerts and walk
      // distance keep using smoothed data. It has to be reworded if that split changes.
      return {"Show the last collar fix on the map (like Tractive). Alerts and walk distance still use smoothed data.",
              "Az utolsó nyakörv-pozíció a térképen (mint a Tractive). Riasztások és séta továbbra is simított adatot "
              "használnak."};
    case K::indoorSnap: return {"Indoor pin snap", "Beltéri pin igazítás"};
    case K::indoorSnapSubtitle:
      return {"When smoothed mode is on — how stale indoor fixes move to Tractive home on the map",
              "Simított módban — mikor kerül a pin a Tractive otthon pontra a térképen"};
    // The 5 minutes here and the 30 in snapStaleOnly are plain wording, not values read from a
    // setting. Changing the real thresholds leaves these labels as they are until they are edited
    // too.
    case K::snapDefault: return {"Default (5 min)", "Alapértelmezett (5 perc)"};
    case K::snapOff: return {"Don't snap to home", "Ne igazítson otthonra"};
    case K::snapStaleOnly: return {"Only when very stale (30+ min)", "Csak nagyon régi jelnél (30+ perc)"};
    case K::snoozeAlerts: return {"Snooze alerts", "Riasztások szundikálása"};
    case K::notSnoozed: return {"Not snoozed", "Nincs szundikálva"};
    // A prefix for a time: with 18:30 appended it reads "Until 18:30" or "Eddig: 18:30". The blank
    // at the end has to stay.
    case K::snoozedUntil: return {"Until ", "Eddig: "};
    case K::minutes5: return {"5 minutes", "5 perc"};
    case K::minutes10: return {"10 minutes", "10 perc"};
    case K::minutes30: return {"30 minutes", "30 perc"};
    case K::hour1: return {"1 hour", "1 óra"};
    case K::untilEndOfToday: return {"Until end of today", "A mai nap végéig"};
    case K::couldNotUpdateGeofences: return {"Could not update geofences", "Nem sikerült frissíteni a zónákat"};
    // A suffix for a count, hence the leading blank: 3 gives "3 zones updated" or "3 zóna
    // frissítve".
    case K::zonesUpdated: return {" zones updated", " zóna frissítve"};
    case K::viewersTitle: return {"Tracking viewers", "Követés nézői"};
    case K::viewersIntro:
      return {"Choose who can see kitten GPS tracking (founder always has access).",
              "Ki láthatja a macskák GPS követését (alapító mindig látja)."};
    case K::noOtherUsers: return {"No other users to add yet.", "Még nincs más felhasználó."};
    case K::viewersSaved: return {"Viewer list updated", "Nézőlista frissítve"};
    case K::viewersNotSaved: return {"Could not save viewer list", "Nem sikerült menteni a nézőlistát"};
    case K::viewersNotLoaded:
      // Differs from viewersNotSaved: there a save was tried and failed, while here saving is
      // ruled out because the current list was never loaded.
      return {"Could not load the viewer list, so it cannot be saved now.",
              "A nézőlista nem töltődött be, ezért most nem menthető."};
    case K::historyTitle: return {"Track history", "Útvonal előzmények"};
    case K::historyRange: return {"Time range", "Időszak"};
    // The range labels carry their hours as text only, so each must be kept in step with the span
    // its choice stands for.
    case K::last6: return {"Last 6 hours", "Utolsó 6 óra"};
    case K::last12: return {"Last 12 hours", "Utolsó 12 óra"};
    case K::last24: return {"Last 24 hours", "Utolsó 24 óra"};
    case K::last48: return {"Last 48 hours", "Utolsó 48 óra"};
    case K::tracksFailed:
      return {"Could not load tracks — tap to retry", "Az útvonal betöltése sikertelen — koppints az újrapróbáláshoz"};
    case K::noTrackPoints: return {"No track points in this time range", "Nincs útvonalpont ebben az időszakban"};
  }
  // A value outside the enumerators ends up here and yields an empty text instead of running off
  // the end of the function.
  return {"", ""};
}

}  // namespace

std::string kittenZoneText(KittenZoneText key, bool hungarian) {
  const Pair p = pairOf(key);
  // Either half is a valid literal, including the empty fallback, so building the string from it
  // can't meet a null pointer.
  return hungarian ? p.hu : p.en;
}

// Looks the language up at the moment of the call. Code that needs a text in a fixed language
// should use the two-argument form.
std::string kittenZoneText(KittenZoneText key) { return kittenZoneText(key, AppLocalizations::of().isHungarian()); }

}  // namespace vantrel
