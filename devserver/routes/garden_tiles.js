'use strict';
// The household's garden as a high-resolution overlay, the way a drone picture would be cut into
// map tiles: GET /garden_tiles/:z/:x/:y.png (zooms 15 to 23; the app adds "?v=30m-orig") is a
// 256 x 256 PNG, transparent outside the demo garden (demo_household.js `gardenBounds`), with
// mown lawn stripes, the house roof, a gravel path, vegetable beds and a pond inside it. Tiles need
// no sign-in, like the public tile services. Requests go to the tile log of map_tiles.js
// (layer "garden", with the `v` query and whether an Authorization header came).
// POST /api/dev/garden-tiles { fail: 500 | 0, delayMs } makes tiles fail or answer late.
const { encodePng } = require('../png');
const { gardenBounds } = require('../demo_household');

const worldX = (lng, z) => ((lng + 180) / 360) * 256 * 2 ** z;
const worldY = (lat, z) => {
  const s = Math.sin((lat * Math.PI) / 180);
  return (0.5 - Math.log((1 + s) / (1 - s)) / (4 * Math.PI)) * 256 * 2 ** z;
};
const lngAt = (px, z) => (px / (256 * 2 ** z)) * 360 - 180;
const latAt = (py, z) => {
  const n = Math.PI - (2 * Math.PI * py) / (256 * 2 ** z);
  return (180 / Math.PI) * Math.atan(0.5 * (Math.exp(n) - Math.exp(-n)));
};

// The colour of the garden at one point, or null outside it. Metres from the house are the
// drawing's units, so the picture holds still across zooms.
function gardenColour(lat, lng) {
  const b = gardenBounds;
  if (lat < b.south || lat > b.north || lng < b.west || lng > b.east) return null;
  const my = (lat - 47.51538) * 111320, mx = (lng - 18.97905) * 111320 * Math.cos((47.5155 * Math.PI) / 180);
  if (Math.abs(mx) < 9 && Math.abs(my) < 8.5) {
    // The roof: two slopes of tiles with a ridge.
    const ridge = Math.abs(my) < 0.4;
    const row = Math.floor((my + 9) / 0.9) % 2;
    return ridge ? [120, 52, 40] : row ? [170, 78, 58] : [186, 90, 66];
  }
  if (Math.abs(mx - 3) < 1.6 && my < -8.5) return [196, 186, 166];  // the gravel path to the gate
  const bedX = mx - 38, bedY = my - 37;
  if (bedX > -12 && bedX < 12 && bedY > -8 && bedY < 8) {
    // Vegetable beds: dark soil in rows with green lines of plants.
    const inRow = ((bedY + 8) % 4 + 4) % 4;
    return inRow < 1.2 ? [92, 140, 60] : [96, 72, 52];
  }
  const pond = Math.hypot((mx + 30) / 1.4, my - 25);
  if (pond < 6) return pond < 5 ? [58, 110, 150] : [150, 160, 150];
  if (Math.hypot(mx - 25, my + 30) < 5) return [48, 96, 44];  // the walnut tree
  // Lawn in mowing stripes, 2 m wide.
  const stripe = Math.floor((mx + 200) / 2) % 2;
  return stripe ? [112, 168, 82] : [124, 180, 92];
}

module.exports = function (app, ctx) {
  const faults = { fail: 0, delayMs: 0 };
  const cache = new Map();
  const transparent = encodePng(1, 1, () => [0, 0, 0, 0], { alpha: true });
  app.get('/garden_tiles/:z/:x/:file', (req, res) => {
    const m = /^(\d+)\.png$/.exec(req.params.file);
    const [z, x] = [req.params.z, req.params.x].map((v) => parseInt(v, 10));
    const y = m ? parseInt(m[1], 10) : NaN;
    if (![z, x, y].every(Number.isInteger) || z < 15 || z > 23 || x < 0 || y < 0 || x >= 2 ** z || y >= 2 ** z) {
      return res.status(404).end();
    }
    if (ctx.tileRequests) {
      ctx.tileRequests.push({
        layer: 'garden', z, x, y, v: req.query.v || null, userAgent: req.get('user-agent') || null,
        authorization: Boolean(req.get('authorization')),
      });
      if (ctx.tileRequests.length > 1000) ctx.tileRequests.shift();
    }
    const answer = () => {
      if (faults.fail) return res.status(faults.fail).end();
      const key = `${z}/${x}/${y}`;
      if (!cache.has(key)) {
        const b = gardenBounds;
        const inside = worldX(b.east, z) >= x * 256 && worldX(b.west, z) <= (x + 1) * 256 &&
          worldY(b.south, z) >= y * 256 && worldY(b.north, z) <= (y + 1) * 256;
        cache.set(key, !inside ? transparent : encodePng(256, 256, (px, py) => {
          const c = gardenColour(latAt(y * 256 + py + 0.5, z), lngAt(x * 256 + px + 0.5, z));
          return c ? [...c, 255] : [0, 0, 0, 0];
        }, { alpha: true }));
        if (cache.size > 512) cache.delete(cache.keys().next().value);
      }
      res.type('image/png').send(cache.get(key));
    };
    if (faults.delayMs > 0) setTimeout(answer, faults.delayMs);
    else answer();
  });
  app.post('/api/dev/garden-tiles', (req, res) => {
    const b = req.body || {};
    faults.fail = Number.isInteger(b.fail) ? b.fail : 0;
    faults.delayMs = Number.isInteger(b.delayMs) ? Math.max(0, b.delayMs) : 0;
    res.json({ ok: true, bounds: gardenBounds });
  });
};
