'use strict';
// The assistant's account settings: GET/PATCH /api/orlaine/settings {weeklyHealthSummaryPro}.
// Only founders read or change them (403 for everyone else). The value is kept per account;
// absent, it reads as true.
// Dev hooks: POST /api/dev/orlaine/settings {email, fail: status|null, delayMs, value: bool|null}
// makes that account's next reads and changes answer with the status (null ends it), after the
// delay, or sets the stored value (null forgets it); GET /api/dev/orlaine/settings?email=...
// lists {calls: [{method, body, status}], value}.
module.exports = function (app, ctx) {
  const { store, auth } = ctx;
  const hooks = new Map();  // user id -> { fail, delayMs, calls }

  const hookOf = (id) => {
    if (!hooks.has(id)) hooks.set(id, { fail: null, delayMs: 0, calls: [] });
    return hooks.get(id);
  };
  const userByEmail = (email) => store.userByEmail(String(email || ""));

  function handle(req, res, work) {
    const h = hookOf(req.user.id);
    const answer = () => {
      if (req.user.isFounder !== true) {
        h.calls.push({ method: req.method, body: req.body || null, status: 403 });
        return res.status(403).json({ error: 'Only founders have assistant settings.' });
      }
      if (h.fail) {
        h.calls.push({ method: req.method, body: req.body || null, status: h.fail });
        return res.status(h.fail).json({ error: 'Assistant settings failed.' });
      }
      const status = work();
      h.calls.push({ method: req.method, body: req.body || null, status });
    };
    if (h.delayMs > 0) setTimeout(answer, h.delayMs);
    else answer();
  }

  app.get('/api/orlaine/settings', auth.required, (req, res) => {
    handle(req, res, () => {
      const v = req.user.orlaineWeeklyHealthSummaryPro;
      res.json(typeof v === 'boolean' ? { weeklyHealthSummaryPro: v } : {});
      return 200;
    });
  });

  app.patch('/api/orlaine/settings', auth.required, (req, res) => {
    handle(req, res, () => {
      const v = (req.body || {}).weeklyHealthSummaryPro;
      if (typeof v !== 'boolean') {
        res.status(400).json({ error: 'weeklyHealthSummaryPro (a bool) expected.' });
        return 400;
      }
      req.user.orlaineWeeklyHealthSummaryPro = v;
      res.json({ weeklyHealthSummaryPro: v });
      return 200;
    });
  });

  app.post('/api/dev/orlaine/settings', (req, res) => {
    const b = req.body || {};
    const u = userByEmail(b.email);
    if (!u) return res.status(404).json({ error: 'No such user.' });
    const h = hookOf(u.id);
    if (b.fail !== undefined) h.fail = b.fail;
    if (b.delayMs !== undefined) h.delayMs = Number(b.delayMs) || 0;
    if (b.value === null) delete u.orlaineWeeklyHealthSummaryPro;
    else if (typeof b.value === 'boolean') u.orlaineWeeklyHealthSummaryPro = b.value;
    if (b.reset === true) h.calls = [];
    res.json({ ok: true });
  });

  app.get('/api/dev/orlaine/settings', (req, res) => {
    const u = userByEmail(req.query.email);
    if (!u) return res.status(404).json({ error: 'No such user.' });
    res.json({ calls: hookOf(u.id).calls, value: u.orlaineWeeklyHealthSummaryPro ?? null });
  });
};
