'use strict';
// /api/vetrane: the pet-health relay, as far as the home reads it (the service's status and the
// pets' latest weight changes). Every user starts without pet health until a test sets it
// through POST /api/dev/vetrane.
module.exports = function (app, ctx) {
  const { store, auth } = ctx;
  const health = new Map(); // userId -> { enabled, access, diffs, failWeightDiffs, weightDiffCalls }

  function healthOf(userId) {
    if (!health.has(userId)) {
      health.set(userId, { enabled: false, access: false, diffs: [], failWeightDiffs: false, weightDiffCalls: 0 });
    }
    return health.get(userId);
  }

  app.get('/api/vetrane/status', auth.required, (req, res) => {
    const h = healthOf(req.user.id);
    res.json({ enabled: h.enabled, access: h.access });
  });
  app.get('/api/vetrane/weight-diffs', auth.required, (req, res) => {
    const h = healthOf(req.user.id);
    h.weightDiffCalls += 1;
    if (!h.enabled || !h.access) return res.status(403).json({ error: 'Pet health is not available.' });
    if (h.failWeightDiffs) return res.status(503).json({ error: 'Pet health service unavailable.' });
    res.json({ diffs: h.diffs });
  });

  // Test set-up: { email, enabled, access, diffs, failWeightDiffs }; absent keys keep their value.
  app.post('/api/dev/vetrane', (req, res) => {
    const b = req.body || {};
    const user = typeof b.email === 'string' ? store.userByEmail(b.email) : null;
    if (!user) return res.status(404).json({ error: 'No such user.' });
    const h = healthOf(user.id);
    if (typeof b.enabled === 'boolean') h.enabled = b.enabled;
    if (typeof b.access === 'boolean') h.access = b.access;
    if (Array.isArray(b.diffs)) h.diffs = b.diffs;
    if (typeof b.failWeightDiffs === 'boolean') h.failWeightDiffs = b.failWeightDiffs;
    res.json({ ok: true, weightDiffCalls: h.weightDiffCalls });
  });
  app.get('/api/dev/vetrane', (req, res) => {
    const user = typeof req.query.email === 'string' ? store.userByEmail(req.query.email) : null;
    if (!user) return res.status(404).json({ error: 'No such user.' });
    const h = healthOf(user.id);
    res.json({ weightDiffCalls: h.weightDiffCalls });
  });
};
