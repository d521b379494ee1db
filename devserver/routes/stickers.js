'use strict';
// /api/stickers/packs: the sticker packs (two small built-in packs on the development server).
module.exports = function (app, ctx) {
  const { auth } = ctx;
  // Test switch: answer `packs` as something that is not a list.
  ctx.stickerFaults = { brokenPacks: false };

  const packs = [
    { id: 'birds', name: 'Birds', stickers: [{ file: 'robin.webp', url: '/api/stickers/files/birds/robin.webp', label: 'Robin' }, { file: 'owl.webp', url: '/api/stickers/files/birds/owl.webp' }] },
    { id: 'cats', name: 'Cats', stickers: [{ file: 'nap.webp', url: '/api/stickers/files/cats/nap.webp', label: 'Nap' }] },
  ];

  // Shared with the label route (sticker_labels.js).
  ctx.stickerPacks = packs;

  app.get('/api/stickers/packs', auth.required, (req, res) => {
    if (ctx.stickerFaults.brokenPacks) return res.json({ packs: { broken: true } });
    res.json({ packs });
  });
};
