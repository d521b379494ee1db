'use strict';
// /api/vetrane: the pet-health relay (status, pets, a pet's record, vaccinations, weekly
// summaries, blood tests and their readings, identification numbers for admins, weigh-ins,
// weight changes). Outside the tests (NODE_ENV=test) Demo One and Demo Two see the demo
// household's cats (Borak, Tessu, Mimi) with a year of weights; in the tests every user starts
// without pet health until POST /api/dev/vetrane or /api/dev/vetrane/demo.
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

// A blood panel as the lab printed it: [code, name, unit, refMin, refMax, value, category].
const PANEL = [
  ['WBC', 'White blood cells', '10^9/L', 5.5, 19.5, 11.2, 'HEMATOLOGY'],
  ['NEU', '• Neutrophils', '10^9/L', 2.5, 12.5, 7.1, 'HEMATOLOGY'],
  ['LYM', '• Lymphocytes', '10^9/L', 1.5, 7.0, 3.0, 'HEMATOLOGY'],
  ['RBC', 'Red blood cells', '10^12/L', 5.0, 10.0, 8.1, 'HEMATOLOGY'],
  ['HCT', 'Haematocrit', '%', 30, 45, 38, 'HEMATOLOGY'],
  ['ALT', 'ALT', 'U/L', 12, 130, 64, 'CHEMISTRY'],
  ['CREA', 'Creatinine', 'µmol/L', 71, 212, 168, 'CHEMISTRY'],
  ['UREA', 'Urea', 'mmol/L', 5.7, 12.9, 10.4, 'CHEMISTRY'],
  ['GLU', 'Glucose', 'mmol/L', 3.9, 8.3, 6.2, 'CHEMISTRY'],
  ['TP', 'Total protein', 'g/L', 57, 89, 74, 'CHEMISTRY'],
  ['T4', 'Total T4', 'nmol/L', 10, 55, 31, 'ENDOCRINOLOGY'],
];

// One test's results: `shift` moves chosen values (by code) to show a flag.
function bloodResults(shift) {
  return PANEL.map(([code, name, unit, lo, hi, value, category], i) => {
    const v = shift[code] !== undefined ? shift[code] : value;
    const flag = v > hi ? 'HIGH' : v < lo ? 'LOW' : null;
    return { flag, value: v, valueText: String(v), unit,
      parameter: { code, name, unit, category, catRefMin: lo, catRefMax: hi, sortOrder: i + 1 } };
  });
}

function bloodTest(id, testDate, labName, shift, interpretation) {
  const testResults = bloodResults(shift);
  return { id, testDate, labName, labNo: `VL-${id.toUpperCase()}`, notes: null, ocrMethod: 'pdf-text',
    testResults, _count: { testResults: testResults.length }, interpretation };
}

