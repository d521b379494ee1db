'use strict';
// /api/vetrane: the pet-health relay (status, pets, a pet's record, vaccinations, weekly
// summaries, identification numbers for admins, weigh-ins, weight changes). Outside the tests
// (NODE_ENV=test) Demo One and Demo Two see two demo cats with a year of weights; in the tests
// every user starts without pet health until POST /api/dev/vetrane or /api/dev/vetrane/demo.
// The cats' pictures come from a picture host on another loopback port, which records whether a
// request carried an Authorization header (it never should).
const http = require('http');
const { encodePng } = require('../png');

const DAY = 86400000;

function isoDay(ms) {
  return new Date(ms).toISOString().slice(0, 10);
}

// A year of weekly weigh-ins along a smooth curve with a little noise (deterministic).
function weightYear(idPrefix, startGrams, endGrams, now) {
  const out = [];
  for (let w = 52; w >= 0; w--) {
    const t = now - w * 7 * DAY;
    const f = (52 - w) / 52;
    const grams = Math.round(startGrams + (endGrams - startGrams) * Math.sqrt(f) + 40 * Math.sin(w * 1.7));
    out.push({ id: `${idPrefix}-w${52 - w}`, date: isoDay(t), weightGrams: grams });
  }
  return out;
}

function demoCats(now, pictureOrigin) {
  const picture = (file) => (pictureOrigin ? `${pictureOrigin}/api/uploads/${file}` : null);
  const mici = {
    id: 'vk-mici', name: 'Mici', species: 'cat', breed: 'European Shorthair', sex: 'FEMALE_NEUTERED',
    birthDate: '2021-04-10', adoptionDate: '2021-07-02', origin: 'Budapest shelter',
    microchipLocation: 'Left shoulder', microchipImplantDate: '2021-07-15',
    profileImageUrl: picture('mici.png'),
    healthSummary: {
      weekKey: isoDay(now - 2 * DAY), reportPeriodStart: isoDay(now - 9 * DAY), reportPeriodEnd: isoDay(now - 2 * DAY),
      generatedBy: 'orlaine',
      en: 'Mici kept a steady weight this week.\nShe walked a little less on the rainy days.',
      hu: 'Mici súlya ezen a héten stabil volt.\nAz esős napokon kicsit kevesebbet sétált.',
    },
    weightRecords: weightYear('mici', 4050, 4380, now),
    vaccinations: [
      { id: 'mici-v1', vaccineName: 'Core booster (RCP)', vaccinationType: 'core booster',
        vaccinationDate: isoDay(now - 345 * DAY), validUntil: isoDay(now + 20 * DAY) },
      { id: 'mici-v2', vaccineName: 'Rabies', vaccinationType: 'rabies',
        vaccinationDate: isoDay(now - 375 * DAY), validUntil: isoDay(now - 10 * DAY) },
      { id: 'mici-v0', vaccineName: 'Core (RCP)', vaccinationType: 'core',
        vaccinationDate: isoDay(now - 1100 * DAY), validUntil: isoDay(now - 735 * DAY) },
    ],
    bloodTests: [
      { id: 'mici-b1', testDate: isoDay(now - 40 * DAY), labName: 'Vetlab Budapest', _count: { testResults: 24 } },
      { id: 'mici-b2', testDate: isoDay(now - 220 * DAY), labName: 'Vetlab Budapest', _count: { testResults: 22 } },
    ],
    dailyActivities: [0, 1, 2, 3, 4, 5, 6].map((d) => ({
      id: `mici-a${d}`, activityDate: isoDay(now - d * DAY), distanceMeters: 900 + 130 * ((d * 5) % 7),
      tempHighF: 60 + d, tempLowF: 45 + d, windMaxMph: 8, rainMm: d % 3 === 0 ? 2.4 : 0,
    })),
    events: [
      { id: 'mici-e1', title: 'Dental cleaning', eventAt: isoDay(now - 60 * DAY), description: 'No extractions.' },
      { id: 'mici-e2', title: 'Spayed', eventAt: '2021-09-01' },
    ],
    noteItems: [
      { id: 'mici-n1', title: 'Food', content: 'Grain-free wet food twice a day, 40 g dry at night.' },
      { id: 'mici-n2', title: 'Likes being brushed' },
    ],
  };
  const bajusz = {
    id: 'vk-bajusz', name: 'Bajusz', species: 'cat', breed: 'Maine Coon', sex: 'MALE',
    birthDate: isoDay(now - 330 * DAY), adoptionDate: isoDay(now - 250 * DAY), origin: 'Breeder, Győr',
    profileImageUrl: picture('bajusz.png'),
    healthSummary: null,
    weightRecords: weightYear('bajusz', 900, 5200, now).slice(-40),
    vaccinations: [
      { id: 'baj-v1', vaccineName: 'Core (RCP)', vaccinationType: 'core',
        vaccinationDate: isoDay(now - 200 * DAY), validUntil: isoDay(now + 165 * DAY) },
      { id: 'baj-v2', vaccineName: 'Rabies', vaccinationType: 'rabies',
        vaccinationDate: isoDay(now - 180 * DAY), validUntil: isoDay(now + 185 * DAY) },
    ],
    bloodTests: [],
    dailyActivities: [],
    events: [{ id: 'baj-e1', title: 'First vet visit', eventAt: isoDay(now - 245 * DAY) }],
    noteItems: [],
  };
  return [mici, bajusz];
}

