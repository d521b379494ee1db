'use strict';
// Read-only figures: application statistics, the assistant's statistics and the server status
// (what the statistics page shows: uptime, database, heap, runtime, version; the assistant's
// tokens today, all time and for the last seven days, the model account's balance and models).
// Dev hooks: POST /api/dev/stats {status, orlaine}: objects laid over the next answers (a key
// set to null is removed; hostile values pass as they are), {delayMs} holds both answers back,
// {reset: true} brings the demo back. The next N failures: /api/dev/state-faults.
const pkg = require('../package.json');

module.exports = function (app, ctx) {
  const { store, auth } = ctx;
  const started = Date.now();
  // Test switch: the next N status / assistant-stats answers fail with 503.
  ctx.statsFaults = { statusFailures: 0, orlaineFailures: 0 };
  let statusCount = 0;
  let orlaineCount = 0;
  let overrides = { status: {}, orlaine: {} };
  let delayMs = 0;

  const lay = (base, over) => {
    const out = { ...base };
    for (const [k, v] of Object.entries(over)) {
      if (v === null) delete out[k];
      else out[k] = v;
    }
    return out;
  };
  const later = (fn) => (delayMs > 0 ? setTimeout(fn, delayMs) : fn());
  const human = (seconds) => {
    const d = Math.floor(seconds / 86400), h = Math.floor((seconds % 86400) / 3600), m = Math.floor((seconds % 3600) / 60);
    if (d > 0) return `${d}d ${h}h ${m}m`;
    if (h > 0) return `${h}h ${m}m`;
    return `${m}m ${seconds % 60}s`;
  };
  // A week of the assistant's use, today last.
  const week = () => {
    const burn = [18400, 25210, 9800, 31750, 22040, 40120, 12876];
    const out = [];
    for (let i = 6; i >= 0; i -= 1) {
      const d = new Date(Date.now() - i * 86400000);
      out.push({ day: d.toISOString().slice(0, 10), totalTokens: burn[6 - i], requests: Math.round(burn[6 - i] / 900) });
    }
    return out;
  };

  app.post('/api/dev/stats', (req, res) => {
    const b = req.body || {};
    if (b.reset) {
      overrides = { status: {}, orlaine: {} };
      delayMs = 0;
    }
    if (b.status && typeof b.status === 'object') overrides.status = { ...overrides.status, ...b.status };
    if (b.orlaine && typeof b.orlaine === 'object') overrides.orlaine = { ...overrides.orlaine, ...b.orlaine };
    if (Number.isInteger(b.delayMs) && b.delayMs >= 0 && b.delayMs <= 60000) delayMs = b.delayMs;
    res.json({ ok: true });
  });

  app.get('/api/stats/app', auth.required, (req, res) => {
    let messages = 0;
    let today = 0;
    let media = 0;
    const dayStart = new Date();
    dayStart.setHours(0, 0, 0, 0);
    const since = dayStart.toISOString();
    for (const list of store.messages.values()) {
      messages += list.length;
      for (const m of list) {
        if (m.createdAt >= since) today += 1;
        if (m.media && !m.deleted) media += 1;
      }
    }
    const activeUsers = [...store.users.values()].filter((u) => u.isActive).length;
    // The home's activity card reads the camel-case keys; the first three stay for older readers.
    res.json({
      users: store.users.size, conversations: store.conversations.size, messages,
      totalMessages: messages, messagesToday: today, activeUsers, mediaShared: media,
    });
  });

  app.get('/api/orlaine/stats', auth.required, (req, res) => {
    if (ctx.statsFaults.orlaineFailures > 0) {
      ctx.statsFaults.orlaineFailures -= 1;
      return res.status(503).json({ error: 'Assistant statistics unavailable.' });
    }
    orlaineCount += 1;
    const days = week();
    const today = days[days.length - 1];
    const body = {
      requests: orlaineCount, activeJobs: 0, queued: 0,
      tokens: {
        today: { totalTokens: today.totalTokens, requests: today.requests },
        total: { totalTokens: 1284517, requests: 1432 },
        last7Days: days,
      },
      balance: { totalBalance: '12.48', currency: 'USD' },
      model: 'deepseek-chat', liteModel: 'deepseek-lite',
    };
    later(() => res.json(lay(body, overrides.orlaine)));
  });

  app.get('/api/status', auth.required, (req, res) => {
    if (ctx.statsFaults.statusFailures > 0) {
      ctx.statsFaults.statusFailures -= 1;
      return res.status(503).json({ error: 'Status unavailable.' });
    }
    statusCount += 1;
    const uptimeSeconds = Math.floor((Date.now() - started) / 1000);
    const body = {
      ok: true, sequence: statusCount, uptimeSeconds, uptimeHuman: human(uptimeSeconds), time: new Date().toISOString(),
      db: 'connected', memory: { heapUsedMb: Math.round(process.memoryUsage().heapUsed / 104857.6) / 10 },
      nodeVersion: process.version, platform: process.platform, version: pkg.version,
    };
    later(() => res.json(lay(body, overrides.status)));
  });
};