// The demo household's cats (demo_household.js), as the pet-health service keeps them: a year of
// weights, vaccinations valid, due soon and expired, blood tests with readings, activity, events.
function demoCats(now, pictureOrigin) {
  const picture = (file) => (pictureOrigin ? `${pictureOrigin}/api/uploads/${file}` : null);
  // Half a year of walks with the day's weather (a seasonal swing, windy and rainy spells); now
  // and then a day without a record, as when the tracker was charging. Deterministic.
  const activityDays = (prefix, base, days) => {
    const out = [];
    for (let d = 0; d < days; d++) {
      if (d % 9 === 4) continue;
      const t = now - d * DAY;
      const season = Math.cos(((new Date(t).getUTCMonth() + 0.5) / 12) * 2 * Math.PI);
      const walk = base * (1 + 0.35 * Math.sin(d * 0.7) + 0.15 * Math.cos(d * 2.3)) - 120 * season;
      const rainy = d % 5 === 1 || d % 7 === 3;
      out.push({
        id: `${prefix}-a${d}`, activityDate: isoDay(t), distanceMeters: Math.max(60, Math.round(rainy ? walk * 0.55 : walk)),
        tempHighF: Math.round(10 * (62 - 20 * season + 4 * Math.sin(d))) / 10,
        tempLowF: Math.round(10 * (46 - 18 * season + 3 * Math.sin(d * 1.3))) / 10,
        windMaxMph: 5 + ((d * 7) % 9), windGustMph: 11 + ((d * 5) % 13), rainMm: rainy ? ((d * 13) % 70) / 10 + 0.6 : 0,
      });
    }
    return out;
  };
  const borak = {
    id: 'vk-borak', name: 'Borak', species: 'cat', breed: 'European Shorthair', sex: 'MALE_NEUTERED',
    birthDate: '2021-04-10', adoptionDate: '2021-07-02', origin: 'Budapest shelter',
    microchipLocation: 'Left shoulder', microchipImplantDate: '2021-07-15',
    profileImageUrl: picture('borak.png'),
    healthSummary: {
      weekKey: isoDay(now - 2 * DAY), reportPeriodStart: isoDay(now - 9 * DAY), reportPeriodEnd: isoDay(now - 2 * DAY),
      generatedBy: 'orlaine',
      en: 'Borak kept a steady weight this week.\nHe walked a little less on the rainy days.',
      hu: 'Borak súlya ezen a héten stabil volt.\nAz esős napokon kicsit kevesebbet sétált, de jó étvággyal evett.',
    },
    weightRecords: weightYear('borak', 4050, 4380, now),
    vaccinations: [
      { id: 'borak-v1', vaccineName: 'Core booster (RCP)', vaccinationType: 'core booster',
        vaccinationDate: isoDay(now - 345 * DAY), validUntil: isoDay(now + 20 * DAY) },
      { id: 'borak-v2', vaccineName: 'Rabies', vaccinationType: 'rabies',
        vaccinationDate: isoDay(now - 375 * DAY), validUntil: isoDay(now - 10 * DAY) },
      { id: 'borak-v0', vaccineName: 'Core (RCP)', vaccinationType: 'core',
        vaccinationDate: isoDay(now - 1100 * DAY), validUntil: isoDay(now - 735 * DAY) },
    ],
    bloodTests: [
      bloodTest('borak-b1', isoDay(now - 40 * DAY), 'Vetlab Budapest', { CREA: 231, UREA: 13.4 }, {
        pending: false,
        en: 'Creatinine and urea are slightly above the reference range. Recheck in 4–6 weeks and keep him well hydrated.',
        hu: 'A kreatinin és a karbamid kissé a referenciatartomány fölött van. Négy-hat hét múlva érdemes újra mérni; fontos a bőséges folyadékbevitel.',
      }),
      bloodTest('borak-b2', isoDay(now - 220 * DAY), 'Vetlab Budapest', {}, {
        pending: false, en: 'Every value is within the reference range.', hu: 'Minden érték a referenciatartományon belül van.',
      }),
    ],
    dailyActivities: activityDays('borak', 900, 190),
    events: [
      { id: 'borak-e1', title: 'Dental cleaning', eventAt: isoDay(now - 60 * DAY),
        description: 'No extractions. Fogkőeltávolítás, vesefunkció-szűrés.' },
      { id: 'borak-e2', title: 'Neutered', eventAt: '2021-09-01' },
    ],
    noteItems: [
      { id: 'borak-n1', title: 'Food', content: 'Grain-free wet food twice a day, 40 g dry at night.' },
      { id: 'borak-n2', title: 'Likes being brushed' },
    ],
  };
  const tessu = {
    id: 'vk-tessu', name: 'Tessu', species: 'cat', breed: 'Maine Coon', sex: 'FEMALE',
    birthDate: isoDay(now - 330 * DAY), adoptionDate: isoDay(now - 250 * DAY), origin: 'Breeder, Győr',
    profileImageUrl: picture('tessu.png'),
    healthSummary: null,
    weightRecords: weightYear('tessu', 900, 5200, now).slice(-40),
    vaccinations: [
      { id: 'tessu-v1', vaccineName: 'Core (RCP)', vaccinationType: 'core',
        vaccinationDate: isoDay(now - 200 * DAY), validUntil: isoDay(now + 165 * DAY) },
      { id: 'tessu-v2', vaccineName: 'Rabies', vaccinationType: 'rabies',
        vaccinationDate: isoDay(now - 180 * DAY), validUntil: isoDay(now + 185 * DAY) },
    ],
    bloodTests: [],
    dailyActivities: activityDays('tessu', 1500, 190),
    events: [{ id: 'tessu-e1', title: 'First vet visit', eventAt: isoDay(now - 245 * DAY) }],
    noteItems: [],
  };
  const mimi = {
    id: 'vk-mimi', name: 'Mimi', species: 'cat', breed: 'Hungarian domestic', sex: 'FEMALE_NEUTERED',
    birthDate: '2013-05-20', adoptionDate: '2014-01-11', origin: 'Found in the garden',
    profileImageUrl: picture('mimi.png'),
    healthSummary: {
      weekKey: isoDay(now - 2 * DAY), reportPeriodStart: isoDay(now - 9 * DAY), reportPeriodEnd: isoDay(now - 2 * DAY),
      generatedBy: 'orlaine',
      en: 'Mimi lost a little weight again; her thyroid value is worth a second look.',
      hu: 'Mimi ismét fogyott egy keveset; a pajzsmirigyértékét érdemes újra megnézni.',
    },
    weightRecords: weightYear('mimi', 3900, 3550, now),
    vaccinations: [
      { id: 'mimi-v1', vaccineName: 'Core booster (RCP)', vaccinationType: 'core booster',
        vaccinationDate: isoDay(now - 90 * DAY), validUntil: isoDay(now + 275 * DAY) },
    ],
    bloodTests: [
      bloodTest('mimi-b1', isoDay(now - 15 * DAY), 'Állatorvosi labor, Szentendre', { T4: 61, GLU: 3.4 }, {
        pending: true,
      }),
    ],
    dailyActivities: activityDays('mimi', 500, 190),
    events: [{ id: 'mimi-e1', title: 'Senior check-up', eventAt: isoDay(now - 15 * DAY), description: 'Thyroid watch.' }],
    noteItems: [{ id: 'mimi-n1', title: 'Medication', content: 'None at the moment.' }],
  };
  return [borak, tessu, mimi];
}

