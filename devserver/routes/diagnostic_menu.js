'use strict';
// What the diagnostic menu reads: GET /api/weather/usage (today's weather-API calls, counted per
// user from the forecast requests on top of a demo baseline) and GET /api/admin/socket-stats
// (realtime traffic of the last 60 s by event; admins only). Dev hook POST /api/dev/weather-usage
// {totalCalls, limit, bySource, reset} replaces the figures.
const WINDOW_MS = 60000;

module.exports = function (app, ctx) {
  const { auth, store, io } = ctx;
  const demoUser = [...store.users.values()][0];
  let usage = null;
  function fresh() {
    usage = { limit: 1000, perUserLimit: 24, orlaineLimit: 100, bySource: { orlaine: 40 } };
    if (demoUser) usage.bySource[demoUser.id] = 3;
  }
  fresh();
  const total = () => Object.values(usage.bySource).reduce((a, b) => a + (Number(b) || 0), 0);

  app.use('/api/weather/forecast', (req, res, next) => {
    const bearer = (req.get('authorization') || '').replace(/^Bearer\s+/i, '');
    const who = auth.verifyAccessToken(bearer);
    if (who && req.method === 'GET') usage.bySource[who.userId] = (usage.bySource[who.userId] || 0) + 1;
    next();
  });

  app.get('/api/weather/usage', auth.required, (req, res) => {
    res.json({ totalCalls: usage.totalCalls ?? total(), limit: usage.limit, perUserLimit: usage.perUserLimit,
      orlaineLimit: usage.orlaineLimit, bySource: usage.bySource });
  });

  app.post('/api/dev/weather-usage', (req, res) => {
    const b = req.body || {};
    if (b.reset === true) fresh();
    for (const k of ['totalCalls', 'limit', 'perUserLimit', 'orlaineLimit']) if (k in b) usage[k] = b[k];
    if (b.bySource && typeof b.bySource === 'object') usage.bySource = b.bySource;
    res.json({ ok: true });
  });

  // Realtime traffic: one record per event in or out, kept for a minute.
  const traffic = []; // {at, event, dir}
  function note(event, dir) {
    const now = Date.now();
    traffic.push({ at: now, event, dir });
    while (traffic.length && traffic[0].at < now - WINDOW_MS) traffic.shift();
  }
  io.on('connection', (socket) => {
    socket.onAny((event) => note(event, 'in'));
    socket.onAnyOutgoing((event) => note(event, 'out'));
  });

  app.get('/api/admin/socket-stats', auth.required, (req, res) => {
    if (req.user.role !== 'admin') return res.status(403).json({ error: 'Administrators only.' });
    const now = Date.now();
    const recent = traffic.filter((t) => t.at >= now - WINDOW_MS);
    const by = new Map();
    for (const t of recent) {
      const row = by.get(t.event) || { event: t.event, in: 0, out: 0 };
      row[t.dir] += 1;
      by.set(t.event, row);
    }
    const byEvent = [...by.values()].sort((a, b) => b.in + b.out - (a.in + a.out));
    res.json({
      connected: io.sockets.sockets.size,
      windowSec: WINDOW_MS / 1000,
      totals: { in: recent.filter((t) => t.dir === 'in').length, out: recent.filter((t) => t.dir === 'out').length },
      byEvent,
    });
  });
};
