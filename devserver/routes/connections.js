'use strict';
// /api/connections: contact requests between users, their acceptance or refusal, and the link
// status with one user. Pushes `connection:request` to the asked user and `connection:updated`
// to both sides on every change.
const { newId } = require('../store');

module.exports = function (app, ctx) {
  const { store, auth } = ctx;

  function between(a, b) {
    for (const c of store.connections.values()) {
      if ((c.requesterId === a && c.targetId === b) || (c.requesterId === b && c.targetId === a)) return c;
    }
    return null;
  }

  // The UserConnection JSON as one side sees it.
  function publicConnection(c, viewerId) {
    const otherId = c.requesterId === viewerId ? c.targetId : c.requesterId;
    const other = store.users.get(otherId);
    return {
      id: c.id,
      requesterId: c.requesterId,
      targetId: c.targetId,
      status: c.status,
      direction: c.requesterId === viewerId ? 'outgoing' : 'incoming',
      otherUser: other ? store.publicUser(other) : { id: otherId },
      createdAt: c.createdAt,
      updatedAt: c.updatedAt,
    };
  }

  function pushUpdated(c) {
    for (const uid of [c.requesterId, c.targetId]) {
      ctx.emitToUsers([uid], 'connection:updated', { connection: publicConnection(c, uid) });
    }
  }

  app.get('/api/connections', auth.required, (req, res) => {
    const me = req.user.id;
    const list = [...store.connections.values()]
      .filter((c) => (c.requesterId === me || c.targetId === me) && c.status !== 'declined')
      .map((c) => publicConnection(c, me));
    res.json({ connections: list });
  });

  app.post('/api/connections/request', auth.required, (req, res) => {
    const targetId = (req.body || {}).userId;
    const target = typeof targetId === 'string' ? store.users.get(targetId) : null;
    if (!target) return res.status(404).json({ error: 'User not found.' });
    if (target.id === req.user.id) return res.status(400).json({ error: 'You cannot connect with yourself.' });
    let c = between(req.user.id, target.id);
    const now = new Date().toISOString();
    if (c && c.status !== 'declined') return res.status(409).json({ error: 'A connection already exists.' });
    if (c) Object.assign(c, { requesterId: req.user.id, targetId: target.id, status: 'pending', updatedAt: now });
    else {
      c = { id: newId('k'), requesterId: req.user.id, targetId: target.id, status: 'pending', createdAt: now, updatedAt: now };
      store.connections.set(c.id, c);
    }
    ctx.emitToUsers([target.id], 'connection:request', { connection: publicConnection(c, target.id) });
    pushUpdated(c);
    res.json({ connection: publicConnection(c, req.user.id) });
  });

  function answer(status) {
    return (req, res) => {
      const c = store.connections.get(req.params.id);
      if (!c || (c.targetId !== req.user.id && c.requesterId !== req.user.id)) {
        return res.status(404).json({ error: 'Connection not found.' });
      }
      if (status === 'accepted' && c.targetId !== req.user.id) {
        return res.status(403).json({ error: 'Only the asked user can accept.' });
      }
      c.status = status;
      c.updatedAt = new Date().toISOString();
      if (status === 'declined') c.silent = (req.body || {}).silent === true;
      pushUpdated(c);
      res.json({ connection: publicConnection(c, req.user.id) });
    };
  }
  app.post('/api/connections/:id/accept', auth.required, answer('accepted'));
  app.post('/api/connections/:id/decline', auth.required, answer('declined'));

  app.get('/api/connections/status/:userId', auth.required, (req, res) => {
    const c = between(req.user.id, req.params.userId);
    if (!c) return res.json({ status: 'none', connected: false, connectionId: null });
    let status = c.status;
    if (c.status === 'pending') status = c.requesterId === req.user.id ? 'pending_outgoing' : 'pending_incoming';
    res.json({ status, connected: c.status === 'accepted', connectionId: c.id });
  });
};
