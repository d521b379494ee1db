'use strict';
// /api/users/me/settings-sync: the account's one settings snapshot (the last bundle any of its
// devices uploaded). GET {snapshot: {...} | null}; PUT {schemaVersion, sourceDeviceLabel,
// payload} stores it, answers {snapshot} and pushes `settings_sync_updated` {snapshot} to every
// socket of the account.
// Dev hooks: POST /api/dev/settings-sync/fail {status, error, method} makes the caller's next PUT
// (or GET with method "GET") answer once with that status and body; POST /api/dev/settings-sync/slow {ms} holds the caller's
// next PUT that long; DELETE /api/dev/settings-sync drops the caller's snapshot; POST
// /api/dev/settings-sync/snapshot {snapshot} stores the caller's snapshot exactly as given (no
// label trimming, any payload; `updatedAt` now unless given) and pushes it like an upload.
module.exports = function (app, ctx) {
  const { auth } = ctx;
  const snapshots = new Map(); // user id -> snapshot
  const failNext = new Map(); // "<method> <user id>" -> {status, error}
  const slowNext = new Map(); // user id -> ms

  function answerFailure(method, req, res) {
    const key = `${method} ${req.user.id}`;
    const fail = failNext.get(key);
    if (!fail) return false;
    failNext.delete(key);
    res.status(fail.status).json(fail.error === undefined ? {} : { error: fail.error });
    return true;
  }

  app.get('/api/users/me/settings-sync', auth.required, (req, res) => {
    if (answerFailure('GET', req, res)) return;
    res.json({ snapshot: snapshots.get(req.user.id) || null });
  });

  app.put('/api/users/me/settings-sync', auth.required, (req, res) => {
    const slow = slowNext.get(req.user.id);
    if (slow) {
      slowNext.delete(req.user.id);
      return setTimeout(() => store(req, res), slow);
    }
    store(req, res);
  });

  function store(req, res) {
    if (answerFailure('PUT', req, res)) return;
    const b = req.body || {};
    if (!b.payload || typeof b.payload !== 'object' || Array.isArray(b.payload)) {
      return res.status(400).json({ error: 'payload must be an object.' });
    }
    if (b.schemaVersion !== undefined && typeof b.schemaVersion !== 'number') {
      return res.status(400).json({ error: 'schemaVersion must be a number.' });
    }
    const label = typeof b.sourceDeviceLabel === 'string' ? b.sourceDeviceLabel.trim().slice(0, 120) : '';
    const snapshot = {
      updatedAt: new Date().toISOString(),
      sourceDeviceLabel: label || null,
      schemaVersion: typeof b.schemaVersion === 'number' ? b.schemaVersion : 1,
      payload: b.payload,
    };
    snapshots.set(req.user.id, snapshot);
    ctx.emitToUsers([req.user.id], 'settings_sync_updated', { snapshot });
    res.json({ snapshot });
  }

  app.post('/api/dev/settings-sync/slow', auth.required, (req, res) => {
    slowNext.set(req.user.id, Math.max(0, Number((req.body || {}).ms) || 0));
    res.json({ ok: true });
  });

  app.post('/api/dev/settings-sync/fail', auth.required, (req, res) => {
    const b = req.body || {};
    const method = b.method === 'GET' ? 'GET' : 'PUT';
    failNext.set(`${method} ${req.user.id}`, { status: Number(b.status) || 500, error: b.error });
    res.json({ ok: true });
  });

  app.post('/api/dev/settings-sync/snapshot', auth.required, (req, res) => {
    const given = (req.body || {}).snapshot;
    if (!given || typeof given !== 'object' || Array.isArray(given)) return res.status(400).json({ error: 'snapshot must be an object.' });
    const snapshot = { updatedAt: new Date().toISOString(), ...given };
    snapshots.set(req.user.id, snapshot);
    ctx.emitToUsers([req.user.id], 'settings_sync_updated', { snapshot });
    res.json({ snapshot });
  });

  app.delete('/api/dev/settings-sync', auth.required, (req, res) => {
    snapshots.delete(req.user.id);
    res.json({ ok: true });
  });
};
