'use strict';
// The one demo household every pet feature shows: three cats, Borak, Tessu and Mimi, in a garden
// in Buda with their house, yard and tracker zones. The tracker, the pet map and pet health all
// take their cats from here, so a newcomer meets the same cats on every page (pet health links
// its records to the tracked cats by name).

// Around a house at 47.5153, 18.9790: the cats, the house and yard, yard labels for the garden
// and the patio.
function demoHousehold() {
  const now = Date.now();
  const ago = (s) => new Date(now - s * 1000).toISOString();
  const square = (lat, lng, dLat, dLng) => [
    { lat: lat - dLat, lng: lng - dLng }, { lat: lat - dLat, lng: lng + dLng },
    { lat: lat + dLat, lng: lng + dLng }, { lat: lat + dLat, lng: lng - dLng },
  ];
  const pets = [
    {
      id: 'pet-borak', trackerId: 'TRK-BORAK', name: 'Borak', lat: 47.51538, lng: 18.97905, rawLat: 47.51539, rawLng: 18.97903,
      lastUpdateAt: ago(240), lastSyncedAt: ago(60), activityState: 'sleeping', zoneId: 'house:main', zoneName: 'House',
      liveActive: false, batteryPercent: 82, trackerOnline: true, trackerStatus: 'online',
      trackerModelNumber: 'TG7CAT6', trackerHwEdition: 'LAVENDER', dailyWalkMeters: 640, tractiveProfilePictureId: 'borak',
      avatarColour: [120, 96, 80],
      supportsVitals: true, heartRateBpm: 121, respiratoryRateRpm: 24, heartRateStatus: 'NORMAL',
      respiratoryRateStatus: 'NORMAL', heartRangeLower: 100, heartRangeUpper: 140, respiratoryRangeLower: 16,
      respiratoryRangeUpper: 30, vitalsFetchedAt: ago(120),
    },
    {
      id: 'pet-tessu', trackerId: 'TRK-TESSU', name: 'Tessu', lat: 47.51572, lng: 18.97952, rawLat: 47.51573, rawLng: 18.97950,
      lastUpdateAt: ago(90), lastSyncedAt: ago(30), activityState: 'active', zoneId: 'label:garden', zoneName: 'Garden',
      liveActive: false, batteryPercent: 31, trackerCharging: false, trackerOnline: true, trackerStatus: 'inaccurate',
      trackerModelNumber: 'TRNJA4', trackerHwEdition: 'MINT', dailyWalkMeters: 1820,
    },
    {
      id: 'pet-mimi', trackerId: 'TRK-MIMI', name: 'Mimi', lat: 47.51655, lng: 18.98081, rawLat: 47.51656, rawLng: 18.98080,
      lastUpdateAt: ago(1500), lastSyncedAt: ago(1500), activityState: 'active', liveActive: false, batteryPercent: 12,
      trackerOnline: false, trackerStatus: 'offline', trackerModelNumber: 'TRNJA4', trackerHwEdition: 'BROWN', dailyWalkMeters: 2950,
    },
  ];
  const zones = [
    { id: 'tractive:yard', name: 'Yard', type: 'safe', polygon: square(47.51555, 18.97925, 0.00045, 0.0007), enabled: true, readOnly: true },
    { id: 'house:main', name: 'House', type: 'safe', polygon: square(47.51538, 18.97905, 0.00008, 0.00012), enabled: true },
    { id: 'label:garden', name: 'Garden', type: 'label', polygon: square(47.51572, 18.97955, 0.00012, 0.0002), enabled: true },
    { id: 'label:patio', name: 'Patio', type: 'label', color: '#FFC107', polygon: square(47.5152, 18.9793, 0.00005, 0.00008), enabled: true },
    { id: 'zone:road', name: 'Road', type: 'danger', polygon: [
      { lat: 47.5162, lng: 18.9780 }, { lat: 47.5166, lng: 18.9780 }, { lat: 47.5172, lng: 18.9812 }, { lat: 47.5168, lng: 18.9812 },
    ], enabled: true },
  ];
  return { pets, zones };
}

// The garden the drone picture covers (the app's "kitten_garden_tile_bounds" default names the
// same corners): the yard with the house, the vegetable beds and the pond.
const gardenBounds = { south: 47.5151, west: 18.97855, north: 47.5160, east: 18.97995 };

module.exports = { demoHousehold, gardenBounds };
