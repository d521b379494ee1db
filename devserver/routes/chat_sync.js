'use strict';
// /api/dev/chat/e2e: a hook for the chat sync tests only (never part of the product protocol).
module.exports = function (app, ctx) {
  const { store } = ctx;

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
