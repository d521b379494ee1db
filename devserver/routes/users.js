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
    const tz = (req.body || {}).timezone;
    if (typeof tz !== 'string' || !tz.trim()) return res.status(400).json({ error: 'timezone is required.' });
    req.user.timezone = tz.trim();
    res.json({ ok: true });
  });

  app.get('/api/users/:id', auth.required, (req, res) => {
    const u = store.users.get(req.params.id);
    if (!u) return res.status(404).json({ error: 'User not found.' });
    res.json({ user: store.publicUser(u) });
  });
};
