'use strict';
// Who may open a direct chat with whom, group administration (rename, picture, members, leave),
// cancelling an own connection request, and a user's active client labels. Loaded before
// conversations.js, so its access check runs before the direct-chat route.

module.exports = function (app, ctx) {
  const { store, auth } = ctx;

  function accepted(a, b) {
    if (!store.connections) return false;
    for (const c of store.connections.values()) {
      const pair = (c.requesterId === a && c.targetId === b) || (c.requesterId === b && c.targetId === a);
      if (pair && c.status === 'accepted') return true;
    }
    return false;
  }

  function existingDirect(a, b) {
    for (const c of store.conversations.values()) {
      if (c.type === 'direct' && c.members.length === 2 && c.members.includes(a) && c.members.includes(b)) return c;
    }
    return null;
  }

  // The same rule as the client's: a bot, two admins, or an accepted connection (an existing
  // direct chat stays reachable).
  function mayTalk(me, other) {
    if (me.id === other.id) return true;
    if (other.isBot || me.isBot) return true;
    if (me.role === 'admin' && other.role === 'admin') return true;
    return accepted(me.id, other.id) || !!existingDirect(me.id, other.id);
  }

  function push(conv, extraUserIds = []) {
    for (const uid of new Set([...conv.members, ...extraUserIds])) {
      if (conv.members.includes(uid)) {
        ctx.emitToUsers([uid], 'conversation:updated', { conversation: store.publicConversation(conv, uid) });
      } else {
        // No longer a member: the list is fetched again and the conversation leaves it.
        ctx.emitToUsers([uid], 'conversation:new', { conversationId: conv.id });
      }
    }
  }

  function groupOf(req, res) {
    const conv = store.conversations.get(req.params.id);
    if (!store.isMember(conv, req.user.id)) {
      res.status(404).json({ error: 'Conversation not found.' });
      return null;
    }
    if (conv.type !== 'group') {
      res.status(400).json({ error: 'Only groups can be changed.' });
      return null;
    }
    return conv;
  }

  function adminGroupOf(req, res) {
    const conv = groupOf(req, res);
    if (conv && !conv.admins.includes(req.user.id)) {
      res.status(403).json({ error: 'Only a group admin can do this.' });
      return null;
    }
    return conv;
  }

  app.post('/api/conversations/direct', auth.required, (req, res, next) => {
    const other = store.users.get((req.body || {}).userId);
    if (!other) return next();
    if (!other.isActive) return res.status(403).json({ error: 'This user is not active.' });
    if (!mayTalk(req.user, other)) {
      return res.status(403).json({ error: 'You need to be connected with this person first.' });
    }
    next();
  });

  app.post('/api/conversations/group', auth.required, (req, res, next) => {
    const ids = (req.body || {}).memberIds;
    if (!Array.isArray(ids) || !ids.some((id) => id !== req.user.id && store.users.has(id))) {
      return res.status(400).json({ error: 'Pick at least one member.' });
    }
    const inactive = ids.find((id) => store.users.has(id) && !store.users.get(id).isActive);
    if (inactive) return res.status(400).json({ error: 'Inactive users cannot be added.' });
    next();
  });

  app.patch('/api/conversations/:id', auth.required, (req, res) => {
    const conv = adminGroupOf(req, res);
    if (!conv) return;
    const b = req.body || {};
    if (b.name !== undefined) {
      if (typeof b.name !== 'string' || !b.name.trim()) return res.status(400).json({ error: 'A group name is required.' });
      conv.name = b.name.trim();
    }
    if (b.avatarUrl !== undefined) {
      if (b.avatarUrl !== null && typeof b.avatarUrl !== 'string') return res.status(400).json({ error: 'avatarUrl must be a text.' });
      conv.avatarUrl = b.avatarUrl ? b.avatarUrl : null;
    }
    push(conv);
    res.json({ conversation: store.publicConversation(conv, req.user.id) });
  });

  app.post('/api/conversations/:id/members', auth.required, (req, res) => {
    const conv = adminGroupOf(req, res);
    if (!conv) return;
    const ids = (req.body || {}).memberIds;
    if (!Array.isArray(ids) || ids.length === 0) return res.status(400).json({ error: 'memberIds is required.' });
    for (const id of ids) {
      const u = store.users.get(id);
      if (!u) return res.status(404).json({ error: 'User not found.' });
      if (!u.isActive) return res.status(400).json({ error: 'Inactive users cannot be added.' });
    }
    for (const id of ids) if (!conv.members.includes(id)) conv.members.push(id);
    push(conv);
    res.json({ conversation: store.publicConversation(conv, req.user.id) });
  });

  app.delete('/api/conversations/:id/members/:userId', auth.required, (req, res) => {
    const conv = groupOf(req, res);
    if (!conv) return;
    const target = req.params.userId;
    const leaving = target === req.user.id;
    if (!leaving && !conv.admins.includes(req.user.id)) {
      return res.status(403).json({ error: 'Only a group admin can remove members.' });
    }
    if (!conv.members.includes(target)) return res.status(404).json({ error: 'Not a member.' });
    conv.members = conv.members.filter((m) => m !== target);
    conv.admins = conv.admins.filter((m) => m !== target);
    // A group is never left without an admin while it has members.
    if (conv.admins.length === 0 && conv.members.length > 0) conv.admins.push(conv.members[0]);
    push(conv, [target]);
    res.json({ ok: true });
  });

  app.post('/api/connections/:id/cancel', auth.required, (req, res) => {
    const c = store.connections && store.connections.get(req.params.id);
    if (!c || c.requesterId !== req.user.id) return res.status(404).json({ error: 'Connection not found.' });
    if (c.status !== 'pending') return res.status(409).json({ error: 'Only a pending request can be cancelled.' });
    store.connections.delete(c.id);
    for (const uid of [c.requesterId, c.targetId]) {
      ctx.emitToUsers([uid], 'connection:updated', { connection: { id: c.id, status: 'cancelled' } });
    }
    res.json({ ok: true });
  });

  app.get('/api/users/:id/clients', auth.required, (req, res) => {
    const u = store.users.get(req.params.id);
    if (!u) return res.status(404).json({ error: 'User not found.' });
    if (!mayTalk(req.user, u) && req.user.role !== 'admin') return res.status(403).json({ error: 'Not connected.' });
    const labels = store.activeSessions(u.id).map((s) => s.clientLabel).filter((l) => typeof l === 'string');
    res.json({ clients: [...new Set(labels)] });
  });

  // Dev only: POST /api/dev/users {email, displayName, role, isBot, isActive} adds an account
  // (password "vantrel-demo" unless given) and answers its public user.
  app.post('/api/dev/users', (req, res) => {
    const b = req.body || {};
    if (typeof b.email !== 'string' || !b.email.includes('@')) return res.status(400).json({ error: 'email is required.' });
    if (store.userByEmail(b.email)) return res.status(409).json({ error: 'exists' });
    const u = store.createUser({
      email: b.email,
      password: typeof b.password === 'string' ? b.password : 'vantrel-demo',
      displayName: typeof b.displayName === 'string' ? b.displayName : b.email,
      role: b.role === 'admin' ? 'admin' : 'user',
      isBot: b.isBot === true,
    });
    if (b.isActive === false) u.isActive = false;
    res.json({ user: store.publicUser(u) });
  });

  // Dev only: POST /api/dev/users/active {email, isActive} switches an account on or off (an
  // inactive account is left out of the people lists), e.g. to hide the seeded demo people.
  app.post('/api/dev/users/active', (req, res) => {
    const b = req.body || {};
    const u = store.userByEmail(b.email);
    if (!u) return res.status(404).json({ error: 'User not found.' });
    if (typeof b.isActive !== 'boolean') return res.status(400).json({ error: 'isActive must be true or false.' });
    u.isActive = b.isActive;
    res.json({ user: store.publicUser(u) });
  });
};
