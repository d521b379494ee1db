'use strict';
// /api/users/me/web-apps: the user's web-app catalog, as the home reads it. Every user starts
// with an empty catalog; a test sets one through POST /api/dev/web-apps.
module.exports = function (app, ctx) {
  const { store, auth } = ctx;
  const catalogs = new Map(); // userId -> { entries, iconsPerRow }

  const catalogOf = (userId) => catalogs.get(userId) || { entries: [], iconsPerRow: 4 };

  app.get('/api/users/me/web-apps', auth.required, (req, res) => {
    res.json({ catalog: catalogOf(req.user.id) });
  });

  // Test set-up: { email, catalog: { entries, iconsPerRow } }; pushes 'web_apps_updated'.
  app.post('/api/dev/web-apps', (req, res) => {
    const b = req.body || {};
    const user = typeof b.email === 'string' ? store.userByEmail(b.email) : null;
    if (!user) return res.status(404).json({ error: 'No such user.' });
    const c = b.catalog && typeof b.catalog === 'object' ? b.catalog : {};
    catalogs.set(user.id, {
      entries: Array.isArray(c.entries) ? c.entries : [],
      iconsPerRow: Number.isInteger(c.iconsPerRow) ? c.iconsPerRow : 4,
    });
    ctx.emitToUsers([user.id], 'web_apps_updated', { catalog: catalogOf(user.id) });
    res.json({ ok: true });
  });
};
