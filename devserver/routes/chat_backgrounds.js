'use strict';
// Chat wallpapers: GET /api/chat-backgrounds/file/:folder/:file is a 480 x 800 PNG (bearer only)
// whose diagonal stripes' colours follow the file name, so each wallpaper looks its own.
// Dev hook: POST /api/dev/wallpaper-mode {mode: "normal"|"truncate"}: "truncate" announces the
// whole picture, sends half of it and drops the connection.
const { encodePng } = require('../png');

module.exports = function (app, ctx) {
  const { auth } = ctx;
  const cache = new Map();
  ctx.wallpaperDownloads = 0;
  let mode = 'normal';
  app.post('/api/dev/wallpaper-mode', (req, res) => {
    mode = String((req.body || {}).mode || 'normal');
    ctx.wallpaperDownloads = 0;
    res.json({ ok: true });
  });
  app.get('/api/chat-backgrounds/file/:folder/:file', auth.required, (req, res) => {
    const key = `${req.params.folder}/${req.params.file}`;
    if (!/^[\w.-]+\/[\w.-]+$/.test(key) || key.includes('..')) return res.status(404).json({ error: 'No such wallpaper.' });
    ctx.wallpaperDownloads += 1;
    if (!cache.has(key)) {
      let h = 0;
      for (const ch of key) h = (h * 31 + ch.charCodeAt(0)) >>> 0;
      const a = [80 + (h % 120), 120 + ((h >> 8) % 100), 160 + ((h >> 16) % 90)];
      const b = [230, 200 + ((h >> 4) % 50), 170 + ((h >> 12) % 80)];
      cache.set(key, encodePng(480, 800, (x, y) => (Math.floor((x + y) / 40) % 2 ? a : b)));
    }
    const png = cache.get(key);
    if (mode === 'truncate') {
      res.writeHead(200, { 'Content-Type': 'image/png', 'Content-Length': png.length });
      res.write(png.subarray(0, Math.floor(png.length / 2)));
      return setTimeout(() => res.socket && res.socket.destroy(), 50);
    }
    res.type('image/png').send(png);
  });
  app.get('/api/dev/wallpaper-downloads', (req, res) => res.json({ count: ctx.wallpaperDownloads }));
};