const SENSITIVE = {
  'vk-borak': { microchipNumber: '900215000123456', passportNumber: 'HU-0123456' },
  'vk-tessu': { microchipNumber: '900215000654321', passportNumber: null },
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
    const colours = {
      '/api/uploads/borak.png': [111, 177, 240], '/api/uploads/tessu.png': [243, 143, 182], '/api/uploads/mimi.png': [160, 200, 120],
    };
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
        cats: [], fail: {}, calls: { kittens: 0, sensitive: 0, weights: [], bloodTests: [] },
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
  // The report route (vetrane_report.js) opens the same way.
  ctx.vetrane = { open: (req, res) => open(req, res) };
  function catOf(h, req, res) {
    const k = h.cats.find((c) => c.id === req.params.id);
    if (!k) res.status(404).json({ error: 'No such kitten.' });
    return k || null;
  }
  // A kitten as the list and the detail give it: no identification numbers.
  function publicCat(k, { withLists }) {
    const { ...copy } = k;
    copy.bloodTests = k.bloodTests.map((t) => ({ id: t.id, testDate: t.testDate, labName: t.labName, _count: t._count }));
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
  app.get('/api/vetrane/kittens/:id/bloodtests/:testId', auth.required, (req, res) => {
    const h = open(req, res);
    if (!h) return;
    h.calls.bloodTests.push(req.params.testId);
    if (h.fail.bloodTests) return res.status(503).json({ error: 'Pet health service unavailable.' });
    const k = catOf(h, req, res);
    if (!k) return;
    const t = k.bloodTests.find((b) => b.id === req.params.testId);
    if (!t) return res.status(404).json({ error: 'No such blood test.' });
    const { interpretation, ...detail } = t;
    res.json(detail);
  });
  app.get('/api/vetrane/kittens/:id/bloodtests/:testId/interpretation', auth.required, (req, res) => {
    const h = open(req, res);
    if (!h) return;
    const k = catOf(h, req, res);
    if (!k) return;
    const t = k.bloodTests.find((b) => b.id === req.params.testId);
    if (!t) return res.status(404).json({ error: 'No such blood test.' });
    res.json({ interpretation: { testDate: t.testDate, ...(t.interpretation || { pending: true }) } });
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
  // weights, bloodTests, kittensDelayMs } }; absent keys keep their value.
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
  // Replace some lists or fields of one demo cat, for odd or hostile records: { email, id,
  // weightRecords?, dailyActivities?, birthDate? } (arrays of objects only; anything else is kept).
  app.post('/api/dev/vetrane/kitten', (req, res) => {
    const b = req.body || {};
    const user = typeof b.email === 'string' ? store.userByEmail(b.email) : null;
    if (!user) return res.status(404).json({ error: 'No such user.' });
    const k = healthOf(user.id).cats.find((c) => c.id === b.id);
    if (!k) return res.status(404).json({ error: 'No such kitten.' });
    for (const key of ['weightRecords', 'dailyActivities']) {
      if (Array.isArray(b[key]) && b[key].every((e) => e && typeof e === 'object')) k[key] = b[key];
    }
    if (typeof b.birthDate === 'string' || b.birthDate === null) k.birthDate = b.birthDate;
    res.json({ ok: true });
  });
  app.get('/api/dev/vetrane', (req, res) => {
    const user = typeof req.query.email === 'string' ? store.userByEmail(req.query.email) : null;
    if (!user) return res.status(404).json({ error: 'No such user.' });
    const h = healthOf(user.id);
    res.json({ weightDiffCalls: h.weightDiffCalls, kittensCalls: h.calls.kittens, sensitiveCalls: h.calls.sensitive,
      weightPosts: h.calls.weights, bloodTestCalls: h.calls.bloodTests });
  });
  // What the picture host saw: { origin, requests: [{ path, authorization }] }.
  app.get('/api/dev/vetrane/pictures', (req, res) => {
    res.json({ origin: pictureOrigin, requests: pictureLog });
  });
};
