'use strict';
// The assistant's debug log, for admins (403 for anyone else): GET /api/orlaine/debug/logs
// ?limit=N (1..200, default 80) gives {logs} newest first, one per message that triggered the
// assistant (outcome, time taken, model rounds, tools, raw output, the reply sent, error,
// phases); DELETE /api/orlaine/debug/logs clears it ({ok, deleted}).
// Dev hooks: POST /api/dev/orlaine-debug {logs} replaces the log (any JSON, hostile data too),
// {fail: n} answers the next n reads and clears with 500, {delayMs}, {reset: true} brings the
// demo back; GET /api/dev/orlaine-debug {requests: [{method, limit}]}.

module.exports = function (app, ctx) {
  const { auth } = ctx;
  const ago = (seconds) => new Date(Date.now() - seconds * 1000).toISOString();
  function demo() {
    return [
      {
        id: 'dbg-5', at: ago(90), conversationId: 'c-orlaine', triggerMessageId: 'm-901', triggerType: 'text',
        triggerPreview: 'How much did Borak walk today?', status: 'success', durationMs: 4210, toolRounds: 2,
        toolsUsed: ['vetrane_walks', 'weather_now'],
        rawAssistant: 'Borak walked 2.4 km today <tool:vetrane_walks/> — a bit more than yesterday.',
        replySent: 'Borak walked 2.4 km today — a bit more than yesterday.',
        concurrent: false,
        phases: [
          { at: ago(94), label: 'received' },
          { at: ago(93), label: 'llm round 1', detail: 'tool call vetrane_walks' },
          { at: ago(91), label: 'llm round 2' },
          { at: ago(90), label: 'reply sent', detail: '52 chars' },
        ],
      },
      {
        id: 'dbg-4', at: ago(900), conversationId: 'c-orlaine', triggerMessageId: 'm-874', triggerType: 'sticker',
        triggerPreview: '[sticker] nap.webp', status: 'skipped', skipReason: 'sticker only', durationMs: 120,
        phases: [{ at: ago(900), label: 'received' }, { at: ago(900), label: 'skipped', detail: 'sticker only' }],
      },
      {
        id: 'dbg-3', at: ago(3600), conversationId: 'c-orlaine', triggerMessageId: 'm-850', triggerType: 'text',
        triggerPreview: 'Remind me about Tessu\'s vaccination', status: 'error', durationMs: 30000, toolRounds: 1,
        toolsUsed: ['reminders'], error: 'Model request timed out after 30 s', concurrent: true,
        phases: [{ at: ago(3630), label: 'received' }, { at: ago(3600), label: 'failed', detail: 'timeout' }],
      },
      {
        id: 'dbg-2', at: ago(7200), conversationId: 'c-orlaine', triggerMessageId: 'm-812', triggerType: 'voice',
        triggerPreview: '[voice 0:12]', status: 'in_progress', phases: [],
      },
    ];
  }
  let logs = demo();
  let failures = 0;
  let delayMs = 0;
  let requests = [];

  function adminOnly(req, res) {
    if (req.user && req.user.role === 'admin' && req.user.isActive) return true;
    res.status(403).json({ error: 'Administrators only.' });
    return false;
  }
  const later = (fn) => (delayMs > 0 ? setTimeout(fn, delayMs) : fn());

  app.get('/api/orlaine/debug/logs', auth.required, (req, res) => {
    if (!adminOnly(req, res)) return;
    let limit = 80;
    if (req.query.limit !== undefined) {
      if (!/^\d{1,3}$/.test(String(req.query.limit))) return res.status(400).json({ error: 'limit must be 1 to 200.' });
      limit = Number(req.query.limit);
      if (limit < 1 || limit > 200) return res.status(400).json({ error: 'limit must be 1 to 200.' });
    }
    requests.push({ method: 'GET', limit });
    later(() => {
      if (failures > 0) {
        failures -= 1;
        return res.status(500).json({ error: 'Debug log unavailable.' });
      }
      res.json({ logs: Array.isArray(logs) ? logs.slice(0, limit) : logs });
    });
  });

  app.delete('/api/orlaine/debug/logs', auth.required, (req, res) => {
    if (!adminOnly(req, res)) return;
    requests.push({ method: 'DELETE' });
    later(() => {
      if (failures > 0) {
        failures -= 1;
        return res.status(500).json({ error: 'Could not clear the debug log.' });
      }
      const deleted = Array.isArray(logs) ? logs.length : 0;
      logs = [];
      res.json({ ok: true, deleted });
    });
  });

  app.post('/api/dev/orlaine-debug', (req, res) => {
    const b = req.body || {};
    if (b.reset) {
      logs = demo();
      failures = 0;
      delayMs = 0;
      requests = [];
    }
    if ('logs' in b) logs = b.logs;
    if (Number.isInteger(b.fail) && b.fail >= 0) failures = b.fail;
    if (Number.isInteger(b.delayMs) && b.delayMs >= 0 && b.delayMs <= 60000) delayMs = b.delayMs;
    res.json({ ok: true });
  });
  app.get('/api/dev/orlaine-debug', (req, res) => res.json({ requests }));
};
