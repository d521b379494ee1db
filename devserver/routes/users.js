'use strict';
// /api/users: the user list and the signed-in user's own settings.

module.exports = function (app, ctx) {
  const { store, auth } = ctx;

  app.get('/api/users', auth.required, (req, res) => {
    res.json({ users: [...store.users.values()].map((u) => store.publicUser(u)) });
  });

  app.get('/api/users/me', auth.required, (req, res) => {
    res.json({ user: store.publicUser(req.user) });
  });

  // PATCH /api/users/me/profile with exactly one of displayName (trimmed, not empty), voiceSex
  // ("female", "male" or null), avatarUrl (the empty text removes the photo) or password (with
  // currentPassword, which must match; at least 8 characters). Everyone hears `user:updated`.
  app.patch('/api/users/me/profile', auth.required, (req, res) => {
    const b = req.body || {};
    const keys = ['displayName', 'voiceSex', 'avatarUrl', 'password'].filter((k) => k in b);
    if (keys.length !== 1) return res.status(400).json({ error: 'Send exactly one profile field.' });
    const u = req.user;
    if ('displayName' in b) {
      const name = typeof b.displayName === 'string' ? b.displayName.trim() : '';
      if (!name || name.length > 64) return res.status(400).json({ error: 'Display name must be 1 to 64 characters.' });
      u.displayName = name;
    } else if ('voiceSex' in b) {
      if (b.voiceSex !== null && b.voiceSex !== 'female' && b.voiceSex !== 'male') {
        return res.status(400).json({ error: 'voiceSex must be female, male or null.' });
      }
      u.voiceSex = b.voiceSex;
    } else if ('avatarUrl' in b) {
      if (typeof b.avatarUrl !== 'string') return res.status(400).json({ error: 'avatarUrl must be a text.' });
      u.avatarUrl = b.avatarUrl === '' ? null : b.avatarUrl;
    } else {
      if (typeof b.password !== 'string' || b.password.length < 8) {
        return res.status(400).json({ error: 'Password must be at least 8 characters.' });
      }
      if (typeof b.currentPassword !== 'string' || !store.checkPassword(u, b.currentPassword)) {
        return res.status(403).json({ error: 'Current password is incorrect.' });
      }
      store.setPassword(u, b.password);
      return res.json({ ok: true });
    }
    const pub = store.publicUser(u);
    ctx.io.emit('user:updated', { user: pub });
    res.json({ user: pub });
  });

  app.post('/api/users/me/timezone', auth.required, (req, res) => {
    const b = req.body || {};
    if (!Number.isInteger(b.offsetMinutes)) return res.status(400).json({ error: 'offsetMinutes is required.' });
    if (b.abbrev !== undefined && typeof b.abbrev !== 'string') return res.status(400).json({ error: 'abbrev must be a text.' });
    req.user.timezone = { offsetMinutes: b.offsetMinutes, abbrev: b.abbrev === undefined ? null : b.abbrev };
    res.json({ ok: true });
  });

  // Dev only: what the client last reported.
  app.get('/api/dev/users/me/timezone', auth.required, (req, res) => {
    res.json({ timezone: req.user.timezone || null });
  });

  app.get('/api/users/:id', auth.required, (req, res) => {
    const u = store.users.get(req.params.id);
    if (!u) return res.status(404).json({ error: 'User not found.' });
    res.json({ user: store.publicUser(u) });
  });
};
