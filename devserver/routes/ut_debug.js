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
    if (s.events.length > 2000) s.events.splice(0, s.events.length - 2000);
    if (b.snapshot && typeof b.snapshot === 'object') s.snapshot = b.snapshot;
    s.batches.push({ keys: Object.keys(b), count: b.events.length, hasSnapshot: 'snapshot' in b });
    sessions.set(b.sessionId, s);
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
