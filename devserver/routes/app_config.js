'use strict';
// /api/app-config: feature switches and the client version policy.

module.exports = function (app, ctx) {
  const { config, auth } = ctx;

  function flags() {
    return {
      ...config.flags,
      minClientVersion: config.minClientVersion || config.flags.minClientVersion || null,
      liveClientVersion: config.liveClientVersion || null,
    };
  }

  app.get('/api/app-config', (req, res) => res.json(flags()));

  app.get('/api/app-config/client-policy', (req, res) => {
    const min = flags().minClientVersion;
    res.json(min ? { minClientVersion: min } : {});
  });

  app.patch('/api/admin/feature-flags', auth.required, (req, res) => {
    if (req.user.role !== 'admin') return res.status(403).json({ error: 'Admins only.' });
    const b = req.body || {};
    for (const k of ['kittenModuleEnabled', 'issuesUiEnabled', 'diagnosticMenuEnabled']) {
      if (typeof b[k] === 'boolean') config.flags[k] = b[k];
    }
    if ('minClientVersion' in b) {
      config.minClientVersion = typeof b.minClientVersion === 'string' && b.minClientVersion.trim() ? b.minClientVersion.trim() : null;
    }
    if ('liveClientVersion' in b) {
      config.liveClientVersion = typeof b.liveClientVersion === 'string' && b.liveClientVersion.trim() ? b.liveClientVersion.trim() : null;
    }
    const body = flags();
    ctx.io.emit('app_config_updated', body);
    res.json(body);
  });
};
