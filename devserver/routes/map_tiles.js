'use strict';
// Street-map tiles for the app's static maps, so location bubbles draw without the public tile
// service: GET /tiles/:z/:x/:y.png is a 256 x 256 tile whose colour follows x and y, with a grid
// line on its top and left edges. Each request is logged with its User-Agent for tests.
const { encodePng } = require('../png');

module.exports = function (app, ctx) {
  const cache = new Map();
  ctx.tileRequests = [];
  app.get('/tiles/:z/:x/:y.png', (req, res) => {
    const [z, x, y] = [req.params.z, req.params.x, req.params.y].map((v) => parseInt(v, 10));
    if (![z, x, y].every(Number.isInteger) || z < 0 || z > 22 || x < 0 || y < 0 || x >= 2 ** z || y >= 2 ** z) {
      return res.status(404).end();
    }
    ctx.tileRequests.push({ z, x, y, userAgent: req.get('user-agent') || null });
    if (ctx.tileRequests.length > 1000) ctx.tileRequests.shift();
    const key = `${z}/${x}/${y}`;
    if (!cache.has(key)) {
      const base = [150 + (x * 37) % 90, 170 + (y * 53) % 70, 150 + ((x + y) * 29) % 90];
      cache.set(key, encodePng(256, 256, (px, py) => (px < 2 || py < 2 ? [120, 120, 130] : base)));
      if (cache.size > 256) cache.delete(cache.keys().next().value);
    }
    res.type('image/png').send(cache.get(key));
  });
  app.get('/api/dev/tile-requests', (req, res) => res.json({ requests: ctx.tileRequests }));
};
