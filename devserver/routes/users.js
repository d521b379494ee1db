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
