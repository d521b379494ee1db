'use strict';
// Read-only figures: application statistics, the assistant's statistics and the server status.
module.exports = function (app, ctx) {
  const { store, auth } = ctx;
  const started = Date.now();
  // Test switch: the next N status / assistant-stats answers fail with 503.
  ctx.statsFaults = { statusFailures: 0, orlaineFailures: 0 };
  let statusCount = 0;
  let orlaineCount = 0;

  app.get('/api/stats/app', auth.required, (req, res) => {
    let messages = 0;
    for (const list of store.messages.values()) messages += list.length;
    res.json({ users: store.users.size, conversations: store.conversations.size, messages });
  });

  app.get('/api/orlaine/stats', auth.required, (req, res) => {
    if (ctx.statsFaults.orlaineFailures > 0) {
      ctx.statsFaults.orlaineFailures -= 1;
      return res.status(503).json({ error: 'Assistant statistics unavailable.' });
    }
    orlaineCount += 1;
    res.json({ requests: orlaineCount, activeJobs: 0, queued: 0 });
  });

  app.get('/api/status', auth.required, (req, res) => {
    if (ctx.statsFaults.statusFailures > 0) {
      ctx.statsFaults.statusFailures -= 1;
      return res.status(503).json({ error: 'Status unavailable.' });
    }
    statusCount += 1;
    res.json({ ok: true, sequence: statusCount, uptimeSeconds: Math.floor((Date.now() - started) / 1000), time: new Date().toISOString() });
  });
};
