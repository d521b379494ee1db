'use strict';
// Street-map tiles for the app's static maps, so location bubbles draw without the public tile
// service: GET /tiles/:z/:x/:y.png is a 256 x 256 tile whose colour follows x and y, with a grid
// line on its top and left edges; GET /satellite/ArcGIS/rest/services/World_Imagery/MapServer/tile/:z/:y/:x
// (row before column) is the same in a darker, greener tone for the satellite layer;
// /rastertiles/voyager/:z/:x/:y.png draws blocks and roads for the pet map's street layer. Each request
// is logged with its User-Agent and whether it carried an Authorization header, for tests.
const { encodePng } = require('../png');

module.exports = function (app, ctx) {
  const cache = new Map();
  ctx.tileRequests = [];
  const serve = (req, res, layer) => {
    const [z, x, y] = [req.params.z, req.params.x, req.params.y].map((v) => parseInt(v, 10));
    if (![z, x, y].every(Number.isInteger) || z < 0 || z > 23 || x < 0 || y < 0 || x >= 2 ** z || y >= 2 ** z) {
      return res.status(404).end();
    }
    ctx.tileRequests.push({
      layer, z, x, y, userAgent: req.get('user-agent') || null, authorization: Boolean(req.get('authorization')),
    });
    if (ctx.tileRequests.length > 1000) ctx.tileRequests.shift();
    const key = `${layer}/${z}/${x}/${y}`;
    if (!cache.has(key) && layer === 'street') {
      // A street map's look: pale blocks, white roads every 64 px, a park where x and y agree.
      const park = (x + y) % 5 === 0;
      cache.set(key, encodePng(256, 256, (px, py) => {
        if (px < 1 || py < 1) return [200, 200, 205];
        if ((px + (x % 3) * 20) % 64 < 5 || (py + (y % 3) * 20) % 64 < 5) return [255, 255, 255];
        return park ? [200, 230, 190] : [238, 234, 226];
      }));
      if (cache.size > 256) cache.delete(cache.keys().next().value);
    }
    if (!cache.has(key)) {
      const street = [150 + (x * 37) % 90, 170 + (y * 53) % 70, 150 + ((x + y) * 29) % 90];
      const base = layer === 'satellite' ? [40 + (x * 13) % 40, 80 + (y * 17) % 50, 40 + ((x + y) * 7) % 30] : street;
      cache.set(key, encodePng(256, 256, (px, py) => (px < 2 || py < 2 ? [120, 120, 130] : base)));
      if (cache.size > 256) cache.delete(cache.keys().next().value);
    }
    res.type('image/png').send(cache.get(key));
  };
  app.get('/tiles/:z/:x/:y.png', (req, res) => serve(req, res, 'standard'));
  app.get('/satellite/ArcGIS/rest/services/World_Imagery/MapServer/tile/:z/:y/:x', (req, res) => serve(req, res, 'satellite'));
  // The pet map's street raster layer: /rastertiles/voyager/:z/:x/:y.png (or @2x.png).
  app.get('/rastertiles/voyager/:z/:x/:file', (req, res) => {
    const m = /^(\d+)(@2x)?\.png$/.exec(req.params.file);
    if (!m) return res.status(404).end();
    req.params.y = m[1];
    serve(req, res, 'street');
  });
  app.get('/api/dev/tile-requests', (req, res) => res.json({ requests: ctx.tileRequests }));
  app.post('/api/dev/tile-requests/clear', (req, res) => {
    ctx.tileRequests.length = 0;
    res.json({ ok: true });
  });
};
