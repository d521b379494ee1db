'use strict';
// Pictures for link preview fixtures at the server's own origin, so card images load in tests
// without outside hosts: GET /api/dev/link-previews/pictures/:name.png draws a gradient PNG whose
// hues follow the name (?w=&h=, at most 640x640).
const zlib = require('zlib');

module.exports = function (app) {
  const crcTable = Array.from({ length: 256 }, (_, n) => {
    let c = n;
    for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    return c >>> 0;
  });
  function crc32(buf) {
    let c = 0xffffffff;
    for (const b of buf) c = crcTable[(c ^ b) & 0xff] ^ (c >>> 8);
    return (c ^ 0xffffffff) >>> 0;
  }
  function chunk(type, data) {
    const len = Buffer.alloc(4);
    len.writeUInt32BE(data.length);
    const body = Buffer.concat([Buffer.from(type, 'ascii'), data]);
    const crc = Buffer.alloc(4);
    crc.writeUInt32BE(crc32(body));
    return Buffer.concat([len, body, crc]);
  }
  function png(w, h, seed) {
    const a = [(seed * 53) % 256, (seed * 97 + 80) % 256, 200];
    const b = [250, (seed * 31 + 140) % 256, (seed * 71) % 256];
    const raw = Buffer.alloc((w * 3 + 1) * h);
    for (let y = 0; y < h; y++) {
      raw[y * (w * 3 + 1)] = 0;
      for (let x = 0; x < w; x++) {
        const t = (x / w + y / h) / 2;
        const o = y * (w * 3 + 1) + 1 + x * 3;
        for (let c = 0; c < 3; c++) raw[o + c] = Math.round(a[c] + (b[c] - a[c]) * t);
      }
    }
    const ihdr = Buffer.alloc(13);
    ihdr.writeUInt32BE(w, 0);
    ihdr.writeUInt32BE(h, 4);
    ihdr[8] = 8;
    ihdr[9] = 2;
    return Buffer.concat([Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]), chunk('IHDR', ihdr),
      chunk('IDAT', zlib.deflateSync(raw)), chunk('IEND', Buffer.alloc(0))]);
  }

  app.get('/api/dev/link-previews/pictures/:name.png', (req, res) => {
    const size = (v, d) => Math.max(1, Math.min(640, parseInt(v, 10) || d));
    let seed = 0;
    for (const ch of String(req.params.name)) seed = (seed * 31 + ch.charCodeAt(0)) % 997;
    res.type('image/png').send(png(size(req.query.w, 320), size(req.query.h, 180), seed));
  });
};
