'use strict';
// /api/users/me/web-apps: the user's web-app catalog, kept whole as the client last wrote it
// (PUT sends every entry; the newest writer wins, entries are not merged), pushed to the
// user's devices as 'web_apps_updated'; POST .../icon stores a picture icon (a PNG).
// /demo/web-apps/:page serves the demo apps' pages from this loopback server: each shows a
// picture from the other loopback name ("localhost"), so a domain block rule can be watched
// keeping that request away (GET /api/dev/requests lists what arrived).
// Dev hooks: POST /api/dev/web-apps {email, catalog} sets a catalog (and pushes the event);
// POST /api/dev/web-apps/demo {email} gives that user the demo apps; POST /api/dev/web-apps/fail
// {get, put, icon: status or 0, iconWithoutUrl, delayMs} makes the next requests fail or wait;
// GET /api/dev/web-apps?email= gives {catalog, puts, gets, icons}.
const { encodePng } = require('../png');
const { parseMultipart } = require('../multipart');
const { newMediaFileId } = require('../store');

const MAX_ENTRIES = 25;
const MAX_ICON_BYTES = 2 * 1024 * 1024;
const PNG_SIGNATURE = Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]);

const DEMO_PAGES = {
  garden: { title: 'Garden planner', colour: '#5CCBB4', text: 'Tomatoes, basil and a row of sunflowers for the balcony.' },
  recipes: { title: 'Family recipes', colour: '#F6B964', text: 'Sunday goulash, Mimi\u2019s plum dumplings and a quick lentil soup.' },
  tram: { title: 'Tram times', colour: '#6FB1F0', text: 'Line 4 every 6 minutes; the last one leaves at 23:40.' },
  // Opens the tram page in a new window as soon as it loads (what a popup blocker is for).
  popup: { title: 'Offers', colour: '#F38FB6', text: 'A page that opens another window.', script: "window.open('/demo/web-apps/tram');" },
};

