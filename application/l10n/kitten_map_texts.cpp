/*
 * Turns a map-screen text key into its English or Hungarian wording. The one-argument call asks
 * AppLocalizations for the active language and passes it to the two-argument one, which picks one
 * half of the pair that pairOf returns for the key. Nothing is cached, so a language change shows
 * at the next call, while strings already handed out stay as they were.
 */
#include "application/l10n/kitten_map_texts.h"

#include "application/l10n/app_localizations.h"

namespace vantrel {

namespace {

// English comes first in the braces of each case below; swapping the two would compile and show
// the wrong language.
struct Pair {
  const char* en;
  const char* hu;
};

Pair pairOf(KittenMapText key) {
  switch (key) {
    case KittenMapText::title: return {"Tivolan", "Tivolan"};
    case KittenMapText::back: return {"Back", "Vissza"};
    case KittenMapText::history: return {"Track history", "Útvonal előzmények"};
    case KittenMapText::houseZone: return {"House zone", "Ház zóna"};
    case KittenMapText::yardLabelZones: return {"Yard label zones", "Udvar címke zónák"};
    case KittenMapText::geofences: return {"Geofences", "Geokerítések"};
    case KittenMapText::liveOn: return {"Live tracking on", "Élő követés bekapcsolva"};
    // Ends in a separator and a blank because more text is meant to follow; liveOn is the wording
    // that stands alone.
    case KittenMapText::liveOnBy: return {"Live tracking on · ", "Élő követés · "};
    case KittenMapText::waitingForGps: return {"Waiting for GPS", "GPS-re várakozás"};
    case KittenMapText::updatingFrequently: return {"Updating frequently", "Gyakori frissítés bekapcsolva"};
    case KittenMapText::noGps: return {"Could not get GPS data", "Nem sikerült GPS adatot kapni"};
    case KittenMapText::hideGeofences: return {"Hide geofences", "Geokerítések elrejtése"};
    case KittenMapText::showGeofences: return {"Show geofences", "Geokerítések mutatása"};
    case KittenMapText::hideYardLabels: return {"Hide yard labels", "Udvar címkék elrejtése"};
    case KittenMapText::showYardLabels: return {"Show yard labels", "Udvar címkék mutatása"};
    case KittenMapText::frequentRefresh: return {"Frequent refresh", "Gyakori frissítés"};
    case KittenMapText::zoomToKittens: return {"Zoom to kittens", "Macskák megmutatása"};
    case KittenMapText::zoomHome: return {"Zoom home", "Otthon"};
    case KittenMapText::centerOnMe: return {"Center on me", "Központálás rám"};
    case KittenMapText::mapStyle: return {"Map", "Térkép"};
    case KittenMapText::satelliteStyle: return {"Satellite", "Műhold"};
    case KittenMapText::live: return {"Live", "Élő"};
    case KittenMapText::liveFailedOn: return {"Could not start live tracking", "Nem sikerült elindítani az élő követést"};
    case KittenMapText::liveFailedOff: return {"Could not stop live tracking", "Nem sikerült leállítani az élő követést"};
    case KittenMapText::noOwnPosition: return {"Your location is not available", "A helyzeted nem érhető el"};
  }
  // Reached only by a value that has no case above. Empty literals rather than null pointers
  // matter, since the caller builds a std::string from the chosen half.
  return {"", ""};
}

}  // namespace

std::string kittenMapText(KittenMapText key, bool hungarian) {
  const Pair p = pairOf(key);
  // The pair is a local copy, but its pointers lead to string literals, and the returned string
  // owns its own bytes.
  return hungarian ? p.hu : p.en;
}

std::string kittenMapText(KittenMapText key) { return kittenMapText(key, AppLocalizations::of().isHungarian()); }

}  // namespace vantrel
