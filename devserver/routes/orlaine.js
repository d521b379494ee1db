'use strict';
// The assistant's context from the client:
// /api/users/me/orlaine-morning-routine GET {configured, enabled} / PATCH {enabled}: whether the
//   assistant sends its morning message (account-wide; `configured` once any device set it).
// POST /api/orlaine/routines/morning {localDate, localHour}: asks for the morning message.
// /api/users/me/orlaine-location GET / PATCH {enabled}: whether the assistant may use the coarse
//   location ({enabled, placeLabel, lastSyncedAt}); POST .../weather: the home weather it shows.
// Dev hooks: POST /api/dev/orlaine-routine-failures {count}: the next count switch changes and
//   routine requests answer 500; GET /api/dev/orlaine: {routines, weather} as received (newest
//   last); POST /api/dev/orlaine/reset clears them and the account's stored values.
module.exports = function (app, ctx) {
  const { auth } = ctx;
  let failures = 0;
  let routines = [];
  let weather = [];

  app.post('/api/dev/orlaine-routine-failures', (req, res) => {
    const n = (req.body || {}).count;
    failures = Number.isInteger(n) && n > 0 ? n : 0;
    res.json({ ok: true });
  });
  app.get('/api/dev/orlaine', (req, res) => res.json({ routines, weather }));
  app.post('/api/dev/orlaine/reset', (req, res) => {
    routines = [];
    weather = [];
    failures = 0;
    for (const email of ['demo1@example.com', 'demo2@example.com']) {
      const u = ctx.store.userByEmail(email);
      if (u) {
        delete u.orlaineMorningRoutine;
        delete u.orlaineLocationEnabled;
      }
    }
    res.json({ ok: true });
  });

  app.get('/api/users/me/orlaine-morning-routine', auth.required, (req, res) => {
    const v = req.user.orlaineMorningRoutine;
    res.json({ configured: typeof v === 'boolean', enabled: v !== false });
  });

  app.patch('/api/users/me/orlaine-morning-routine', auth.required, (req, res) => {
    const b = req.body || {};
    if (typeof b.enabled !== 'boolean') return res.status(400).json({ error: 'enabled must be a boolean.' });
    if (failures > 0) {
      failures -= 1;
      return res.status(500).json({ error: 'The assistant is not reachable.' });
    }
    req.user.orlaineMorningRoutine = b.enabled;
    res.json({ ok: true, enabled: b.enabled });
  });

  app.post('/api/orlaine/routines/morning', auth.required, (req, res) => {
    const b = req.body || {};
    if (typeof b.localDate !== 'string' || !/^\d{4}-\d{2}-\d{2}$/.test(b.localDate) || !Number.isInteger(b.localHour) ||
        b.localHour < 0 || b.localHour > 23) {
      return res.status(400).json({ error: 'localDate and localHour are required.' });
    }
    routines.push({ userId: req.user.id, localDate: b.localDate, localHour: b.localHour });
    if (failures > 0) {
      failures -= 1;
      return res.status(500).json({ error: 'The assistant is not reachable.' });
    }
    res.json({ ok: true, queued: true });
  });

  const locationSettings = (u) => ({ enabled: u.orlaineLocationEnabled !== false, placeLabel: null, lastSyncedAt: null });
  app.get('/api/users/me/orlaine-location', auth.required, (req, res) => res.json(locationSettings(req.user)));
  app.patch('/api/users/me/orlaine-location', auth.required, (req, res) => {
    const b = req.body || {};
    if (typeof b.enabled !== 'boolean') return res.status(400).json({ error: 'enabled must be a boolean.' });
    req.user.orlaineLocationEnabled = b.enabled;
    res.json(locationSettings(req.user));
  });
  app.post('/api/users/me/orlaine-location/weather', auth.required, (req, res) => {
    const b = req.body || {};
    if (typeof b.currentF !== 'number' || typeof b.feelsLikeF !== 'number' || !Number.isInteger(b.weatherCode)) {
      return res.status(400).json({ error: 'currentF, feelsLikeF and weatherCode are required.' });
    }
    weather.push({ userId: req.user.id, body: b, keys: Object.keys(b) });
    res.json({ ok: true });
  });
};
