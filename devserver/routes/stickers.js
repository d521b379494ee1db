'use strict';
// /api/stickers/packs: the sticker packs (two small built-in packs on the development server).
module.exports = function (app, ctx) {
  const { auth } = ctx;
  // Test switches: answer `packs` as something that is not a list, or as no packs at all.
  ctx.stickerFaults = { brokenPacks: false, emptyPacks: false };

  const packs = [
    { id: 'birds', name: 'Birds', stickers: [{ file: 'robin.webp', url: '/api/stickers/files/birds/robin.webp', label: 'Robin' }, { file: 'owl.webp', url: '/api/stickers/files/birds/owl.webp' }] },
    { id: 'cats', name: 'Cats', stickers: [{ file: 'nap.webp', url: '/api/stickers/files/cats/nap.webp', label: 'Nap' }] },
  ];

  // Shared with the label route (sticker_labels.js).
  ctx.stickerPacks = packs;

  app.get('/api/stickers/packs', auth.required, (req, res) => {
    if (ctx.stickerFaults.brokenPacks) return res.json({ packs: { broken: true } });
    if (ctx.stickerFaults.emptyPacks) return res.json({ packs: [] });
    res.json({ packs });
  });
};
