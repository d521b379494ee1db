'use strict';
// A pet's GPS track between `from` and `to` (ISO-8601, at most 7 days apart): a test's own
// points when it set them, else a made-up day around the pet's last position (a point every
// 10 minutes, a loop through the garden that differs per pet), so the demo cats have a day of
// points. Every call is logged; POST /api/dev/tractive/history { email, delayMs, fail, points,
// reset } holds answers (a slow server), fails them with a status, or sets a pet's points
// ({ petId: [{ lat, lng, at }] }).
module.exports = function (app, ctx) {
  const { store, auth } = ctx;
  const hooks = new Map(); // userId -> { delayMs, fail, points, calls }
  const hookOf = (userId) => {
    if (!hooks.has(userId)) hooks.set(userId, { delayMs: 0, heldOnce: new Set(), fail: null, points: {}, calls: [] });
    return hooks.get(userId);
  };

  function seedOf(id) {
    let h = 0;
    for (const ch of String(id)) h = (h * 31 + ch.codePointAt(0)) >>> 0;
    return h;
  }
  // Within the last day: a point every 10 minutes on a small loop around the pet.
  function madeUpDay(pet, fromMs, toMs) {
    if (!Number.isFinite(pet.lat) || !Number.isFinite(pet.lng)) return [];
    const seed = seedOf(pet.id || pet.petId);
    const step = 10 * 60000, now = Date.now(), start = now - 24 * 3600000;
    const out = [];
    for (let t = Math.ceil(start / step) * step; t <= now; t += step) {
      if (t < fromMs || t > toMs) continue;
      const a = (t / 3600000) * (0.8 + (seed % 5) * 0.1) + (seed % 7);
      const r = 0.00025 + (seed % 3) * 0.0001;
      out.push({ lat: pet.lat + r * Math.sin(a), lng: pet.lng + 1.5 * r * Math.cos(a * 1.3), at: new Date(t).toISOString() });
    }
    return out;
  }

  app.get('/api/tractive/pets/:petId/history', auth.required, (req, res) => {
    const t = ctx.tractive.open(req, res);
    if (!t) return;
    const h = hookOf(req.user.id);
    const from = typeof req.query.from === 'string' ? req.query.from : '';
    const to = typeof req.query.to === 'string' ? req.query.to : '';
    h.calls.push({ petId: req.params.petId, from, to, at: Date.now() });
    const iso = /^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}(\d{3})?Z$/;
    const fromMs = Date.parse(from), toMs = Date.parse(to);
    if (!iso.test(from) || !iso.test(to) || !(fromMs < toMs) || toMs - fromMs > 7 * 86400000) {
      return res.status(400).json({ error: 'from and to (UTC, milliseconds, Z) are required, at most 7 days apart.' });
    }
    const answer = () => {
      if (h.fail) return res.status(h.fail).json({ error: 'History failed.' });
      const pet = t.pets.find((p) => (p.id || p.petId) === req.params.petId);
      if (!pet) return res.status(404).json({ error: 'No such pet.' });
      const own = h.points[req.params.petId];
      const points = Array.isArray(own)
        ? own.filter((p) => !p.at || (Date.parse(p.at) >= fromMs && Date.parse(p.at) <= toMs))
        : madeUpDay(pet, fromMs, toMs);
      res.json({ points });
    };
    // The delay holds only the first call of a pet after it was set, so a retry can succeed.
    const held = h.delayMs > 0 && !h.heldOnce.has(req.params.petId);
    if (held) {
      h.heldOnce.add(req.params.petId);
      setTimeout(answer, h.delayMs);
    } else answer();
  });

  app.get('/api/dev/tractive/history', (req, res) => {
    const user = typeof req.query.email === 'string' ? store.userByEmail(req.query.email) : null;
    if (!user) return res.status(404).json({ error: 'No such user.' });
    res.json({ calls: hookOf(user.id).calls });
  });
  app.post('/api/dev/tractive/history', (req, res) => {
    const b = req.body || {};
    const user = typeof b.email === 'string' ? store.userByEmail(b.email) : null;
    if (!user) return res.status(404).json({ error: 'No such user.' });
    const h = hookOf(user.id);
    if (typeof b.delayMs === 'number') {
      h.delayMs = b.delayMs;
      h.heldOnce = new Set();
    }
    if (b.fail === null || Number.isInteger(b.fail)) h.fail = b.fail;
    if (b.points && typeof b.points === 'object') h.points = b.points;
    if (b.reset === true) h.calls = [];
    res.json({ ok: true });
  });
};
