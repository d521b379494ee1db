'use strict';
// /api/dev hooks for the shared-state tests only: server pushes on demand, user changes, a
// malformed conversation, and fault switches of the list endpoints.
module.exports = function (app, ctx) {
  const { store } = ctx;

  function userFrom(b) {
    if (typeof b.userId === 'string') return store.users.get(b.userId) || null;
    if (typeof b.email === 'string') return store.userByEmail(b.email);
    return null;
  }

  // {email|userId, event, payload}: pushes `event` to every socket of that user.
  app.post('/api/dev/push', (req, res) => {
    const b = req.body || {};
    const user = userFrom(b);
    if (!user || typeof b.event !== 'string') return res.status(400).json({ error: 'user and event are required.' });
    ctx.emitToUsers([user.id], b.event, b.payload === undefined ? {} : b.payload);
    res.json({ ok: true });
  });

  // {email|userId, changes: {displayName, avatarUrl, isBot, role}, omitOnline}: changes a user and
  // pushes `user:updated` to everyone (without `online` when omitOnline is set).
  app.post('/api/dev/user-update', (req, res) => {
    const b = req.body || {};
    const user = userFrom(b);
    if (!user) return res.status(404).json({ error: 'User not found.' });
    const c = b.changes || {};
    for (const k of ['displayName', 'avatarUrl']) if (typeof c[k] === 'string' || c[k] === null) user[k] = c[k];
    if (typeof c.isBot === 'boolean') user.isBot = c.isBot;
    if (c.role === 'admin' || c.role === 'user') user.role = c.role;
    const pub = store.publicUser(user);
    if (b.omitOnline === true) delete pub.online;
    ctx.io.emit('user:updated', { user: pub });
    res.json({ user: store.publicUser(user) });
  });

  // {on}: the conversation's `type` becomes a number, so the client's reader refuses it.
  app.post('/api/dev/conversations/:id/malformed', (req, res) => {
    const conv = store.conversations.get(req.params.id);
    if (!conv) return res.status(404).json({ error: 'Conversation not found.' });
    if ((req.body || {}).on === false) conv.type = conv.members.length === 2 && !conv.name ? 'direct' : 'group';
    else conv.type = 7;
    res.json({ ok: true });
  });

  // {statusFailures, orlaineFailures, brokenPacks, emptyPacks, feedbackPushFirst}
  app.post('/api/dev/state-faults', (req, res) => {
    const b = req.body || {};
    if (Number.isInteger(b.statusFailures) && ctx.statsFaults) ctx.statsFaults.statusFailures = b.statusFailures;
    if (Number.isInteger(b.orlaineFailures) && ctx.statsFaults) ctx.statsFaults.orlaineFailures = b.orlaineFailures;
    if (typeof b.brokenPacks === 'boolean' && ctx.stickerFaults) ctx.stickerFaults.brokenPacks = b.brokenPacks;
    if (typeof b.emptyPacks === 'boolean' && ctx.stickerFaults) ctx.stickerFaults.emptyPacks = b.emptyPacks;
    if (typeof b.feedbackPushFirst === 'boolean') ctx.feedbackPushFirst = b.feedbackPushFirst;
    res.json({ ok: true });
  });
};