module.exports = function (app, ctx) {
  const { store, auth } = ctx;
  const catalogs = new Map(); // userId -> { entries, iconsPerRow, updatedAt }
  const counts = new Map(); // userId -> { gets, puts, icons }
  const failures = { get: 0, put: 0, icon: 0, iconWithoutUrl: false, delayMs: 0 };

  const catalogOf = (userId) => catalogs.get(userId) || { entries: [], iconsPerRow: 4 };
  const countOf = (userId) => {
    if (!counts.has(userId)) counts.set(userId, { gets: 0, puts: 0, icons: 0 });
    return counts.get(userId);
  };
  const later = (fn) => (failures.delayMs > 0 ? setTimeout(fn, failures.delayMs) : fn());

  function readCatalog(c) {
    const entries = (Array.isArray(c && c.entries) ? c.entries : [])
      .filter((e) => e && typeof e === 'object' && !Array.isArray(e))
      .slice(0, MAX_ENTRIES);
    const per = c && Number.isInteger(c.iconsPerRow) && [3, 4, 5].includes(c.iconsPerRow) ? c.iconsPerRow : 4;
    return { entries, iconsPerRow: per, updatedAt: new Date().toISOString() };
  }

  function demoCatalog(origin) {
    const at = new Date().toISOString();
    const entry = (id, name, page, icon) => ({ id, name, url: `${origin}/demo/web-apps/${page}`, ...icon, createdAt: at, updatedAt: at });
    return {
      entries: [
        entry('app_demo_garden', 'Garden', 'garden', { builtInIconId: 'home', iconShade: 'mint', letterIconShade: 'mint' }),
        entry('app_demo_recipes', 'Recipes', 'recipes', { builtInIconId: 'food' }),
        entry('app_demo_tram', 'Tram', 'tram', { builtInIconId: 'globe', letterIconText: 'T4', iconShade: 'sky', letterIconShade: 'sky' }),
      ],
      iconsPerRow: 4,
      updatedAt: at,
    };
  }
  const originOf = (req) => `http://127.0.0.1:${req.socket.localPort}`;
  const demoFor = new Set(); // user ids that get the demo apps on their first read
  if (ctx.config.seed && process.env.NODE_ENV !== 'test') {
    for (const email of ['demo1@example.com', 'demo2@example.com']) {
      const u = store.userByEmail(email);
      if (u) demoFor.add(u.id);
    }
  }

  app.get('/api/users/me/web-apps', auth.required, (req, res) => {
    countOf(req.user.id).gets += 1;
    if (failures.get) return res.status(failures.get).json({ error: 'Web apps are unavailable.' });
    if (demoFor.delete(req.user.id) && !catalogs.has(req.user.id)) catalogs.set(req.user.id, demoCatalog(originOf(req)));
    later(() => res.json({ catalog: catalogOf(req.user.id) }));
  });

  app.put('/api/users/me/web-apps', auth.required, (req, res) => {
    countOf(req.user.id).puts += 1;
    if (failures.put) return res.status(failures.put).json({ error: 'Web apps are unavailable.' });
    const b = req.body || {};
    if (!Array.isArray(b.entries)) return res.status(400).json({ error: 'entries must be a list.' });
    demoFor.delete(req.user.id);
    catalogs.set(req.user.id, readCatalog(b));
    const catalog = catalogOf(req.user.id);
    later(() => {
      ctx.emitToUsers([req.user.id], 'web_apps_updated', { catalog });
      res.json({ catalog });
    });
  });

  app.post('/api/users/me/web-apps/icon', auth.required,
    require('express').raw({ type: 'multipart/form-data', limit: '4mb' }), (req, res) => {
      countOf(req.user.id).icons += 1;
      if (failures.icon) return res.status(failures.icon).json({ error: 'Icons are unavailable.' });
      if (!Buffer.isBuffer(req.body)) return res.status(400).json({ error: 'Expected a multipart body.' });
      const file = parseMultipart(req.body, req.get('content-type')).find((p) => p.name === 'file');
      if (!file) return res.status(400).json({ error: 'The field "file" is missing.' });
      if (file.data.length > MAX_ICON_BYTES || !file.data.slice(0, 8).equals(PNG_SIGNATURE))
        return res.status(400).json({ error: 'An icon is a PNG of at most 2 MiB.' });
      if (failures.iconWithoutUrl) return res.json({});
      const id = newMediaFileId('web-app-icon.png');
      store.media.set(id, { contentType: 'image/png', data: file.data, name: 'web-app-icon.png', ownerId: req.user.id });
      res.json({ url: `/api/media/files/${id}` });
    });

  // The demo pages: plain HTML with one picture from the other loopback name.
  app.get('/demo/web-apps/:page', (req, res) => {
    const page = DEMO_PAGES[req.params.page];
    if (!page) return res.status(404).send('Not found');
    const port = req.socket.localPort;
    res.type('html').send(`<!doctype html><html><head><meta charset="utf-8"><title>${page.title}</title>
<style>body{margin:0;font-family:sans-serif;background:${page.colour};color:#222}
main{margin:48px auto;max-width:520px;background:#fff;border-radius:24px;padding:32px;box-shadow:0 8px 24px rgba(0,0,0,.12)}
h1{margin-top:0}.tracker{width:64px;height:64px;border-radius:12px}</style></head>
<body><main><h1 id="title">${page.title}</h1><p>${page.text}</p>
<img class="tracker" alt="" src="http://localhost:${port}/demo/web-apps-assets/tracker.png"></main>
${page.script ? `<script>${page.script}</script>` : ''}</body></html>`);
  });
  app.get('/demo/web-apps-assets/tracker.png', (req, res) => {
    res.type('png').send(encodePng(8, 8, () => [0xf3, 0x8f, 0xb6]));
  });

  app.post('/api/dev/web-apps', (req, res) => {
    const b = req.body || {};
    const user = typeof b.email === 'string' ? store.userByEmail(b.email) : null;
    if (!user) return res.status(404).json({ error: 'No such user.' });
    const c = b.catalog && typeof b.catalog === 'object' ? b.catalog : {};
    // Set as given (a test may hand over more than the client keeps).
    catalogs.set(user.id, {
      entries: Array.isArray(c.entries) ? c.entries : [],
      iconsPerRow: Number.isInteger(c.iconsPerRow) ? c.iconsPerRow : 4,
    });
    demoFor.delete(user.id);
    ctx.emitToUsers([user.id], 'web_apps_updated', { catalog: catalogOf(user.id) });
    res.json({ ok: true });
  });

  app.post('/api/dev/web-apps/demo', (req, res) => {
    const b = req.body || {};
    const user = typeof b.email === 'string' ? store.userByEmail(b.email) : null;
    if (!user) return res.status(404).json({ error: 'No such user.' });
    catalogs.set(user.id, demoCatalog(originOf(req)));
    ctx.emitToUsers([user.id], 'web_apps_updated', { catalog: catalogOf(user.id) });
    res.json({ ok: true, catalog: catalogOf(user.id) });
  });

  app.post('/api/dev/web-apps/fail', (req, res) => {
    const b = req.body || {};
    const status = (v) => (Number.isInteger(v) && v >= 400 && v < 600 ? v : 0);
    failures.get = status(b.get);
    failures.put = status(b.put);
    failures.icon = status(b.icon);
    failures.iconWithoutUrl = b.iconWithoutUrl === true;
    failures.delayMs = Number.isInteger(b.delayMs) && b.delayMs > 0 ? Math.min(b.delayMs, 30000) : 0;
    res.json({ ok: true });
  });

  app.get('/api/dev/web-apps', (req, res) => {
    const user = typeof req.query.email === 'string' ? store.userByEmail(req.query.email) : null;
    if (!user) return res.status(404).json({ error: 'No such user.' });
    res.json({ catalog: catalogOf(user.id), ...countOf(user.id) });
  });
};
