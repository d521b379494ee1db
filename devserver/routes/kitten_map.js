'use strict';
// The pet map's side of the tracker relay: the live-tracking switch of a pet, and the demo
// household (demo_household.js: Borak, Tessu and Mimi in a garden in Buda) that a
// newcomer's demo account starts with. Tests load the same household through
// POST /api/dev/tractive/demo { email }.
const { demoHousehold } = require('../demo_household');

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
