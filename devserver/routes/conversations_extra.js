'use strict';
// Conversation calls beside the main conversation routes: delete for me.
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
};
