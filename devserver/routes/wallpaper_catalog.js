'use strict';
// The wallpaper catalog the store shows: GET /api/chat-backgrounds (bearer) answers
// {categories: [{id, images: [{id: "photo:<category>/<file>", file, url, uploadedAt}]}]} over the
// store's categories (routes/media_bank.js): a few demo pictures in "nature" and "city" and every
// picture an administrator uploaded, in upload order. Pictures come from
// /api/chat-backgrounds/file/:folder/:file (routes/chat_backgrounds.js).
// Administrators only (403 for anyone else): POST /api/chat-backgrounds/images/delete {ids} removes
// those pictures from the store for everyone and answers {deleted: [ids]}; POST
// /api/chat-backgrounds/images/move {ids, categoryId} moves them into that category under the same
// file name and answers {moved: [new ids]}. Conversations keep whatever ids they hold.
// Dev hook: POST /api/dev/chat-backgrounds {body} answers that body as the catalog (hostile data),
// {status} answers that status, {uploadStatus} makes uploads into the store answer that status,
// {} goes back to the real catalog and uploads.
module.exports = function (app, ctx) {
  const { auth, store } = ctx;
  const started = Date.now();
  const demo = {
    nature: [['lake.png', 40], ['forest.png', 30], ['dunes.png', 3]],
    city: [['night_lights.png', 20], ['bridge.png', 2]],
  };
  let override = null;
  // What each category holds now: the demo pictures until an administrator changes them.
  const held = new Map();
  const holding = (id) => {
    if (!held.has(id)) {
      const uploads = (store.wallpaperStore && store.wallpaperStore.get(id)) || [];
      held.set(id, (demo[id] || []).map(([file, daysAgo]) => ({ file, at: started - daysAgo * 86400000 })));
      held.get(id).uploadsSeen = 0;
    }
    // Uploads since the last look join at the end.
    const list = held.get(id);
    const uploads = (store.wallpaperStore && store.wallpaperStore.get(id)) || [];
    for (; list.uploadsSeen < uploads.length; list.uploadsSeen += 1) {
      const u = uploads[list.uploadsSeen];
      if (/^[\w.-]+$/.test(u.name) && !u.name.includes('..')) list.push({ file: u.name, at: u.at || Date.now() });
    }
    return list;
  };
  const parseId = (id) => {
    const m = typeof id === 'string' ? /^photo:([\w.-]+)\/([\w.-]+)$/.exec(id) : null;
    return m && !id.includes('..') ? { category: m[1], file: m[2] } : null;
  };
  const adminOnly = (req, res, next) => (req.user.role === 'admin' ? next() : res.status(403).json({ error: 'Admins only.' }));
  app.post('/api/chat-backgrounds/images/delete', auth.required, adminOnly, (req, res) => {
    const ids = Array.isArray((req.body || {}).ids) ? req.body.ids : null;
    if (!ids) return res.status(400).json({ error: 'ids must be a list.' });
    const deleted = [];
    for (const id of ids) {
      const p = parseId(id);
      if (!p) continue;
      const list = holding(p.category);
      const at = list.findIndex((i) => i.file === p.file);
      if (at >= 0) {
        list.splice(at, 1);
        deleted.push(id);
      }
    }
    res.json({ deleted });
  });
  app.post('/api/chat-backgrounds/images/move', auth.required, adminOnly, (req, res) => {
    const b = req.body || {};
    const ids = Array.isArray(b.ids) ? b.ids : null;
    const target = typeof b.categoryId === 'string' ? (store.wallpaperCategories || []).find((c) => c.id === b.categoryId) : null;
    if (!ids) return res.status(400).json({ error: 'ids must be a list.' });
    if (!target) return res.status(404).json({ error: 'No such category.' });
    const moved = [];
    for (const id of ids) {
      const p = parseId(id);
      if (!p || p.category === target.id) continue;
      const from = holding(p.category);
      const at = from.findIndex((i) => i.file === p.file);
      const into = holding(target.id);
      if (at < 0 || into.some((i) => i.file === p.file)) continue;
      into.push(from.splice(at, 1)[0]);
      moved.push(`photo:${target.id}/${p.file}`);
    }
    res.json({ moved });
  });
  app.post('/api/dev/chat-backgrounds', (req, res) => {
    const b = req.body || {};
    override = b.body !== undefined || b.status !== undefined ? b : null;
    ctx.wallpaperUploadStatus = Number.isInteger(b.uploadStatus) ? b.uploadStatus : 0;
    res.json({ ok: true });
  });
  app.get('/api/chat-backgrounds', auth.required, (req, res) => {
    if (override && override.status) return res.status(override.status).json({ error: 'Catalog unavailable.' });
    if (override) return res.json(override.body);
    const image = (category, file, at) => ({
      id: `photo:${category}/${file}`,
      file,
      url: `/api/chat-backgrounds/file/${encodeURIComponent(category)}/${encodeURIComponent(file)}`,
      uploadedAt: new Date(at).toISOString(),
    });
    const categories = (store.wallpaperCategories || []).map((c) => ({ id: c.id, images: holding(c.id).map((i) => image(c.id, i.file, i.at)) }));
    res.json({ categories });
  });
};
