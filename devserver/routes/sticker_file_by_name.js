'use strict';
// /api/stickers/file/<file>: a sticker picture by its file name alone, the address clients derive
// for a sticker message that carries no URL (sent stickers carry pack id, file and size only).
module.exports = function (app, ctx) {
  const { auth } = ctx;

  app.get('/api/stickers/file/:file', auth.required, (req, res) => {
    const file = req.params.file;
    const pack = (ctx.stickerPacks || []).find((p) => p.stickers.some((s) => s.file === file));
    const picture = pack && ctx.stickerPicture ? ctx.stickerPicture(`${pack.id}/${file}`) : null;
    if (!picture) return res.status(404).json({ error: 'No such sticker.' });
    res.set('Content-Type', 'image/png').send(picture);
  });
};
