'use strict';
const { demoHousehold } = require('../demo_household');
const { encodePng } = require('../png');
// /api/tractive: the pet tracker relay, as the client reads it (module status, the user's
// tracking settings, pets and zones). Each user's tracker is empty and switched off until a
// test sets it through POST /api/dev/tractive.
module.exports = function (app, ctx) {
  const { store, auth } = ctx;
  const trackers = new Map(); // userId -> { enabled, access, settings, pets, zones, walk, heartbeats }
  // The pet map's routes (kitten_map.js) share the trackers.
  ctx.tractive = { trackerOf: (userId) => trackerOf(userId), open: (req, res) => open(req, res) };

  const defaultSettings = () => ({
    trackingEnabled: true, homeCardEnabled: true, geofenceAlertsEnabled: true, geofenceAlertsLiveOnly: false,
    hideActivityCard: false, mapUseRawGps: false, mapHomeSnapMode: 'default', alertSnoozeUntil: null,
  });
  function trackerOf(userId) {
    if (!trackers.has(userId)) {
      trackers.set(userId, {
        enabled: false, access: false, settings: defaultSettings(), pets: [], zones: [],
        walk: { pets: [], day: null }, walkCalls: [], heartbeats: [],
        zoneCalls: [], liveCalls: [], live: { fail: null, delayMs: 0 }, watchDelayMs: 0,
        // The full sync's hooks: a status answer in place of the real one (any JSON, hostile
        // too), a failing status, late settings; and how often each part was asked.
        sync: { statusAnswer: null, statusFail: null, settingsDelayMs: 0, zonesDelayMs: 0 }, syncCalls: { status: 0, settings: 0, pets: 0 },
      });
    }
    return trackers.get(userId);
  }
  // Without access the tracker's data stays closed.
  function open(req, res) {
    const t = trackerOf(req.user.id);
    if (!t.enabled || !t.access) {
      res.status(403).json({ error: 'Pet tracking is not available.' });
      return null;
    }
    return t;
  }

  app.get('/api/tractive/status', auth.required, (req, res) => {
    const t = trackerOf(req.user.id);
    t.syncCalls.status++;
    if (t.sync.statusFail) return res.status(t.sync.statusFail).json({ error: 'Tracker status unavailable.' });
    if (t.sync.statusAnswer !== null) return res.json(t.sync.statusAnswer);
    res.json({ enabled: t.enabled, access: t.access });
  });
  app.get('/api/tractive/me/settings', auth.required, (req, res) => {
    const t = open(req, res);
    if (!t) return;
    t.syncCalls.settings++;
    if (t.sync.settingsDelayMs > 0) setTimeout(() => res.json(t.settings), t.sync.settingsDelayMs);
    else res.json(t.settings);
  });
  app.get('/api/tractive/pets', auth.required, (req, res) => {
    const t = open(req, res);
    if (!t) return;
    t.syncCalls.pets++;
    res.json({ pets: t.pets });
  });
  app.get('/api/tractive/geofences', auth.required, (req, res) => {
    const t = open(req, res);
    if (!t) return;
    t.zoneCalls.push({ refresh: req.query.refresh === undefined ? null : String(req.query.refresh) });
    if (t.sync.zonesDelayMs > 0) setTimeout(() => res.json({ zones: t.zones }), t.sync.zonesDelayMs);
    else res.json({ zones: t.zones });
  });

  // The watch heartbeat: every report is kept, in order, for the tests to count.
  app.post('/api/tractive/watch', auth.required, (req, res) => {
    const t = trackerOf(req.user.id);
    const b = req.body || {};
    if (typeof b.tier !== 'string' || !Array.isArray(b.liveTrackerIds)) {
      return res.status(400).json({ error: 'tier and liveTrackerIds are required.' });
    }
    t.heartbeats.push({ tier: b.tier, liveTrackerIds: b.liveTrackerIds, at: Date.now() });
    // watchDelayMs holds the answer, as a slow server would.
    if (t.watchDelayMs > 0) setTimeout(() => res.json({ ok: true }), t.watchDelayMs);
    else res.json({ ok: true });
  });
  // Today's walk per pet, as the test set it (none by default).
  app.get('/api/tractive/pets/daily-walk', auth.required, (req, res) => {
    const t = open(req, res);
    if (!t) return;
    t.walkCalls.push({ offsetMinutes: req.query.offsetMinutes === undefined ? null : String(req.query.offsetMinutes) });
    if (t.walk.fail) return res.status(503).json({ error: 'Daily walk unavailable.' });
    const body = { pets: t.walk.pets };
    if (t.walk.day) body.day = t.walk.day;
    res.json(body);
  });
  // A pet's tracker picture while it has one (customAvatarUrl or tractiveProfilePictureId): a
  // 64 x 64 square in the pet's avatarColour ([r, g, b], orange by default).
  app.get('/api/tractive/pets/:petId/avatar', auth.required, (req, res) => {
    const t = open(req, res);
    if (!t) return;
    const pet = t.pets.find((p) => (p.id || p.petId) === req.params.petId);
    if (!pet || (!pet.customAvatarUrl && !pet.tractiveProfilePictureId)) {
      return res.status(404).json({ error: 'No picture.' });
    }
    const colour = Array.isArray(pet.avatarColour) && pet.avatarColour.length === 3 ? pet.avatarColour : [240, 128, 48];
    res.type('image/png').send(encodePng(64, 64, () => colour));
  });
  // A pet's day-by-day vitals (`days` days, at most 31): the pet's vitalsHistory when a test set
  // one, else a steady made-up week for a pet that supports vitals.
  app.get('/api/tractive/pets/:petId/vitals/history', auth.required, (req, res) => {
    const t = open(req, res);
    if (!t) return;
    const pet = t.pets.find((p) => (p.id || p.petId) === req.params.petId);
    if (!pet) return res.status(404).json({ error: 'No such pet.' });
    if (Array.isArray(pet.vitalsHistory)) return res.json({ days: pet.vitalsHistory });
    const n = Math.max(1, Math.min(31, Number.parseInt(req.query.days || '7', 10) || 7));
    const days = [];
    if (pet.supportsVitals) {
      for (let d = n - 1; d >= 0; d--) {
        const day = new Date(Date.now() - d * 86400000).toISOString().slice(0, 10);
        days.push({ dayKey: day, heartRateBpm: 118 + ((d * 7) % 11), respiratoryRateRpm: 22 + ((d * 3) % 5),
          heartRateStatus: 'NORMAL', respiratoryRateStatus: 'NORMAL' });
      }
    }
    res.json({ days });
  });

  // Outside the tests Demo One and Demo Two follow the demo household's cats.
  if (process.env.NODE_ENV !== 'test' || process.env.DEVSERVER_DEMO_PETS === '1') {
    for (const email of ['demo1@example.com', 'demo2@example.com']) {
      const u = store.userByEmail(email);
      if (!u) continue;
      const t = trackerOf(u.id);
      const { pets, zones } = demoHousehold();
      t.enabled = true;
      t.access = true;
      t.pets = pets;
      t.zones = zones;
      t.walk.pets = pets.map((p) => ({ petId: p.id, distanceMeters: p.dailyWalkMeters }));
    }
  }

  // What the client reported: { heartbeats, walkCalls }.
  app.get('/api/dev/tractive/watch', (req, res) => {
    const user = typeof req.query.email === 'string' ? store.userByEmail(req.query.email) : null;
    if (!user) return res.status(404).json({ error: 'No such user.' });
    const t = trackerOf(user.id);
    res.json({
      heartbeats: t.heartbeats, walkCalls: t.walkCalls, zoneCalls: t.zoneCalls, liveCalls: t.liveCalls, syncCalls: t.syncCalls,
    });
  });

  // Test set-up: { email, enabled, access, settings, pets, zones, walk: { pets, day, fail },
  // live: { fail, delayMs }, watchDelayMs, sync: { statusAnswer, statusFail, settingsDelayMs, zonesDelayMs },
  // resetReports }; absent keys keep their value.
  // Pushes 'tractive:update' with the pets to the user's sockets.
  app.post('/api/dev/tractive', (req, res) => {
    const b = req.body || {};
    const user = typeof b.email === 'string' ? store.userByEmail(b.email) : null;
    if (!user) return res.status(404).json({ error: 'No such user.' });
    const t = trackerOf(user.id);
    if (typeof b.enabled === 'boolean') t.enabled = b.enabled;
    if (typeof b.access === 'boolean') t.access = b.access;
    if (b.settings && typeof b.settings === 'object') Object.assign(t.settings, b.settings);
    if (Array.isArray(b.pets)) t.pets = b.pets;
    if (Array.isArray(b.zones)) t.zones = b.zones;
    if (b.walk && typeof b.walk === 'object') Object.assign(t.walk, b.walk);
    if (b.live && typeof b.live === 'object') Object.assign(t.live, b.live);
    if (typeof b.watchDelayMs === 'number') t.watchDelayMs = b.watchDelayMs;
    if (b.sync && typeof b.sync === 'object') Object.assign(t.sync, b.sync);
    if (b.resetReports === true) {
      t.syncCalls = { status: 0, settings: 0, pets: 0 };
      t.heartbeats = [];
      t.walkCalls = [];
      t.zoneCalls = [];
      t.liveCalls = [];
    }
    if (Array.isArray(b.pets)) ctx.emitToUsers([user.id], 'tractive:update', { pets: t.pets });
    res.json({ ok: true });
  });
};
