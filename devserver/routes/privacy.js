'use strict';
// /api/users/me/privacy: the users from whom the signed-in user hides their seen status.
module.exports = function (app, ctx) {
  const { store, auth } = ctx;

  function hiddenFrom(user) {
    if (!user.hideSeenFrom) user.hideSeenFrom = new Set();
    return user.hideSeenFrom;
  }

  app.get('/api/users/me/privacy', auth.required, (req, res) => {
    res.json({ hideSeenFrom: [...hiddenFrom(req.user)] });
  });

  app.patch('/api/users/me/privacy', auth.required, (req, res) => {
    const b = req.body || {};
    if (typeof b.userId !== 'string' || !b.userId) return res.status(400).json({ error: 'userId is required.' });
    if (typeof b.hidden !== 'boolean') return res.status(400).json({ error: 'hidden must be a boolean.' });
    if (!store.users.has(b.userId)) return res.status(404).json({ error: 'User not found.' });
    if (b.hidden) hiddenFrom(req.user).add(b.userId);
    else hiddenFrom(req.user).delete(b.userId);
    res.json({ ok: true, hideSeenFrom: [...hiddenFrom(req.user)] });
  });
};
