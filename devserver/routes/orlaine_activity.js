'use strict';
// The assistant's server-side work, pushed as `orlaine:activity` to a conversation's members:
//   POST /api/dev/orlaine/activity {conversationId, active, title, detail, category}
// sends the event as given (category "server" unless named), so tests and a newcomer can show and
// end the activity banner of a chat with the assistant.
module.exports = function (app, ctx) {
  const { store } = ctx;
  app.post('/api/dev/orlaine/activity', (req, res) => {
    const b = req.body || {};
    const conv = typeof b.conversationId === 'string' ? store.conversations.get(b.conversationId) : null;
    if (!conv) return res.status(404).json({ error: 'No such conversation.' });
    const payload = { category: typeof b.category === 'string' ? b.category : 'server', conversationId: conv.id, active: b.active === true };
    if (typeof b.title === 'string') payload.title = b.title;
    if (typeof b.detail === 'string') payload.detail = b.detail;
    ctx.emitToUsers(conv.members, 'orlaine:activity', payload);
    res.json({ ok: true, sentTo: conv.members.length });
  });
};
