'use strict';
// /api/dev/chat: fault scripts and peer actions for the chat tests (never part of the product
// protocol). This file sorts before the other chat and conversation routes, so its fault
// middleware sees their requests first.
const { chatOpsOf } = require('../chat_ops');

module.exports = function (app, ctx) {
  const { store, io } = ctx;
  const ops = chatOpsOf(ctx);
  // [{method, parts, statuses: [503, 'reset', ...], error}]: the next matching requests answer these.
  let httpFaults = [];
  // event -> ['error' | 'noAck' | 'dropAck' | 'disconnect', ...]
  let socketFaults = new Map();
  let socketFaultError = 'Injected failure';
  // Message payloads as they arrived, oldest first: {via: 'socket' | 'http', conversationId,
  // json}. `json` is the payload written out again in the order its keys arrived (JSON.parse
  // keeps that order for every key that is not an array index).
  let received = [];
  const RECEIVED_LIMIT = 500;
  function recordReceived(via, conversationId, payload) {
    if (!payload || typeof payload !== 'object') return;
    received.push({ via, conversationId, json: JSON.stringify(payload) });
    if (received.length > RECEIVED_LIMIT) received.shift();
  }

  // "/api/conversations/*/messages": "*" stands for one path segment.
  function pathMatches(parts, path) {
    const got = path.split('/');
    return got.length === parts.length && parts.every((p, i) => p === '*' || p === got[i]);
  }

  app.use((req, res, next) => {
    if (req.method === 'POST' && pathMatches(['', 'api', 'conversations', '*', 'messages'], req.path)) {
      recordReceived('http', req.path.split('/')[3], req.body);
    }
    next();
  });

  app.use((req, res, next) => {
    if (req.path.startsWith('/api/dev/')) return next();
    const rule = httpFaults.find((r) => r.statuses.length && (r.method === '*' || r.method === req.method) &&
      pathMatches(r.parts, req.path));
    if (!rule) return next();
    const status = rule.statuses.shift();
    if (status === 'reset') return req.socket.destroy();
    return res.status(status).json({ error: rule.error });
  });

  // {method: "POST", path: "/api/conversations/*/messages", statuses: [503, 503], error}; several
  // calls add rules; {clear: true} removes them all first.
  app.post('/api/dev/chat/http-faults', (req, res) => {
    const b = req.body || {};
    if (b.clear === true) httpFaults = [];
    if (typeof b.path === 'string') {
      const statuses = Array.isArray(b.statuses) ? b.statuses.filter((s) => s === 'reset' || (Number.isInteger(s) && s >= 400 && s <= 599)) : [];
      if (!statuses.length) return res.status(400).json({ error: 'statuses: a list of 400..599 or "reset".' });
      httpFaults.push({
        method: typeof b.method === 'string' ? b.method.toUpperCase() : '*',
        parts: b.path.split('/'),
        statuses,
        error: typeof b.error === 'string' ? b.error : 'Injected failure',
      });
    }
    res.json({ pending: httpFaults.reduce((n, r) => n + r.statuses.length, 0) });
  });

  // {event: "message:send", modes: ["noAck", "error"], error}: the next requests of that event
  // (from any socket) are not answered (noAck: not handled either; dropAck: handled, the
  // answer lost), answered {ok:false, error} (error), or close the socket (disconnect).
  app.post('/api/dev/chat/socket-faults', (req, res) => {
    const b = req.body || {};
    if (b.clear === true) socketFaults = new Map();
    if (typeof b.event === 'string') {
      const modes = (Array.isArray(b.modes) ? b.modes : []).filter((m) => ['error', 'noAck', 'dropAck', 'disconnect'].includes(m));
      socketFaults.set(b.event, [...(socketFaults.get(b.event) || []), ...modes]);
    }
    if (typeof b.error === 'string') socketFaultError = b.error;
    res.json({ pending: [...socketFaults.values()].reduce((n, l) => n + l.length, 0) });
  });

  app.get('/api/dev/chat/received', (req, res) => res.json({ received }));
  app.post('/api/dev/chat/received/clear', (req, res) => {
    received = [];
    res.json({ ok: true });
  });

  app.post('/api/dev/chat/reset-faults', (req, res) => {
    httpFaults = [];
    socketFaults = new Map();
    res.json({ ok: true });
  });

  io.on('connection', (socket) => {
    socket.use((packet, next) => {
      if (packet[0] === 'message:send') recordReceived('socket', packet[1] && packet[1].conversationId, packet[1]);
      next();
    });
    socket.use((packet, next) => {
      const queue = socketFaults.get(packet[0]);
      if (!queue || !queue.length) return next();
      const mode = queue.shift();
      const ack = typeof packet[packet.length - 1] === 'function' ? packet[packet.length - 1] : null;
      if (mode === 'error') return ack && ack({ ok: false, error: socketFaultError });
      if (mode === 'disconnect') return socket.disconnect(true);
      if (mode === 'dropAck' && ack) {
        packet[packet.length - 1] = () => {};
        return next();
      }
      return undefined; // noAck
    });
  });

  function userFrom(b) {
    if (typeof b.userId === 'string') return store.users.get(b.userId) || null;
    if (typeof b.email === 'string') return store.userByEmail(b.email);
    return null;
  }

  function memberOf(b, res) {
    const user = userFrom(b);
    const conv = store.conversations.get(b.conversationId);
    if (!user || !store.isMember(conv, user.id)) {
      res.status(404).json({ error: 'A member (email or userId) of conversationId is required.' });
      return null;
    }
    return { user, conv };
  }

  // {conversationId, email|userId, messages: [{createdAt, ...payload}]}: stored at those times
  // without any push (history the client has not seen, e.g. across a disconnection).
  app.post('/api/dev/chat/history', (req, res) => {
    const b = req.body || {};
    const who = memberOf(b, res);
    if (!who) return;
    const rows = Array.isArray(b.messages) ? b.messages : [];
    const out = [];
    for (const row of rows) {
      const t = new Date(row && row.createdAt);
      if (!row || Number.isNaN(t.getTime())) return res.status(400).json({ error: 'every message needs an ISO createdAt.' });
      out.push(store.addMessage(who.conv.id, who.user.id, row, { createdAt: t.toISOString() }).message);
    }
    res.json({ messages: out });
  });

  // {email|userId, event, payload}: runs a realtime chat request as that user (another member,
  // e.g. the peer deleting or editing its message), with the same pushes; answers its ack.
  app.post('/api/dev/chat/as-user', (req, res) => {
    const b = req.body || {};
    const user = userFrom(b);
    const op = Object.prototype.hasOwnProperty.call(ops, b.event) ? ops[b.event] : null;
    if (!user || !op) return res.status(400).json({ error: `user and one of ${Object.keys(ops).join(', ')} are required.` });
    res.json(op(user.id, b.payload && typeof b.payload === 'object' ? b.payload : {}));
  });

  // {conversationId, email|userId, count, text}: that member sends `count` text messages
  // "<text> 1" .. "<text> <count>" at once, each stored and pushed as a real send is (a burst).
  app.post('/api/dev/chat/burst', (req, res) => {
    const b = req.body || {};
    const who = memberOf(b, res);
    if (!who) return;
    const count = Math.max(0, Math.min(Number.parseInt(b.count, 10) || 0, 5000));
    const text = typeof b.text === 'string' ? b.text : 'burst';
    const ids = [];
    for (let n = 1; n <= count; n += 1) {
      const r = ops['message:send'](who.user.id, { conversationId: who.conv.id, type: 'text', text: `${text} ${n}` });
      if (!r.ok) return res.status(400).json({ error: r.error, sent: ids.length });
      ids.push(r.message.id);
    }
    res.json({ ids });
  });

  // The live location sessions: id, sharer, message, update count, last update payload, stopped.
  app.get('/api/dev/live-locations', (req, res) => {
    const out = [];
    for (const [id, v] of (store.liveSessions || new Map()).entries()) out.push({ sessionId: id, ...v });
    res.json({ sessions: out });
  });

  // {conversationId}: the conversation's messages are gone for everyone, without pushes, as if it
  // had never been written in (tests that share one direct chat start from an empty one).
  app.post('/api/dev/chat/clear-history', (req, res) => {
    const b = req.body || {};
    const conv = store.conversations.get(b.conversationId);
    if (!conv || !store.messages.has(conv.id)) return res.status(404).json({ error: 'Conversation not found.' });
    store.messages.set(conv.id, []);
    Object.assign(conv, { lastMessageAt: null, lastMessagePreview: null, lastMessageType: null });
    res.json({ ok: true });
  });

  // Every stored message of a conversation, oldest first, whatever anyone cleared.
  app.get('/api/dev/chat/messages/:id', (req, res) => {
    const list = store.messages.get(req.params.id);
    if (!list) return res.status(404).json({ error: 'Conversation not found.' });
    res.json({ messages: list });
  });
};
