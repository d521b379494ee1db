'use strict';
// The tracker's writes: drawn zones and yard labels, the house zone, the alert snooze and the
// user's tracking settings. Zones belong to the household, so only founders change them (403
// for everyone else, whatever the client shows). Every accepted or refused write is logged for
// the tests: GET /api/dev/tractive/writes?email=...; POST /api/dev/tractive/writes
// { email, fail, viewersLoadFail, viewers } makes the next writes (or the viewer list's read)
// answer with that status (null ends it), or sets the stored viewers. The viewer list lives here
// too: founders only, as the zones.
const crypto = require('crypto');

module.exports = function (app, ctx) {
  const { store, auth } = ctx;
  const SETTINGS = {
    trackingEnabled: 'boolean', homeCardEnabled: 'boolean', geofenceAlertsEnabled: 'boolean',
    geofenceAlertsLiveOnly: 'boolean', hideActivityCard: 'boolean', mapUseRawGps: 'boolean', mapHomeSnapMode: 'string',
  };
  const ZONE_TYPES = new Set(['neutral', 'label', 'safe', 'danger']);

  function tracker(req, res) {
    const t = ctx.tractive.open(req, res);
    if (!t) return null;
    if (!t.writes) t.writes = [];
    return t;
  }
  function log(t, req, status) {
    const body = req.body || null;
    // The keys in the order they came, as a JSON reader that sorts keys would lose it.
    t.writes.push({ method: req.method, path: req.originalUrl.split('?')[0], params: req.params, body, bodyKeys: body ? Object.keys(body) : [], status });
  }
  // A write that passed its checks: the test's failure, if set, answers instead.
  function failed(t, req, res) {
    if (!t.writeFail) return false;
    log(t, req, t.writeFail);
    res.status(t.writeFail).json({ error: 'Tracker write failed.' });
    return true;
  }
  function founderOnly(t, req, res) {
    if (req.user.isFounder === true) return true;
    log(t, req, 403);
    res.status(403).json({ error: 'Only founders can change zones.' });
    return false;
  }
  function polygonOf(value) {
    if (!Array.isArray(value) || value.length < 3 || value.length > 500) return null;
    const out = [];
    for (const p of value) {
      if (!p || !Number.isFinite(p.lat) || !Number.isFinite(p.lng) || Math.abs(p.lat) > 90 || Math.abs(p.lng) > 180) return null;
      out.push({ lat: p.lat, lng: p.lng });
    }
    return out;
  }
  const nameOf = (v) => (typeof v === 'string' && v.trim() && v.trim().length <= 80 ? v.trim() : null);

  app.post('/api/tractive/geofences', auth.required, (req, res) => {
    const t = tracker(req, res);
    if (!t || !founderOnly(t, req, res)) return;
    const b = req.body || {};
    const name = nameOf(b.name), polygon = polygonOf(b.polygon);
    const type = typeof b.type === 'string' ? b.type : 'neutral';
    if (!name || !polygon || !ZONE_TYPES.has(type)) {
      log(t, req, 400);
      return res.status(400).json({ error: 'name, type and a polygon of at least 3 points are required.' });
    }
    if (failed(t, req, res)) return;
    const zone = { id: `${type === 'label' ? 'label' : 'zone'}:${crypto.randomUUID()}`, name, type, polygon, enabled: b.enabled !== false };
    if (typeof b.color === 'string' && /^#[0-9A-Fa-f]{6}$/.test(b.color)) zone.color = b.color;
    t.zones.push(zone);
    log(t, req, 200);
    res.json({ zone });
  });

  app.patch('/api/tractive/geofences/:zoneId', auth.required, (req, res) => {
    const t = tracker(req, res);
    if (!t || !founderOnly(t, req, res)) return;
    const zone = t.zones.find((z) => z.id === req.params.zoneId);
    if (!zone) {
      log(t, req, 404);
      return res.status(404).json({ error: 'No such zone.' });
    }
    if (zone.readOnly) {
      log(t, req, 403);
      return res.status(403).json({ error: 'Tracker zones are read-only.' });
    }
    const b = req.body || {};
    const name = b.name === undefined ? undefined : nameOf(b.name);
    const polygon = b.polygon === undefined ? undefined : polygonOf(b.polygon);
    if (name === null || polygon === null || (name === undefined && polygon === undefined)) {
      log(t, req, 400);
      return res.status(400).json({ error: 'A name or a polygon of at least 3 points is required.' });
    }
    if (failed(t, req, res)) return;
    if (name !== undefined) zone.name = name;
    if (polygon !== undefined) zone.polygon = polygon;
    log(t, req, 200);
    res.json({ zone });
  });

  app.delete('/api/tractive/geofences/:zoneId', auth.required, (req, res) => {
    const t = tracker(req, res);
    if (!t || !founderOnly(t, req, res)) return;
    const zone = t.zones.find((z) => z.id === req.params.zoneId);
    if (!zone || zone.readOnly) {
      log(t, req, zone ? 403 : 404);
      return res.status(zone ? 403 : 404).json({ error: zone ? 'Tracker zones are read-only.' : 'No such zone.' });
    }
    if (failed(t, req, res)) return;
    t.zones = t.zones.filter((z) => z !== zone);
    log(t, req, 200);
    res.json({ ok: true });
  });

  app.put('/api/tractive/house-geofence', auth.required, (req, res) => {
    const t = tracker(req, res);
    if (!t || !founderOnly(t, req, res)) return;
    const polygon = polygonOf((req.body || {}).polygon);
    if (!polygon) {
      log(t, req, 400);
      return res.status(400).json({ error: 'A polygon of at least 3 points is required.' });
    }
    if (failed(t, req, res)) return;
    const zone = { id: 'house:main', name: 'House', type: 'safe', polygon, enabled: true };
    t.zones = t.zones.filter((z) => z.id !== 'house:main').concat([zone]);
    log(t, req, 200);
    res.json({ zone });
  });

  app.delete('/api/tractive/house-geofence', auth.required, (req, res) => {
    const t = tracker(req, res);
    if (!t || !founderOnly(t, req, res)) return;
    if (failed(t, req, res)) return;
    t.zones = t.zones.filter((z) => z.id !== 'house:main');
    log(t, req, 200);
    res.json({ ok: true });
  });

  // Quiet alerts for `minutes` (1-1440) and/or to the end of today (server time); the later wins.
  app.post('/api/tractive/me/alerts/snooze', auth.required, (req, res) => {
    const t = tracker(req, res);
    if (!t) return;
    const b = req.body || {};
    const minutes = b.minutes;
    if ((minutes !== undefined && (!Number.isInteger(minutes) || minutes < 1 || minutes > 1440)) ||
        (b.until !== undefined && b.until !== 'today')) {
      log(t, req, 400);
      return res.status(400).json({ error: 'minutes (1-1440) or until "today" expected.' });
    }
    if (failed(t, req, res)) return;
    let until = null;
    if (minutes !== undefined) until = Date.now() + minutes * 60000;
    if (b.until === 'today') {
      const end = new Date();
      end.setHours(23, 59, 59, 999);
      until = Math.max(until || 0, end.getTime());
    }
    t.settings.alertSnoozeUntil = until === null ? null : new Date(until).toISOString();
    log(t, req, 200);
    res.json({ alertSnoozeUntil: t.settings.alertSnoozeUntil });
  });

  // Only the known keys, each of its type; the snap mode one of its three wire values.
  app.patch('/api/tractive/me/settings', auth.required, (req, res) => {
    const t = tracker(req, res);
    if (!t) return;
    const b = req.body || {};
    const keys = Object.keys(b);
    const bad = keys.length === 0 || keys.some((k) => SETTINGS[k] === undefined || typeof b[k] !== SETTINGS[k]) ||
      (b.mapHomeSnapMode !== undefined && !['default', 'off', 'stale_only'].includes(b.mapHomeSnapMode));
    if (bad) {
      log(t, req, 400);
      return res.status(400).json({ error: 'Unknown setting or wrong type.' });
    }
    if (failed(t, req, res)) return;
    Object.assign(t.settings, b);
    log(t, req, 200);
    res.json(t.settings);
  });

  // Who besides the founders may watch the household's cats (user ids, kept as sent).
  app.get('/api/tractive/admin/viewers', auth.required, (req, res) => {
    const t = tracker(req, res);
    if (!t || !founderOnly(t, req, res)) return;
    if (t.viewersLoadFail) return res.status(t.viewersLoadFail).json({ error: 'Viewer list unavailable.' });
    res.json({ viewerUserIds: t.viewers || [] });
  });
  app.put('/api/tractive/admin/viewers', auth.required, (req, res) => {
    const t = tracker(req, res);
    if (!t || !founderOnly(t, req, res)) return;
    const ids = (req.body || {}).viewerUserIds;
    if (!Array.isArray(ids) || ids.length > 1000 || ids.some((id) => typeof id !== 'string')) {
      log(t, req, 400);
      return res.status(400).json({ error: 'viewerUserIds must be a list of user ids.' });
    }
    if (failed(t, req, res)) return;
    t.viewers = ids.slice();
    log(t, req, 200);
    res.json({ ok: true });
  });

  function devTracker(email, res) {
    const user = typeof email === 'string' ? store.userByEmail(email) : null;
    if (!user) {
      res.status(404).json({ error: 'No such user.' });
      return null;
    }
    const t = ctx.tractive.trackerOf(user.id);
    if (!t.writes) t.writes = [];
    return t;
  }
  app.get('/api/dev/tractive/writes', (req, res) => {
    const t = devTracker(req.query.email, res);
    if (t) res.json({ writes: t.writes, zones: t.zones, settings: t.settings });
  });
  app.post('/api/dev/tractive/writes', (req, res) => {
    const b = req.body || {};
    const t = devTracker(b.email, res);
    if (!t) return;
    if (b.fail === null || Number.isInteger(b.fail)) t.writeFail = b.fail;
    if (b.viewersLoadFail === null || Number.isInteger(b.viewersLoadFail)) t.viewersLoadFail = b.viewersLoadFail;
    if (Array.isArray(b.viewers)) t.viewers = b.viewers;
    if (b.reset === true) t.writes = [];
    res.json({ ok: true });
  });
};
