'use strict';
// Conversation calls beside the main conversation routes: delete for me, and the storage screen's
// empty-all and restore-all (for the calling user only; other members keep their history).
module.exports = function (app, ctx) {
  const { store, auth } = ctx;

  // Clears the history for the user and hides the chat from their list until a new message.
  app.post('/api/conversations/:id/delete-for-me', auth.required, (req, res) => {
    const conv = store.conversations.get(req.params.id);
    if (!store.isMember(conv, req.user.id)) return res.status(404).json({ error: 'Conversation not found.' });
    conv.clearedAt.set(req.user.id, store.stamp());
    conv.hiddenFor.add(req.user.id);
    res.json({ ok: true });
  });

  const memberConversations = (userId) => [...store.conversations.values()].filter((c) => store.isMember(c, userId));

  // Old history stays hidden for this user: only messages after now are served again.
  app.post('/api/conversations/empty-all-for-me', auth.required, (req, res) => {
    const at = store.stamp();
    const convs = memberConversations(req.user.id);
    for (const conv of convs) conv.clearedAt.set(req.user.id, at);
    res.json({ ok: true, count: convs.length });
  });

  // The whole history is served to this user again.
  app.post('/api/conversations/restore-all-for-me', auth.required, (req, res) => {
    const convs = memberConversations(req.user.id);
    for (const conv of convs) {
      conv.clearedAt.delete(req.user.id);
      conv.hiddenFor.delete(req.user.id);
    }
    res.json({ ok: true, count: convs.length });
  });
};
