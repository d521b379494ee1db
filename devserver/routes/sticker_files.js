'use strict';
// /api/stickers/files/<pack>/<file>: the built-in packs' sticker pictures, for signed-in users
// (bearer header). Each is a small PNG drawn here, one colour per sticker, so that bubbles can
// load a real picture without shipping binary files.
const { encodePng } = require('../png');

// A size x size RGBA disc of one colour on transparency.
function discPng(size, [r, g, b]) {
  const c = (size - 1) / 2;
  return encodePng(size, size, (x, y) => ((x - c) ** 2 + (y - c) ** 2 <= (size / 2 - 1) ** 2 ? [r, g, b, 255] : [0, 0, 0, 0]),
    { alpha: true });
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
    // Uploaded pictures too (stickers.js lays its own over this lookup).
    const picture = ctx.stickerPicture(key);
    if (!picture) return res.status(404).json({ error: 'No such sticker.' });
    // A drawn one is a PNG whatever the name says; clients sniff it.
    res.set('Content-Type', ctx.stickerPictureType ? ctx.stickerPictureType(key) : 'image/png').send(picture);
  });
};
