'use strict';
// Ubuntu Touch field telemetry: POST /api/ut-debug takes batches without credentials and keeps
// them per session (the newest snapshot and every event, at most 2000 per session).
// GET /api/dev/ut-debug lets tests read what arrived; /api/dev/ut-debug {fail: n} answers the
// next n uploads with 503.
module.exports = function (app, ctx) {
  const sessions = new Map();
  let failNext = 0;

  // The upload carries no credentials, so anyone can post: a batch is bounded in size and each
  // address in rate.
  const MAX_BYTES = 256 * 1024;
  const MAX_EVENTS = 200;
  const PER_MINUTE = 120;
  const recent = new Map(); // address -> request times (ms) of the last minute

  app.post('/api/ut-debug', (req, res) => {
    const now = Date.now();
    const times = (recent.get(req.ip) || []).filter((t) => now - t < 60000);
    times.push(now);
    recent.set(req.ip, times);
    if (times.length > PER_MINUTE) return res.status(429).json({ error: 'Too many uploads' });
    if (Number(req.get('content-length') || 0) > MAX_BYTES) return res.status(413).json({ error: 'Upload too large' });
    if (!ingest()) return res.status(403).json({ error: 'Ingest is off' });
    const b = req.body || {};
    if (Array.isArray(b.events) && b.events.length > MAX_EVENTS) return res.status(413).json({ error: 'Too many events' });
    if (typeof b.sessionId !== 'string' || b.sessionId.length < 8 || !Array.isArray(b.events)) {
      return res.status(400).json({ error: 'sessionId and events are required' });
    }
    if (failNext > 0) {
      failNext -= 1;
      return res.status(503).json({ error: 'Upload refused for the test' });
    }
    const s = sessions.get(b.sessionId) || { sessionId: b.sessionId, events: [], snapshot: null, batches: [] };
    s.appVersion = b.appVersion;
    s.platform = b.platform;
    s.clientLabel = b.clientLabel;
    s.deviceLabel = b.deviceLabel;
    s.events.push(...b.events.filter((e) => e && typeof e === 'object'));
    const arrived = new Date().toISOString();
    s.firstAt = s.firstAt || arrived;
    s.lastAt = arrived;
    if (s.events.length > 2000) s.events.splice(0, s.events.length - 2000);
    if (b.snapshot && typeof b.snapshot === 'object') s.snapshot = b.snapshot;
    s.batches.push({ keys: Object.keys(b), count: b.events.length, hasSnapshot: 'snapshot' in b });
    sessions.set(b.sessionId, s);
    res.json({ ok: true });
  });

  // The ingest switch: UT_REMOTE_DEBUG=0 refuses new uploads; what was kept stays readable.
  const ingest = () => process.env.UT_REMOTE_DEBUG !== '0';
  function adminOnly(req, res) {
    if (req.user && req.user.role === 'admin') return true;
    res.status(403).json({ error: 'Administrators only.' });
    return false;
  }
  function summary(s) {
    const times = s.events.map((e) => e.at).filter((t) => typeof t === 'string').sort();
    return {
      sessionId: s.sessionId,
      deviceLabel: s.deviceLabel ?? null,
      appVersion: s.appVersion ?? null,
      platform: s.platform ?? null,
      clientLabel: s.clientLabel ?? null,
      firstAt: s.firstAt || times[0] || null,
      lastAt: s.lastAt || times[times.length - 1] || null,
      eventCount: s.events.length,
      snapshot: s.snapshot || null,
    };
  }
  app.get('/api/ut-debug', ctx.auth.required, (req, res) => {
    if (!adminOnly(req, res)) return;
    const limit = Math.max(1, Math.min(500, Number.parseInt(req.query.limit, 10) || 100));
    const list = [...sessions.values()].map(summary);
    list.sort((a, b) => String(b.lastAt).localeCompare(String(a.lastAt)));
    res.json({ enabled: ingest(), sessions: list.slice(0, limit) });
  });
  app.get('/api/ut-debug/:id', ctx.auth.required, (req, res) => {
    if (!adminOnly(req, res)) return;
    const s = sessions.get(req.params.id);
    if (!s) return res.status(404).json({ error: 'Session not found' });
    res.json({ session: { ...summary(s), events: s.events } });
  });
  app.delete('/api/ut-debug/:id', ctx.auth.required, (req, res) => {
    if (!adminOnly(req, res)) return;
    if (!sessions.delete(req.params.id)) return res.status(404).json({ error: 'Session not found' });
    res.json({ ok: true });
  });

  app.get('/api/dev/ut-debug', (req, res) => {
    res.json({ sessions: [...sessions.values()] });
  });

  app.post('/api/dev/ut-debug', (req, res) => {
    const b = req.body || {};
    if (b.clear === true) sessions.clear();
    failNext = Number.isInteger(b.fail) && b.fail > 0 ? b.fail : 0;
    res.json({ ok: true });
  });
};
