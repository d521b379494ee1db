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
