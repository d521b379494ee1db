/*
 * Offers the map texts by key, either in a language the caller names or in the active one; a new
 * key also needs its case in pairOf.
 */
#pragma once
// The pet map's texts in both languages.
#include <string>

namespace vantrel {

enum class KittenMapText {
  title, back, history, houseZone, yardLabelZones, geofences,
  liveOn, liveOnBy, waitingForGps, updatingFrequently, noGps,
  hideGeofences, showGeofences, hideYardLabels, showYardLabels, frequentRefresh,
  zoomToKittens, zoomHome, centerOnMe, mapStyle, satelliteStyle, live, liveFailedOn, liveFailedOff, noOwnPosition,
};

std::string kittenMapText(KittenMapText key, bool hungarian);
std::string kittenMapText(KittenMapText key);

}  // namespace vantrel
