'use strict';
// PATCH /api/stickers/packs/<packId>/sticker {file, label}: an administrator sets the meaning of
// one sticker ("" removes it). Other users get 403.
module.exports = function (app, ctx) {
  const { auth } = ctx;

  app.patch('/api/stickers/packs/:packId/sticker', auth.required, (req, res) => {
    if (!req.user || req.user.role !== 'admin') return res.status(403).json({ error: 'Admins only.' });
    const { file, label } = req.body || {};
    if (typeof file !== 'string' || !file) return res.status(400).json({ error: 'file is required.' });
    if (typeof label !== 'string') return res.status(400).json({ error: 'label must be text.' });
    const pack = (ctx.stickerPacks || []).find((p) => p.id === req.params.packId);
    if (!pack) return res.status(404).json({ error: 'No such sticker pack.' });
    const sticker = pack.stickers.find((s) => s.file === file);
    if (!sticker) return res.status(404).json({ error: 'No such sticker.' });
    const trimmed = label.trim().slice(0, 200);
    if (trimmed) sticker.label = trimmed;
    else delete sticker.label;
    res.json({ sticker });
  });
};
