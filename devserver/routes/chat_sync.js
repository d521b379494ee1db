'use strict';
// /api/dev/chat: hooks for the chat sync tests only. Injected failures of the message POST,
// history seeded at chosen times, and deletions made "elsewhere".
module.exports = function (app, ctx) {
  const { store } = ctx;
  const postFaults = [];   // statuses the next message POSTs answer with, in order

  // {statuses: [503, 503]}: the next POSTs of a message fail with these statuses.
  app.post('/api/dev/chat/post-faults', (req, res) => {
    const list = Array.isArray((req.body || {}).statuses) ? req.body.statuses : [];
    postFaults.splice(0, postFaults.length, ...list.filter((s) => Number.isInteger(s)));
    res.json({ ok: true, pending: postFaults.length });
  });

  // Registered before the conversation routes (files load in name order).
  app.post('/api/conversations/:id/messages', (req, res, next) => {
    if (!postFaults.length) return next();
    const status = postFaults.shift();
    res.status(status).json({ error: `Injected failure ${status}` });
  });

  // {conversationId, senderId, count, startAt (ISO), stepMs, prefix}: adds `count` text
  // messages from startAt on, stepMs apart, and keeps the history in time order.
  app.post('/api/dev/chat/seed', (req, res) => {
    const b = req.body || {};
    const conv = store.conversations.get(b.conversationId);
    if (!conv) return res.status(404).json({ error: 'Conversation not found.' });
    const start = new Date(b.startAt).getTime();
    if (!Number.isFinite(start)) return res.status(400).json({ error: 'startAt must be an ISO-8601 time.' });
    const step = Number.isInteger(b.stepMs) ? b.stepMs : 1000;
    const count = Math.min(Math.max(Number(b.count) || 0, 0), 5000);
    const ids = [];
    for (let i = 0; i < count; i += 1) {
      const { message } = store.addMessage(conv.id, b.senderId || conv.members[0], { type: 'text', text: `${b.prefix || 'seed'} ${i}` });
      message.createdAt = new Date(start + i * step).toISOString();
      ids.push(message.id);
    }
    store.messages.get(conv.id).sort((x, y) => (x.createdAt < y.createdAt ? -1 : x.createdAt > y.createdAt ? 1 : 0));
    res.json({ ok: true, ids });
  });

  // {conversationId, messageId}: the message becomes a tombstone and every member hears of it.
  app.post('/api/dev/chat/delete', (req, res) => {
    const b = req.body || {};
    const m = store.findMessage(b.conversationId, b.messageId);
    if (!m) return res.status(404).json({ error: 'Message not found.' });
    Object.assign(m, { deleted: true, text: null, media: null, reactions: [] });
    const conv = store.conversations.get(b.conversationId);
    ctx.emitToUsers(conv.members, 'message:deleted', { conversationId: conv.id, messageId: m.id });
    res.json({ ok: true });
  });

  // The stored messages of a conversation, for counting on the server side.
  app.get('/api/dev/chat/:id/all', (req, res) => {
    res.json({ messages: store.messages.get(req.params.id) || [] });
  });

  // {conversationId, on}: switches end-to-end encryption of a conversation and pushes the change.
  app.post('/api/dev/chat/e2e', (req, res) => {
    const b = req.body || {};
    const conv = store.conversations.get(b.conversationId);
    if (!conv) return res.status(404).json({ error: 'Conversation not found.' });
    conv.e2eEnabled = b.on !== false;
    for (const uid of conv.members) {
      ctx.emitToUsers([uid], 'conversation:updated', { conversation: store.publicConversation(conv, uid) });
    }
    res.json({ ok: true });
  });
};
