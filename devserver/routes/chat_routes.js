'use strict';
// Chat reads beside the message history: the in-chat search and the media listing of one
// conversation. Both answer newest first and skip what the user cleared.
const { matchesSearch, mediaItem, isListedMedia, MEDIA_TYPES, memberConversationOr404 } = require('../chat_rules');

module.exports = function (app, ctx) {
  const { store, auth } = ctx;

  const memberConversation = (req, res) => memberConversationOr404(store, req, res);

  function limitOf(raw, fallback) {
    const n = Number.parseInt(raw || '', 10);
    return Number.isFinite(n) && n >= 1 ? Math.min(n, 200) : fallback;
  }

  // Visible messages of the conversation, newest first.
  function newestFirst(conv, userId) {
    const cleared = conv.clearedAt.get(userId) || '';
    return (store.messages.get(conv.id) || []).filter((m) => m.createdAt > cleared).reverse();
  }

  // ?q=&filter=all|text|media|links&limit=50 -> {messages}
  app.get('/api/conversations/:id/messages/search', auth.required, (req, res) => {
    const conv = memberConversation(req, res);
    if (!conv) return;
    const filter = ['all', 'text', 'media', 'links'].includes(req.query.filter) ? req.query.filter : 'all';
    const query = typeof req.query.q === 'string' ? req.query.q.trim().toLowerCase() : '';
    const limit = limitOf(req.query.limit, 50);
    const found = [];
    for (const m of newestFirst(conv, req.user.id)) {
      if (found.length >= limit) break;
      if (matchesSearch(m, filter, query)) found.push(m);
    }
    res.json({ messages: found });
  });

  // ?type=all|image|video|audio|file&limit=60&before=<ISO> -> {items: [{messageId, type, media, createdAt, senderId}]}
  app.get('/api/conversations/:id/media', auth.required, (req, res) => {
    const conv = memberConversation(req, res);
    if (!conv) return;
    const type = MEDIA_TYPES.includes(req.query.type) ? req.query.type : 'all';
    const limit = limitOf(req.query.limit, 60);
    let before = null;
    if (typeof req.query.before === 'string' && req.query.before) {
      const t = new Date(req.query.before);
      if (Number.isNaN(t.getTime())) return res.status(400).json({ error: 'before must be an ISO-8601 time.' });
      before = t.toISOString();
    }
    const items = [];
    for (const m of newestFirst(conv, req.user.id)) {
      if (items.length >= limit) break;
      if (before && m.createdAt >= before) continue;
      if (isListedMedia(m, type)) items.push(mediaItem(m));
    }
    res.json({ items });
  });
};
