'use strict';
// Realtime side of the development server (socket.io). Every socket authenticates with
// `auth.token` (an access token) and joins one room per user ("user:<id>") and one per
// conversation it belongs to ("conv:<id>"). Acknowledged requests answer `{ok:true, ...}` or
// `{ok:false, error}`.
//
// Environment: DEVSERVER_PING_INTERVAL_MS / DEVSERVER_PING_TIMEOUT_MS shorten the Engine.IO
// heartbeat for tests; DEVSERVER_DEV_EVENTS=0 switches the "dev:*" test events off.

const { chatOpsOf } = require('./chat_ops');

function intEnv(name) {
  const v = Number.parseInt(process.env[name] || '', 10);
  return Number.isFinite(v) && v > 0 ? v : null;
}

module.exports = function (io, ctx) {
  const { store, auth } = ctx;
  const chatOps = chatOpsOf(ctx);
  const devEvents = process.env.DEVSERVER_DEV_EVENTS !== '0';

  // Applies to every Engine.IO session opened from now on.
  const pingInterval = intEnv('DEVSERVER_PING_INTERVAL_MS');
  const pingTimeout = intEnv('DEVSERVER_PING_TIMEOUT_MS');
  if (pingInterval) io.engine.opts.pingInterval = pingInterval;
  if (pingTimeout) io.engine.opts.pingTimeout = pingTimeout;

  // What tests may inspect: connection counts and the last handshake of each user (no tokens).
  const stats = { connections: 0, refused: 0, handshakes: [], presencePings: 0 };
  ctx.socketStats = stats;
  const online = new Map(); // user id -> number of open sockets

  io.use((socket, next) => {
    // /api/dev/socket-refusal: the realtime road alone is down while HTTP keeps answering.
    if (typeof ctx.socketRefusal === 'string') {
      stats.refused += 1;
      return next(new Error(ctx.socketRefusal));
    }
    const a = socket.handshake.auth || {};
    const who = auth.verifyAccessToken(typeof a.token === 'string' ? a.token : null);
    if (!who) {
      stats.refused += 1;
      const err = new Error(a.token ? 'Invalid or expired token' : 'Authentication required');
      err.data = { code: 'UNAUTHORIZED' };
      return next(err);
    }
    socket.data.userId = who.userId;
    socket.data.sessionId = who.sessionId;
    socket.data.clientLabel = typeof a.clientLabel === 'string' ? a.clientLabel.slice(0, 200) : null;
    next();
  });

  function peersOf(userId) {
    const ids = new Set();
    for (const c of store.conversationsOf(userId)) for (const m of c.members) if (m !== userId) ids.add(m);
    return [...ids];
  }

  function pushPresence(userId, isOnline) {
    const payload = { userId, online: isOnline, lastSeenAt: new Date().toISOString() };
    ctx.emitToUsers(peersOf(userId), 'presence:update', payload);
  }

  function memberConversation(socket, conversationId) {
    const conv = typeof conversationId === 'string' ? store.conversations.get(conversationId) : null;
    return store.isMember(conv, socket.data.userId) ? conv : null;
  }

  // Wraps an acknowledged handler: a missing callback is tolerated, a thrown error becomes
  // {ok:false}, and a non-object payload is refused.
  function acked(socket, handler) {
    return (payload, ack) => {
      if (typeof payload === 'function') {
        ack = payload;
        payload = undefined;
      }
      const reply = typeof ack === 'function' ? ack : () => {};
      if (!payload || typeof payload !== 'object' || Array.isArray(payload)) {
        reply({ ok: false, error: 'Invalid payload.' });
        return;
      }
      try {
        const answer = handler(payload);
        if (answer !== undefined) reply(answer);
      } catch (e) {
        reply({ ok: false, error: 'Internal server error' });
        process.stderr.write(`socket handler failed: ${e && e.stack}\n`);
      }
    };
  }

  io.on('connection', (socket) => {
    const userId = socket.data.userId;
    stats.connections += 1;
    stats.handshakes.push({ userId, clientLabel: socket.data.clientLabel, at: new Date().toISOString() });
    if (stats.handshakes.length > 200) stats.handshakes.splice(0, 100);

    socket.join(`user:${userId}`);
    for (const c of store.conversationsOf(userId)) socket.join(`conv:${c.id}`);
    const count = (online.get(userId) || 0) + 1;
    online.set(userId, count);
    if (count === 1) pushPresence(userId, true);

    socket.on('disconnect', () => {
      const left = (online.get(userId) || 1) - 1;
      if (left <= 0) {
        online.delete(userId);
        pushPresence(userId, false);
      } else {
        online.set(userId, left);
      }
    });

    socket.on('presence:ping', () => {
      stats.presencePings += 1;
      const user = store.users.get(userId);
      if (user) user.lastSeenAt = new Date().toISOString();
      pushPresence(userId, true);
    });

    socket.on('typing', (p) => {
      if (!p || typeof p !== 'object') return;
      const conv = memberConversation(socket, p.conversationId);
      if (!conv) return;
      const rooms = conv.members.filter((m) => m !== userId).map((m) => `user:${m}`);
      if (rooms.length) socket.to(rooms).emit('typing', { conversationId: conv.id, userId, typing: p.typing === true });
    });

    // message:send/edit/delete/react/stickerSize/bubbleEffect, receipt:read/delivered.
    for (const [event, op] of Object.entries(chatOps)) socket.on(event, acked(socket, (p) => op(userId, p)));

    // The household board's events: routes/whiteboard.js.

    // A device of the account asks the account's other devices to show their transfer code.
    socket.on('e2e:link:show-request', (p, ack) => {
      socket.to(`user:${userId}`).emit('e2e:link:show', {});
      if (typeof ack === 'function') ack({ ok: true });
    });

    if (devEvents) {
      // Test hooks, never part of the product protocol. `dev(name, fn)` passes (payload object,
      // ack function or null) whatever the client sent.
      const dev = (name, fn) => socket.on(name, (...args) => {
        const ack = typeof args[args.length - 1] === 'function' ? args.pop() : null;
        const p = args[0] && typeof args[0] === 'object' ? args[0] : {};
        fn(p, ack);
      });
      // dev:ack {reply}: answers with `reply` as given (e.g. {ok:false} or {ok:true, extra}).
      dev('dev:ack', (p, ack) => ack && ack(p.reply));
      // dev:ack-later {ms, reply}: answers with `reply` after `ms` milliseconds (at most 10 s).
      dev('dev:ack-later', (p, ack) => {
        const ms = Math.min(Math.max(Number(p.ms) || 0, 0), 10000);
        if (ack) setTimeout(() => ack(p.reply), ms);
      });
      // dev:no-ack: takes the acknowledgement and never answers it.
      dev('dev:no-ack', () => {});
      // dev:echo {event, payload}: sends `event` with `payload` back to this socket only, then
      // acknowledges {ok:true} when asked to.
      dev('dev:echo', (p, ack) => {
        if (typeof p.event === 'string') socket.emit(p.event, p.payload);
        if (ack) ack({ ok: true });
      });
      // dev:emit-user {event, payload}: sends `event` to every socket of this user.
      dev('dev:emit-user', (p, ack) => {
        if (typeof p.event === 'string') io.to(`user:${userId}`).emit(p.event, p.payload);
        if (ack) ack({ ok: true });
      });
      // dev:disconnect-me: the server closes this socket (a server-side disconnect).
      dev('dev:disconnect-me', () => socket.disconnect(true));
      // dev:stats: connection counters, handed to the acknowledgement.
      dev('dev:stats', (p, ack) => ack && ack({ ok: true, ...stats, online: online.get(userId) || 0 }));
    }
  });
};
