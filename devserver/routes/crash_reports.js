'use strict';
// /api/crash-reports: the device issue log's automatic upload. Each item is one log entry, keyed
// by its id per user; a later upload of the same id replaces the record (its count has grown).
// Admins read the records under /api/admin/crash-reports. Test hooks under /api/dev/crash-reports:
// GET lists every record and each raw batch; POST {fail: n} answers the next n uploads with 500,
// {delayMs} delays them, {clear: true} forgets everything.
const MAX_ITEMS = 25;
const MAX_TEXT = 12000;

module.exports = function (app, ctx) {
  const { auth, store } = ctx;
  const reports = new Map(); // `${userId}:${id}` -> record
  const batches = []; // raw bodies as they came, for the tests
  let failNext = 0;
  let delayMs = 0;

  function text(v, max) {
    return typeof v === 'string' ? v.slice(0, max) : '';
  }

  app.post('/api/crash-reports', auth.required, (req, res) => {
    const entries = (req.body || {}).entries;
    if (!Array.isArray(entries) || entries.length === 0) return res.status(400).json({ error: 'entries are required.' });
    if (entries.length > MAX_ITEMS) return res.status(413).json({ error: `At most ${MAX_ITEMS} entries per upload.` });
    const answer = () => {
      if (failNext > 0) {
        failNext -= 1;
        return res.status(500).json({ error: 'Upload refused for the test' });
      }
      batches.push({ userId: req.user.id, body: req.body });
      if (batches.length > 200) batches.shift();
      let accepted = 0;
      for (const e of entries) {
        if (!e || typeof e !== 'object' || typeof e.id !== 'string' || !/^[0-9a-f]{16}$/.test(e.id)) continue;
        reports.set(`${req.user.id}:${e.id}`, {
          id: e.id,
          userId: req.user.id,
          userName: req.user.displayName,
          source: text(e.source, 64),
          message: text(e.message, MAX_TEXT),
          stack: text(e.stack, MAX_TEXT),
          count: Number.isInteger(e.count) && e.count > 0 ? e.count : 1,
          firstAt: text(e.firstAt, 40),
          lastAt: text(e.lastAt, 40),
          context: e.context && typeof e.context === 'object' ? e.context : {},
          telemetry: e.telemetry && typeof e.telemetry === 'object' ? e.telemetry : {},
          receivedAt: store.stamp(),
        });
        accepted += 1;
      }
      res.json({ ok: true, accepted });
    };
    if (delayMs > 0) setTimeout(answer, delayMs);
    else answer();
  });

  app.get('/api/admin/crash-reports', auth.required, (req, res) => {
    if (req.user.role !== 'admin') return res.status(403).json({ error: 'Administrators only.' });
    const list = [...reports.values()].sort((a, b) => String(b.lastAt).localeCompare(String(a.lastAt)));
    res.json({ reports: list });
  });

  // The admin console's side: every report under the server's own id (the user and the entry's
  // id; the entry's id is the device's fingerprint), newest first, at most `limit` (300 unless
  // given); one or all deleted. Admins only.
  function adminOnly(req, res) {
    if (req.user.role === 'admin') return true;
    res.status(403).json({ error: 'Administrators only.' });
    return false;
  }
  app.get('/api/crash-reports', auth.required, (req, res) => {
    if (!adminOnly(req, res)) return;
    const limit = Math.min(Math.max(parseInt(req.query.limit, 10) || 300, 1), 1000);
    const list = [...reports.entries()]
      .sort((a, b) => String(b[1].lastAt).localeCompare(String(a[1].lastAt)))
      .slice(0, limit)
      .map(([key, r]) => ({ ...r, id: key, fingerprint: r.id }));
    res.json({ reports: list });
  });
  app.delete('/api/crash-reports/:id', auth.required, (req, res) => {
    if (!adminOnly(req, res)) return;
    if (!reports.delete(req.params.id)) return res.status(404).json({ error: 'Report not found.' });
    res.json({ ok: true });
  });
  app.delete('/api/crash-reports', auth.required, (req, res) => {
    if (!adminOnly(req, res)) return;
    reports.clear();
    res.json({ ok: true });
  });

  app.get('/api/dev/crash-reports', (req, res) => {
    res.json({ reports: [...reports.values()], batches });
  });

  app.post('/api/dev/crash-reports', (req, res) => {
    const b = req.body || {};
    if (b.clear === true) {
      reports.clear();
      batches.length = 0;
    }
    failNext = Number.isInteger(b.fail) && b.fail > 0 ? b.fail : 0;
    delayMs = Number.isInteger(b.delayMs) && b.delayMs > 0 ? b.delayMs : 0;
    res.json({ ok: true });
  });

  // Demo records: what an admin sees on a fresh server.
  const demoUser = [...store.users.values()][0];
  if (demoUser) {
    const now = Date.now();
    const demo = [
      { id: '3f2a9c1d0b7e4a55', source: 'api_error', message: 'GET /api/weather/usage \u2192 500', count: 3 },
      { id: '9be01c44d2a8f310', source: 'toolkit_error', message: "gtk_widget_get_preferred_width: assertion 'GTK_IS_WIDGET (widget)' failed", count: 1 },
      { id: 'c07d55e81a3b2f96', source: 'media_cache', message: 'Media cache index unreadable; rebuilt', count: 2 },
    ];
    demo.forEach((d, i) => {
      const at = new Date(now - (i + 1) * 3600e3).toISOString();
      reports.set(`${demoUser.id}:${d.id}`, {
        ...d, userId: demoUser.id, userName: demoUser.displayName, stack: '', firstAt: at, lastAt: at,
        context: {}, telemetry: { appVersion: 'v2.8.2-260930', platform: 'linux', locale: 'en' }, receivedAt: at,
      });
    });
  }
};
