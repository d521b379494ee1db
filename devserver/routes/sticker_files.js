'use strict';
// /api/stickers/files/<pack>/<file>: the built-in packs' sticker pictures, for signed-in users
// (bearer header). Each is a small PNG drawn here, one colour per sticker, so that bubbles can
// load a real picture without shipping binary files.
const zlib = require('zlib');

function crc32(buf) {
  let c = ~0;
  for (const b of buf) {
    c ^= b;
    for (let k = 0; k < 8; k++) c = (c >>> 1) ^ (0xedb88320 & -(c & 1));
  }
  return ~c >>> 0;
}

function chunk(type, data) {
  const len = Buffer.alloc(4);
  len.writeUInt32BE(data.length);
  const body = Buffer.concat([Buffer.from(type, 'ascii'), data]);
  const crc = Buffer.alloc(4);
  crc.writeUInt32BE(crc32(body));
  return Buffer.concat([len, body, crc]);
}

// A size x size RGBA disc of one colour on transparency.
function discPng(size, [r, g, b]) {
  const rows = [];
  const c = (size - 1) / 2;
  for (let y = 0; y < size; y++) {
    const row = Buffer.alloc(1 + size * 4);
    for (let x = 0; x < size; x++) {
      const inside = (x - c) ** 2 + (y - c) ** 2 <= (size / 2 - 1) ** 2;
      row.set(inside ? [r, g, b, 255] : [0, 0, 0, 0], 1 + x * 4);
    }
    rows.push(row);
  }
  const ihdr = Buffer.alloc(13);
  ihdr.writeUInt32BE(size, 0);
  ihdr.writeUInt32BE(size, 4);
  ihdr.set([8, 6, 0, 0, 0], 8);
  return Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    chunk('IHDR', ihdr),
    chunk('IDAT', zlib.deflateSync(Buffer.concat(rows))),
    chunk('IEND', Buffer.alloc(0)),
  ]);
}

module.exports = function (app, ctx) {
  const { auth } = ctx;
  const colours = {
    'birds/robin.webp': [214, 90, 60],
    'birds/owl.webp': [140, 110, 80],
    'cats/nap.webp': [242, 166, 90],
  };
  const cache = new Map();
  // The picture of "<pack>/<file>", or null (shared with sticker_file_by_name.js).
  ctx.stickerPicture = (key) => {
    if (!colours[key]) return null;
    if (!cache.has(key)) cache.set(key, discPng(128, colours[key]));
    return cache.get(key);
  };

  app.get('/api/stickers/files/:pack/:file', auth.required, (req, res) => {
    const key = `${req.params.pack}/${req.params.file}`;
    const colour = colours[key];
    if (!colour) return res.status(404).json({ error: 'No such sticker.' });
    if (!cache.has(key)) cache.set(key, discPng(128, colour));
    // The content is a PNG whatever the name says; clients sniff it.
    res.set('Content-Type', 'image/png').send(cache.get(key));
  });
};
