'use strict';
// /api/diagnostic/perf: the live performance HUD's samples (bearer; {version, device, samples}),
// the newest 600 kept per user. Admins read them with GET /api/admin/perf-live; GET
// /api/dev/perf-live shows every batch to the tests; POST /api/dev/perf-live {fail: n, clear}.
const MAX_SAMPLES = 40;

module.exports = function (app, ctx) {
  const { auth } = ctx;
  const byUser = new Map(); // userId -> {version, device, samples}
  const batches = [];
  let failNext = 0;

  app.post('/api/diagnostic/perf', auth.required, (req, res) => {
    const b = req.body || {};
    if (!Array.isArray(b.samples)) return res.status(400).json({ error: 'samples are required.' });
    if (b.samples.length > MAX_SAMPLES) return res.status(413).json({ error: `At most ${MAX_SAMPLES} samples.` });
    if (failNext > 0) {
      failNext -= 1;
      return res.status(503).json({ error: 'Refused for the test' });
    }
    const keep = byUser.get(req.user.id) || { userId: req.user.id, samples: [] };
    keep.version = typeof b.version === 'string' ? b.version.slice(0, 32) : '';
    keep.device = typeof b.device === 'string' ? b.device.slice(0, 80) : '';
    keep.samples.push(...b.samples.filter((s) => s && typeof s === 'object'));
    if (keep.samples.length > 600) keep.samples.splice(0, keep.samples.length - 600);
    byUser.set(req.user.id, keep);
    batches.push({ userId: req.user.id, keys: Object.keys(b), body: b });
    if (batches.length > 200) batches.shift();
    res.json({ ok: true });
  });

  app.get('/api/admin/perf-live', auth.required, (req, res) => {
    if (req.user.role !== 'admin') return res.status(403).json({ error: 'Administrators only.' });
    res.json({ devices: [...byUser.values()] });
  });

  app.get('/api/dev/perf-live', (req, res) => res.json({ batches }));
  app.post('/api/dev/perf-live', (req, res) => {
    const b = req.body || {};
    if (b.clear === true) {
      byUser.clear();
      batches.length = 0;
    }
    failNext = Number.isInteger(b.fail) && b.fail > 0 ? b.fail : 0;
    res.json({ ok: true });
  });
};