const SENSITIVE = {
  'vk-mici': { microchipNumber: '900215000123456', passportNumber: 'HU-0123456' },
  'vk-bajusz': { microchipNumber: '900215000654321', passportNumber: null },
};

module.exports = function (app, ctx) {
  const { store, auth } = ctx;
  // userId -> { enabled, access, diffs, failWeightDiffs, weightDiffCalls, cats, fail, calls }
  const health = new Map();
  const pictureLog = []; // { path, authorization: bool }
  let pictureOrigin = null;

  // The picture host: another origin, as the pet-health service's own is.
  const pictures = http.createServer((req, res) => {
    pictureLog.push({ path: req.url, authorization: req.headers.authorization !== undefined });
    const colours = { '/api/uploads/mici.png': [243, 143, 182], '/api/uploads/bajusz.png': [111, 177, 240] };
    const c = colours[req.url.split('?')[0]];
    if (!c) {
      res.writeHead(404);
      return res.end();
    }
    const png = encodePng(96, 96, (x, y) => {
      const dx = x - 48, dy = y - 52;
      return dx * dx + dy * dy < 30 * 30 ? [255, 255, 255] : c;
    });
    res.writeHead(200, { 'Content-Type': 'image/png', 'Content-Length': png.length });
    res.end(png);
  });
  pictures.listen(Number.parseInt(process.env.DEVSERVER_PICTURE_PORT || '0', 10), '127.0.0.1', () => {
    pictureOrigin = `http://127.0.0.1:${pictures.address().port}`;
    if (process.env.NODE_ENV !== 'test' || process.env.DEVSERVER_DEMO_PETS === '1') {
      for (const email of ['demo1@example.com', 'demo2@example.com']) {
        const u = store.userByEmail(email);
        if (u) seedDemo(u.id);
      }
    }
  });
  pictures.unref();

  function healthOf(userId) {
    if (!health.has(userId)) {
      health.set(userId, {
        enabled: false, access: false, diffs: [], failWeightDiffs: false, weightDiffCalls: 0,
        cats: [], fail: {}, calls: { kittens: 0, sensitive: 0, weights: [] },
      });
    }
    return health.get(userId);
  }
  function diffsOf(cats) {
    return cats.map((k) => {
      const w = [...k.weightRecords].sort((a, b) => (a.date < b.date ? -1 : a.date > b.date ? 1 : 0));
      const last = w[w.length - 1];
      const prev = w[w.length - 2];
      return {
        patientId: k.id, name: k.name, profileImageUrl: k.profileImageUrl,
        diffGrams: last && prev ? last.weightGrams - prev.weightGrams : null,
        lastWeightGrams: last ? last.weightGrams : null, lastDate: last ? last.date : null,
      };
    });
  }
  function seedDemo(userId) {
    const h = healthOf(userId);
    h.enabled = true;
    h.access = true;
    h.cats = demoCats(Date.now(), pictureOrigin);
    h.diffs = diffsOf(h.cats);
  }
  function open(req, res) {
    const h = healthOf(req.user.id);
    if (!h.enabled || !h.access) {
      res.status(403).json({ error: 'Pet health is not available.' });
      return null;
    }
    return h;
  }
  function catOf(h, req, res) {
    const k = h.cats.find((c) => c.id === req.params.id);
    if (!k) res.status(404).json({ error: 'No such kitten.' });
    return k || null;
  }
  // A kitten as the list and the detail give it: no identification numbers.
  function publicCat(k, { withLists }) {
    const { ...copy } = k;
    if (!withLists) {
      copy.vaccinations = [];
      copy._count = { bloodTests: k.bloodTests.length };
    }
    return copy;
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
  // The list carries no vaccinations (the client asks each pet's endpoint), as the service does.
  app.get('/api/vetrane/kittens', auth.required, async (req, res) => {
    const h = open(req, res);
    if (!h) return;
    h.calls.kittens += 1;
    if (h.fail.kittensDelayMs) await new Promise((r) => setTimeout(r, h.fail.kittensDelayMs));
    if (h.fail.kittens) return res.status(503).json({ error: 'Pet health service unavailable.' });
    res.json({ kittens: h.cats.map((k) => publicCat(k, { withLists: false })) });
  });
  app.get('/api/vetrane/kittens/:id', auth.required, (req, res) => {
    const h = open(req, res);
    if (!h) return;
    if (h.fail.detail) return res.status(503).json({ error: 'Pet health service unavailable.' });
    const k = catOf(h, req, res);
    if (k) res.json(publicCat(k, { withLists: true }));
  });
  app.get('/api/vetrane/kittens/:id/vaccinations', auth.required, (req, res) => {
    const h = open(req, res);
    if (!h) return;
    const k = catOf(h, req, res);
    if (k) res.json(k.vaccinations);
  });
  app.get('/api/vetrane/kittens/:id/health-summaries', auth.required, (req, res) => {
    const h = open(req, res);
    if (!h) return;
    const k = catOf(h, req, res);
    if (!k) return;
    const limit = Math.max(1, Math.min(52, Number.parseInt(req.query.limit || '52', 10) || 52));
    const summaries = [];
    if (k.healthSummary) {
      for (let i = 0; i < 4; i++) {
        const end = Date.now() - (2 + 7 * i) * DAY;
        summaries.push({ ...k.healthSummary, weekKey: isoDay(end), reportPeriodStart: isoDay(end - 7 * DAY),
          reportPeriodEnd: isoDay(end), generatedAt: new Date(end + DAY).toISOString() });
      }
    }
    res.json({ summaries: summaries.slice(0, limit) });
  });
  // Identification numbers: admins only, checked here as well as in the client.
  app.get('/api/vetrane/kittens/:id/sensitive', auth.required, (req, res) => {
    const h = open(req, res);
    if (!h) return;
    h.calls.sensitive += 1;
    if (req.user.role !== 'admin') return res.status(403).json({ error: 'Only admins may see identification numbers.' });
    const k = catOf(h, req, res);
    if (k) res.json(SENSITIVE[k.id] || { microchipNumber: null, passportNumber: null });
  });
  app.post('/api/vetrane/kittens/:id/weights', auth.required, (req, res) => {
    const h = open(req, res);
    if (!h) return;
    const k = catOf(h, req, res);
    if (!k) return;
    const b = req.body || {};
    h.calls.weights.push(b);
    if (h.fail.weights) return res.status(503).json({ error: 'Pet health service unavailable.' });
    if (!Number.isInteger(b.weightGrams) || b.weightGrams < 1 || b.weightGrams > 30000) {
      return res.status(400).json({ error: 'weightGrams must be a whole number of grams.' });
    }
    const record = { id: `${k.id}-w${Date.now()}`, date: new Date().toISOString(), weightGrams: b.weightGrams };
    k.weightRecords.push(record);
    h.diffs = diffsOf(h.cats);
    res.json(record);
  });

  // Test set-up: { email, enabled, access, diffs, failWeightDiffs, fail: { kittens, detail,
  // weights, kittensDelayMs } }; absent keys keep their value.
  app.post('/api/dev/vetrane', (req, res) => {
    const b = req.body || {};
    const user = typeof b.email === 'string' ? store.userByEmail(b.email) : null;
    if (!user) return res.status(404).json({ error: 'No such user.' });
    const h = healthOf(user.id);
    if (typeof b.enabled === 'boolean') h.enabled = b.enabled;
    if (typeof b.access === 'boolean') h.access = b.access;
    if (Array.isArray(b.diffs)) h.diffs = b.diffs;
    if (typeof b.failWeightDiffs === 'boolean') h.failWeightDiffs = b.failWeightDiffs;
    if (b.fail && typeof b.fail === 'object') Object.assign(h.fail, b.fail);
    res.json({ ok: true, weightDiffCalls: h.weightDiffCalls });
  });
  // The demo cats for one user: { email }.
  app.post('/api/dev/vetrane/demo', (req, res) => {
    const user = typeof (req.body || {}).email === 'string' ? store.userByEmail(req.body.email) : null;
    if (!user) return res.status(404).json({ error: 'No such user.' });
    seedDemo(user.id);
    res.json({ ok: true, pictureOrigin });
  });
  app.get('/api/dev/vetrane', (req, res) => {
    const user = typeof req.query.email === 'string' ? store.userByEmail(req.query.email) : null;
    if (!user) return res.status(404).json({ error: 'No such user.' });
    const h = healthOf(user.id);
    res.json({ weightDiffCalls: h.weightDiffCalls, kittensCalls: h.calls.kittens, sensitiveCalls: h.calls.sensitive,
      weightPosts: h.calls.weights });
  });
  // What the picture host saw: { origin, requests: [{ path, authorization }] }.
  app.get('/api/dev/vetrane/pictures', (req, res) => {
    res.json({ origin: pictureOrigin, requests: pictureLog });
  });
};
