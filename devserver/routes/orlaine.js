'use strict';
// /api/users/me/orlaine-morning-routine: whether the assistant sends its morning message to the
// signed-in user (account-wide, so every device of the account follows one switch). Dev hook:
// POST /api/dev/orlaine-routine-failures {count}: the next count changes answer 500.
module.exports = function (app, ctx) {
  const { auth } = ctx;
  let failures = 0;

  app.post('/api/dev/orlaine-routine-failures', (req, res) => {
    const n = (req.body || {}).count;
    failures = Number.isInteger(n) && n > 0 ? n : 0;
    res.json({ ok: true });
  });

  app.get('/api/users/me/orlaine-morning-routine', auth.required, (req, res) => {
    res.json({ enabled: req.user.orlaineMorningRoutine !== false });
  });

  app.patch('/api/users/me/orlaine-morning-routine', auth.required, (req, res) => {
    const b = req.body || {};
    if (typeof b.enabled !== 'boolean') return res.status(400).json({ error: 'enabled must be a boolean.' });
    if (failures > 0) {
      failures -= 1;
      return res.status(500).json({ error: 'The assistant is not reachable.' });
    }
    req.user.orlaineMorningRoutine = b.enabled;
    res.json({ ok: true, enabled: b.enabled });
  });
};
