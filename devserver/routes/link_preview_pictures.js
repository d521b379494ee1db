'use strict';
// Pictures for link preview fixtures at the server's own origin, so card images load in tests
// without outside hosts: GET /api/dev/link-previews/pictures/:name.png draws a gradient PNG whose
// hues follow the name (?w=&h=, at most 640x640).
const { encodePng } = require('../png');

function png(w, h, seed) {
  const a = [(seed * 53) % 256, (seed * 97 + 80) % 256, 200];
  const b = [250, (seed * 31 + 140) % 256, (seed * 71) % 256];
  return encodePng(w, h, (x, y) => {
    const t = (x / w + y / h) / 2;
    return [0, 1, 2].map((c) => Math.round(a[c] + (b[c] - a[c]) * t));
  });
}

module.exports = function (app) {
  app.get('/api/dev/link-previews/pictures/:name.png', (req, res) => {
    const size = (v, d) => Math.max(1, Math.min(640, parseInt(v, 10) || d));
    let seed = 0;
    for (const ch of String(req.params.name)) seed = (seed * 31 + ch.charCodeAt(0)) % 997;
    res.type('image/png').send(png(size(req.query.w, 320), size(req.query.h, 180), seed));
  });
};
