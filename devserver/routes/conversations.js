'use strict';
// /api/conversations: the conversation list, messages with paging and send de-duplication,
// receipts, pins, and the server-side translation and transcription of a message.
const { chatOpsOf } = require('../chat_ops');
const { memberConversationOr404 } = require('../chat_rules');

module.exports = function (app, ctx) {
  const { store, auth, config } = ctx;

  const memberConversation = (req, res) => memberConversationOr404(store, req, res);

  function pushConversation(conv) {
    for (const uid of conv.members) {
      ctx.emitToUsers([uid], 'conversation:updated', { conversation: store.publicConversation(conv, uid) });
    }
  }

  app.get('/api/conversations', auth.required, (req, res) => {
    const list = store.conversationsOf(req.user.id).map((c) => store.publicConversation(c, req.user.id));
    list.sort((a, b) => String(b.lastMessageAt || '').localeCompare(String(a.lastMessageAt || '')));
    res.json({ conversations: list });
  });

  app.post('/api/conversations/direct', auth.required, (req, res) => {
    const other = store.users.get((req.body || {}).userId);
    if (!other) return res.status(404).json({ error: 'User not found.' });
    const conv = store.openDirect(req.user.id, other.id);
    res.json({ conversation: store.publicConversation(conv, req.user.id) });
  });

  app.post('/api/conversations/group', auth.required, (req, res) => {
    const b = req.body || {};
    const name = typeof b.name === 'string' ? b.name.trim() : '';
    const ids = Array.isArray(b.memberIds) ? b.memberIds.filter((id) => store.users.has(id)) : [];
    if (!name) return res.status(400).json({ error: 'A group name is required.' });
    const conv = store.createConversation({ type: 'group', members: [req.user.id, ...ids], name, createdBy: req.user.id });
    pushConversation(conv);
    res.json({ conversation: store.publicConversation(conv, req.user.id) });
  });

  app.get('/api/conversations/:id/messages', auth.required, (req, res) => {
    const conv = memberConversation(req, res);
    if (!conv) return;
    let limit = Number.parseInt(req.query.limit || '50', 10);
    if (!Number.isFinite(limit) || limit < 1) limit = 50;
    limit = Math.min(limit, 200);
    let before = null;
    if (typeof req.query.before === 'string' && req.query.before) {
      const t = new Date(req.query.before);
      if (Number.isNaN(t.getTime())) return res.status(400).json({ error: 'before must be an ISO-8601 time.' });
      before = t.toISOString();
    }
    // The newest `limit` rows older than `before`, oldest first; hasMore: older rows exist.
    const rows = store.listMessages(conv.id, req.user.id, { before, limit: limit + 1 });
    const hasMore = rows.length > limit;
    // What the member fetches has reached them.
    const ops = chatOpsOf(ctx);
    for (const m of rows) if (!m.deleted) ops.deliver(conv, m, req.user.id);
    res.json({ messages: hasMore ? rows.slice(1) : rows, hasMore });
  });

  app.post('/api/conversations/:id/messages', auth.required, (req, res) => {
    const conv = memberConversation(req, res);
    if (!conv) return;
    const b = req.body || {};
    if (b.text !== undefined && b.text !== null && typeof b.text !== 'string') {
      return res.status(400).json({ error: 'text must be a string.' });
    }
    const { message, created } = store.addMessage(conv.id, req.user.id, b);
    if (created) {
      chatOpsOf(ctx).relayNew(conv, message);
      chatOpsOf(ctx).pushAfterMessage(conv);
    }
    res.status(created ? 201 : 200).json({ message });
  });

  app.post('/api/conversations/:id/read', auth.required, (req, res) => {
    const conv = memberConversation(req, res);
    if (!conv) return;
    const until = (req.body || {}).messageId || null;
    const changed = store.markRead(conv.id, req.user.id, until);
    // The same push as the realtime receipt:read, so clients see one event whichever road was used.
    const payload = { conversationId: conv.id, userId: req.user.id, at: new Date().toISOString() };
    if (until) payload.untilMessageId = until;
    if (changed.length) ctx.emitToUsers(conv.members.filter((u) => u !== req.user.id), 'receipt:read', payload);
    res.json({ ok: true, updated: changed.length });
  });

  app.post('/api/conversations/:id/messages/:mid/delivered', auth.required, (req, res) => {
    const conv = memberConversation(req, res);
    if (!conv) return;
    const m = store.findMessage(conv.id, req.params.mid);
    if (!m) return res.status(404).json({ error: 'Message not found.' });
    if (store.addReceipt(m, 'delivered', req.user.id)) {
      ctx.emitToUsers([m.senderId], 'receipt:delivered',
        { conversationId: conv.id, messageId: m.id, userId: req.user.id, at: new Date().toISOString() });
    }
    res.json({ message: m });
  });

  // The user's wallpaper settings of a conversation, kept per user.
  const wallpaperKeys = ['wallpaperId', 'wallpaperIds', 'wallpaperRotateSeconds', 'wallpaperShuffle', 'wallpaperOpacity',
    'wallpaperDimTint'];
  function wallpaperOf(conv, userId) {
    if (!conv.wallpapers) conv.wallpapers = new Map();
    if (!conv.wallpapers.has(userId)) conv.wallpapers.set(userId, {});
    return conv.wallpapers.get(userId);
  }
  function meState(conv, userId) {
    return { hiddenFromChats: conv.hiddenFor.has(userId), clearedAt: conv.clearedAt.get(userId) || null,
      ...wallpaperOf(conv, userId) };
  }

  app.get('/api/conversations/:id/me-state', auth.required, (req, res) => {
    const conv = memberConversation(req, res);
    if (!conv) return;
    res.json(meState(conv, req.user.id));
  });

  app.patch('/api/conversations/:id/prefs', auth.required, (req, res) => {
    const conv = memberConversation(req, res);
    if (!conv) return;
    const b = req.body || {};
    if (b.hiddenFromChats === true) conv.hiddenFor.add(req.user.id);
    else if (b.hiddenFromChats === false) conv.hiddenFor.delete(req.user.id);
    const w = wallpaperOf(conv, req.user.id);
    for (const k of wallpaperKeys) {
      if (!(k in b)) continue;
      if (b[k] === null) delete w[k];
      else w[k] = b[k];
    }
    if (b.clearWallpaperPlaylist === true) delete w.wallpaperIds;
    res.json(meState(conv, req.user.id));
  });

  app.post('/api/conversations/:id/clear', auth.required, (req, res) => {
    const conv = memberConversation(req, res);
    if (!conv) return;
    conv.clearedAt.set(req.user.id, store.stamp());
    res.json({ ok: true });
  });

  app.put('/api/conversations/:id/pin', auth.required, (req, res) => {
    const conv = memberConversation(req, res);
    if (!conv) return;
    const b = req.body || {};
    const m = typeof b.messageId === 'string' ? store.findMessage(conv.id, b.messageId) : null;
    if (!m) return res.status(404).json({ error: 'Message not found.' });
    const str = (v) => (typeof v === 'string' && v ? v : null);
    Object.assign(conv, {
      pinnedMessageId: m.id,
      pinnedBy: req.user.id,
      pinnedAt: new Date().toISOString(),
      pinnedPreview: str(b.preview),
      pinnedMessageType: str(b.messageType) || m.type,
      pinnedThumbUrl: str(b.thumbUrl),
      pinnedSenderId: m.senderId,
    });
    pushConversation(conv);
    res.json({ conversation: store.publicConversation(conv, req.user.id) });
  });

  app.delete('/api/conversations/:id/pin', auth.required, (req, res) => {
    const conv = memberConversation(req, res);
    if (!conv) return;
    for (const k of ['pinnedMessageId', 'pinnedBy', 'pinnedAt', 'pinnedPreview', 'pinnedMessageType', 'pinnedThumbUrl', 'pinnedSenderId']) conv[k] = null;
    pushConversation(conv);
    res.json({ conversation: store.publicConversation(conv, req.user.id) });
  });

  function afterModelDelay(fn) {
    if (config.modelDelayMs > 0) setTimeout(fn, config.modelDelayMs);
    else fn();
  }

  app.post('/api/conversations/:id/messages/:mid/translate', auth.required, (req, res) => {
    const conv = memberConversation(req, res);
    if (!conv) return;
    const m = store.findMessage(conv.id, req.params.mid);
    if (!m) return res.status(404).json({ error: 'Message not found.' });
    const target = (req.body || {}).targetLocale;
    if (typeof target !== 'string' || !target.trim()) return res.status(400).json({ error: 'targetLocale is required.' });
    afterModelDelay(() => {
      // A stand-in for the model: marks the text with the target locale.
      const translation = `[${target.trim()}] ${m.text || ''}`;
      m.translations[target.trim()] = translation;
      res.json({ translation: ` ${translation} ` });
    });
  });

  app.post('/api/conversations/:id/messages/:mid/transcribe', auth.required, (req, res) => {
    const conv = memberConversation(req, res);
    if (!conv) return;
    const m = store.findMessage(conv.id, req.params.mid);
    if (!m) return res.status(404).json({ error: 'Message not found.' });
    afterModelDelay(() => {
      m.transcript = m.text ? m.text : '(dev transcript)';
      res.json({ transcript: ` ${m.transcript}\n` });
    });
  });
};
