/*
 * Names the texts of the zone, house, tracking settings, viewer and history screens and offers
 * them in a chosen or the active language. Callers hold only keys; the wordings stay in the source
 * file, so changing one doesn't recompile the screens.
 */
#pragma once
// The zone screens' and the tracking settings' texts in both languages.
#include <string>

namespace vantrel {

// Each key needs a case in pairOf, or its text comes out empty. Lookup goes by name, so the order
// here is free to follow the screens.
enum class KittenZoneText {
  geofencesTitle, addZone, stopDrawing, zoneName, zoneNameHint, points, undo, save, noZonesYet, house, houseZoneSubtitle,
  fromTractive, pointsDot, deleteZone, needThreePoints, enterZoneName, couldNotSaveZone, outsideSafeZones, allInsideSafeZones,
  deleteZoneTitle, deleteZoneMessage, deleteLabel, toSatellite, toStreetMap,
  houseTitle, clearHouse, editHouse, cancel, houseHint, houseActive, noHouseYet, houseSaved, couldNotSaveHouse,
  clearHouseMessage,
  settingsTitle, sectionHealth, healthRecords, kittensHealth, homeCard, homeCardSubtitle, classicLayout, classicLayoutSubtitle,
  dangerPanel, dangerPanelSubtitle, sectionTracking, openTracking, openTrackingSubtitle, enableTracking, labelZones,
  labelZonesSubtitle, houseRow, houseRowSubtitle, viewersRow, updateGeofences, updateGeofencesSubtitle, geofenceAlerts,
  alertsLiveOnly, rawGps, rawGpsSubtitle, indoorSnap, indoorSnapSubtitle, snapDefault, snapOff, snapStaleOnly,
  snoozeAlerts, notSnoozed, snoozedUntil, minutes5, minutes10, minutes30, hour1, untilEndOfToday, couldNotUpdateGeofences,
  zonesUpdated,
  viewersTitle, viewersIntro, noOtherUsers, viewersSaved, viewersNotSaved, viewersNotLoaded,
  historyTitle, historyRange, last6, last12, last24, last48, tracksFailed, noTrackPoints,
};

std::string kittenZoneText(KittenZoneText key, bool hungarian);
std::string kittenZoneText(KittenZoneText key);

}  // namespace vantrel
