'use strict';
// The wallpaper catalog the store shows: GET /api/chat-backgrounds (bearer) answers
// {categories: [{id, images: [{id: "photo:<category>/<file>", file, url, uploadedAt}]}]} over the
// store's categories (routes/media_bank.js): a few demo pictures in "nature" and "city" and every
// picture an administrator uploaded, in upload order. Pictures come from
// /api/chat-backgrounds/file/:folder/:file (routes/chat_backgrounds.js).
// Dev hook: POST /api/dev/chat-backgrounds {body} answers that body as the catalog (hostile data),
// {status} answers that status, {} goes back to the real catalog.
module.exports = function (app, ctx) {
  const { auth, store } = ctx;
  const started = Date.now();
  const demo = {
    nature: [['lake.png', 40], ['forest.png', 30], ['dunes.png', 3]],
    city: [['night_lights.png', 20], ['bridge.png', 2]],
  };
  let override = null;
  app.post('/api/dev/chat-backgrounds', (req, res) => {
    const b = req.body || {};
    override = b.body !== undefined || b.status !== undefined ? b : null;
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
    const categories = (store.wallpaperCategories || []).map((c) => {
      const images = (demo[c.id] || []).map(([file, daysAgo]) => image(c.id, file, started - daysAgo * 86400000));
      const uploads = (store.wallpaperStore && store.wallpaperStore.get(c.id)) || [];
      uploads.forEach((u, i) => {
        if (/^[\w.-]+$/.test(u.name) && !u.name.includes('..')) images.push(image(c.id, u.name, u.at || started + i));
      });
      return { id: c.id, images };
    });
    res.json({ categories });
  });
};
