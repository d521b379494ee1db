'use strict';
// The pet map's side of the tracker relay: the live-tracking switch of a pet, and the demo
// household (three cats in a garden in Buda with their house, yard and tracker zones) that a
// newcomer's demo account starts with. Tests load the same household through
// POST /api/dev/tractive/demo { email }.
module.exports = function (app, ctx) {
  const { store, auth } = ctx;

  // A pet id may hold any character ("/" included): it arrives decoded, as one path segment.
  app.post('/api/tractive/pets/:petId/live', auth.required, (req, res) => {
    const t = ctx.tractive.open(req, res);
    if (!t) return;
    const b = req.body || {};
    if (typeof b.enabled !== 'boolean') return res.status(400).json({ error: 'enabled is required.' });
    t.liveCalls.push({ petId: req.params.petId, enabled: b.enabled });
    const answer = () => {
      if (t.live.fail) return res.status(t.live.fail).json({ error: 'Live tracking failed.' });
      const pet = t.pets.find((p) => (p.id || p.petId) === req.params.petId);
      if (!pet) return res.status(404).json({ error: 'No such pet.' });
      pet.liveActive = b.enabled;
      if (b.enabled) pet.liveRequestedByName = req.user.displayName;
      else delete pet.liveRequestedByName;
      res.json({ pet });
    };
    if (t.live.delayMs > 0) setTimeout(answer, t.live.delayMs);
    else answer();
  });

  // Around a house at 47.5153, 18.9790: the cats, the house and yard, a label in the garden.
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
      { id: 'zone:road', name: 'Road', type: 'danger', polygon: [
        { lat: 47.5162, lng: 18.9780 }, { lat: 47.5166, lng: 18.9780 }, { lat: 47.5172, lng: 18.9812 }, { lat: 47.5168, lng: 18.9812 },
      ], enabled: true },
    ];
    return { pets, zones };
  }

  function loadDemo(userId) {
    const t = ctx.tractive.trackerOf(userId);
    const { pets, zones } = demoHousehold();
    t.enabled = true;
    t.access = true;
    t.pets = pets;
    t.zones = zones;
    t.walk.pets = pets.map((p) => ({ petId: p.id, distanceMeters: p.dailyWalkMeters }));
    return t;
  }

  app.post('/api/dev/tractive/demo', (req, res) => {
    const b = req.body || {};
    const user = typeof b.email === 'string' ? store.userByEmail(b.email) : null;
    if (!user) return res.status(404).json({ error: 'No such user.' });
    const t = loadDemo(user.id);
    ctx.emitToUsers([user.id], 'tractive:update', { pets: t.pets });
    res.json({ ok: true });
  });

  // Outside the tests the demo account shows its cats from the start.
  if (process.env.NODE_ENV !== 'test') {
    setImmediate(() => {
      const demo = store.userByEmail('demo1@example.com');
      if (demo && ctx.tractive) loadDemo(demo.id);
    });
  }
};
