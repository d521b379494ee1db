'use strict';
// The assistant's context from the client:
// /api/users/me/orlaine-morning-routine GET {configured, enabled} / PATCH {enabled}: whether the
//   assistant sends its morning message (account-wide; `configured` once any device set it).
// POST /api/orlaine/routines/morning {localDate, localHour}: asks for the morning message.
// /api/users/me/orlaine-location GET / PATCH {enabled}: whether the assistant may use the coarse
//   location ({enabled, placeLabel, lastSyncedAt}); POST .../weather: the home weather it shows;
//   POST .../sync {lat, lng}: the device position ({label, syncedAt}; the label is the nearest
//   known city within 60 km, else none); GET .../peeks: {peeks: [{id, purpose, placeLabel,
//   peekedAt}]}, newest first.
// Dev hooks: POST /api/dev/orlaine-routine-failures {count}: the next count switch changes and
//   routine requests answer 500; GET /api/dev/orlaine: {routines, weather} as received (newest
//   last); POST /api/dev/orlaine/reset clears them and the account's stored values.
//   POST /api/dev/orlaine/peek {email, purpose?, placeLabel?, peekedAt?, bare?}: the assistant
//   looks at that account's location: recorded and pushed as `orlaine:location-peek`
//   ({placeLabel, peekedAt}; `bare` sends an empty object) only while the account allows it
//   ({emitted}). POST /api/dev/orlaine/location-failures {switch: n, sync: [status...], history: n}:
//   the next n switch changes (and history reads) answer 500; each listed status answers one sync
//   first. GET /api/dev/orlaine
//   also lists {syncs: [{lat, lng}]}.
module.exports = function (app, ctx) {
  const { auth } = ctx;
  let failures = 0;
  let routines = [];
  let weather = [];
  let syncs = [];
  let switchFailures = 0;
  let syncFailures = [];
  let historyFailures = 0;
  let peekSeq = 0;
  const cities = [
    { name: 'Budapest', lat: 47.498, lng: 19.04 },
    { name: 'Debrecen', lat: 47.533, lng: 21.633 },
    { name: 'Vienna', lat: 48.208, lng: 16.372 },
  ];
  const nearestCity = (lat, lng) => {
    let best = null;
    for (const c of cities) {
      const d = Math.hypot((c.lat - lat) * 111, (c.lng - lng) * 75);
      if (d <= 60 && (!best || d < best.d)) best = { d, name: c.name };
    }
    return best ? best.name : null;
  };

  app.post('/api/dev/orlaine-routine-failures', (req, res) => {
    const n = (req.body || {}).count;
    failures = Number.isInteger(n) && n > 0 ? n : 0;
    res.json({ ok: true });
  });
  app.get('/api/dev/orlaine', (req, res) => res.json({ routines, weather, syncs }));
  app.post('/api/dev/orlaine/location-failures', (req, res) => {
    const b = req.body || {};
    switchFailures = Number.isInteger(b.switch) && b.switch > 0 ? b.switch : 0;
    syncFailures = Array.isArray(b.sync) ? b.sync.filter((n) => Number.isInteger(n)) : [];
    historyFailures = Number.isInteger(b.history) && b.history > 0 ? b.history : 0;
    res.json({ ok: true });
  });
  app.post('/api/dev/orlaine/peek', (req, res) => {
    const b = req.body || {};
    const u = ctx.store.userByEmail(String(b.email || ''));
    if (!u) return res.status(404).json({ error: 'No such user.' });
    if (u.orlaineLocationEnabled === false) return res.json({ emitted: false });
    const placeLabel = typeof b.placeLabel === 'string' ? b.placeLabel : (u.orlaineLocation || {}).label || '';
    const peekedAt = typeof b.peekedAt === 'string' ? b.peekedAt : new Date().toISOString();
    const purpose = typeof b.purpose === 'string' ? b.purpose : 'weather';
    u.orlainePeeks = [{ id: `peek-${++peekSeq}`, purpose, placeLabel, peekedAt }].concat(u.orlainePeeks || []).slice(0, 50);
    ctx.emitToUsers([u.id], 'orlaine:location-peek', b.bare ? {} : { placeLabel, peekedAt });
    res.json({ emitted: true });
  });
  app.post('/api/dev/orlaine/reset', (req, res) => {
    routines = [];
    weather = [];
    syncs = [];
    failures = 0;
    switchFailures = 0;
    syncFailures = [];
    historyFailures = 0;
    for (const email of ['demo1@example.com', 'demo2@example.com']) {
      const u = ctx.store.userByEmail(email);
      if (u) {
        delete u.orlaineMorningRoutine;
        delete u.orlaineLocationEnabled;
        delete u.orlaineLocation;
        delete u.orlainePeeks;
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

  const locationSettings = (u) => ({
    enabled: u.orlaineLocationEnabled !== false,
    placeLabel: (u.orlaineLocation || {}).label || null,
    lastSyncedAt: (u.orlaineLocation || {}).syncedAt || null,
  });
  app.get('/api/users/me/orlaine-location', auth.required, (req, res) => res.json(locationSettings(req.user)));
  app.patch('/api/users/me/orlaine-location', auth.required, (req, res) => {
    const b = req.body || {};
    if (typeof b.enabled !== 'boolean') return res.status(400).json({ error: 'enabled must be a boolean.' });
    if (switchFailures > 0) {
      switchFailures -= 1;
      return res.status(500).json({ error: 'The assistant is not reachable.' });
    }
    req.user.orlaineLocationEnabled = b.enabled;
    res.json(locationSettings(req.user));
  });
  app.post('/api/users/me/orlaine-location/sync', auth.required, (req, res) => {
    const b = req.body || {};
    if (typeof b.lat !== 'number' || typeof b.lng !== 'number' || Math.abs(b.lat) > 90 || Math.abs(b.lng) > 180) {
      return res.status(400).json({ error: 'lat and lng are required.' });
    }
    syncs.push({ userId: req.user.id, lat: b.lat, lng: b.lng });
    if (syncFailures.length > 0) return res.status(syncFailures.shift()).json({ error: 'Location service busy.' });
    if (req.user.orlaineLocationEnabled === false) return res.status(403).json({ error: 'Location sharing is off.' });
    const label = nearestCity(b.lat, b.lng);
    const syncedAt = new Date().toISOString();
    req.user.orlaineLocation = { label: label || (req.user.orlaineLocation || {}).label || null, syncedAt };
    res.json({ label, syncedAt });
  });
  app.get('/api/users/me/orlaine-location/peeks', auth.required, (req, res) => {
    if (historyFailures > 0) {
      historyFailures -= 1;
      return res.status(500).json({ error: 'The assistant is not reachable.' });
    }
    res.json({ peeks: req.user.orlainePeeks || [] });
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
