'use strict';
// /api/dev: hooks for tests and local experiments only. They change the server's behaviour at
// run time (forced 426, expired tokens, refused refreshes, held or slow answers).
module.exports = function (app, ctx) {
  const { config, store, auth } = ctx;

  function releaseHeld() {
    const held = ctx.held.splice(0);
    for (const go of held) go();
  }

  app.post('/api/dev/force-426', (req, res) => {
    const b = req.body || {};
    config.force426 = b.on !== false;
    if (typeof b.minClientVersion === 'string') config.minClientVersion = b.minClientVersion;
    else if (b.on === false) config.minClientVersion = process.env.DEVSERVER_MIN_CLIENT_VERSION || null;
    res.json({ force426: config.force426, minClientVersion: config.minClientVersion });
  });

  app.post('/api/dev/expire-tokens', (req, res) => {
    auth.expireAll();
    res.json({ ok: true });
  });

  // {status: 403|500|...|null, omitRefreshToken: bool, delayMs: n}
  app.post('/api/dev/refresh-mode', (req, res) => {
    const b = req.body || {};
    config.refreshFailure = Number.isInteger(b.status) ? b.status : null;
    config.refreshOmitsToken = b.omitRefreshToken === true;
    config.refreshDelayMs = Number.isInteger(b.delayMs) && b.delayMs > 0 ? b.delayMs : 0;
    res.json({ ok: true });
  });

  // {on: bool}: while on, every other request waits until it is switched off again.
  app.post('/api/dev/pause', (req, res) => {
    config.paused = (req.body || {}).on !== false;
    if (!config.paused) releaseHeld();
    res.json({ paused: config.paused });
  });

  app.post('/api/dev/delays', (req, res) => {
    const b = req.body || {};
    if (Number.isInteger(b.responseMs) && b.responseMs >= 0) config.responseDelayMs = b.responseMs;
    if (Number.isInteger(b.modelMs) && b.modelMs >= 0) config.modelDelayMs = b.modelMs;
    if (Number.isInteger(b.sendMs) && b.sendMs >= 0) config.sendDelayMs = b.sendMs;
    res.json({ responseMs: config.responseDelayMs, modelMs: config.modelDelayMs, sendMs: config.sendDelayMs });
  });

  // {on: bool}: whether a new message's conversation is pushed beside it (on by default).
  app.post('/api/dev/message-pushes', (req, res) => {
    config.messagePushesConversation = (req.body || {}).on !== false;
    res.json({ on: config.messagePushesConversation });
  });

  // Answers after `ms` milliseconds with `status` (default 200) and an optional `error` text.
  app.all('/api/dev/echo', (req, res) => {
    const ms = Math.min(Number.parseInt(req.query.ms || '0', 10) || 0, 600000);
    const status = Number.parseInt(req.query.status || '200', 10) || 200;
    setTimeout(() => {
      const body = { method: req.method, query: req.query, body: req.body ?? null, appVersion: req.get('x-app-version') || null, hasAuthorization: !!req.get('authorization') };
      if (typeof req.query.error === 'string') body.error = req.query.error;
      res.status(status).json(body);
    }, ms);
  });

  // The second factor of a user: on gives back the one code that the next sign-ins must send
  // (`code` chooses it; six random digits otherwise).
  app.post('/api/dev/mfa', (req, res) => {
    const b = req.body || {};
    const user = store.userByEmail(b.email);
    if (!user) return res.status(404).json({ error: 'User not found.' });
    const chosen = typeof b.code === 'string' && /^\d{6}$/.test(b.code) ? b.code : null;
    user.mfaCode = b.on === false ? null : chosen || String(Math.floor(100000 + Math.random() * 900000));
    res.json({ code: user.mfaCode });
  });

  app.get('/api/dev/requests', (req, res) => {
    res.json({ requests: ctx.requests, counters: ctx.counters });
  });

  app.post('/api/dev/reset-log', (req, res) => {
    ctx.requests.length = 0;
    ctx.counters.refresh = 0;
    res.json({ ok: true });
  });

  // {message: text}: every new socket handshake is refused with that text; {} accepts again.
  app.post('/api/dev/socket-refusal', (req, res) => {
    const b = req.body || {};
    ctx.socketRefusal = typeof b.message === 'string' ? b.message : null;
    res.json({ refusing: ctx.socketRefusal !== null, refused: ctx.socketStats ? ctx.socketStats.refused : 0 });
  });

  // The server as it comes back from a restart that lost its sessions: every session (and so
  // every access and refresh token) is gone and the sockets are dropped; users and chats stay.
  app.post('/api/dev/drop-sessions', (req, res) => {
    const dropped = store.sessions.size;
    store.sessions.clear();
    auth.expireAll();
    ctx.io.disconnectSockets(true);
    res.json({ dropped });
  });

  // Who connected with which client label (the last 200 handshakes).
  app.get('/api/dev/socket-stats', (req, res) => {
    res.json(ctx.socketStats || { handshakes: [] });
  });

  app.post('/api/dev/disconnect-sockets', (req, res) => {
    ctx.io.disconnectSockets(true);
    res.json({ ok: true });
  });

  // Announces a deployment to every connected client: {active, phase: pending|success, detail}.
  app.post('/api/dev/deploy-warning', (req, res) => {
    const b = req.body || {};
    const payload = {
      active: b.active !== false,
      phase: b.phase === 'success' ? 'success' : 'pending',
    };
    if (typeof b.detail === 'string') payload.detail = b.detail;
    ctx.io.emit('server:deploy-warning', payload);
    res.json({ ok: true, payload });
  });
};
