'use strict';
// /api/dev/media-picture: seeds a real picture (base64 bytes) as a media file, so avatar and group
// pictures can be served from /api/media/file/:id like any upload.
const crypto = require('crypto');
const { newId } = require('../store');

module.exports = function (app, ctx) {
  const { store } = ctx;

  // {base64, contentType, name}: the picture's url.
  app.post('/api/dev/media-picture', (req, res) => {
    const b = req.body || {};
    if (typeof b.base64 !== 'string' || !b.base64) return res.status(400).json({ error: 'base64 is required.' });
    const data = Buffer.from(b.base64, 'base64');
    const id = newId('f');
    store.media.set(id, {
      contentType: typeof b.contentType === 'string' ? b.contentType : 'image/png',
      data,
      name: typeof b.name === 'string' ? b.name : 'picture.png',
      public: false,
      chunkBytes: 0,
      chunkMs: 0,
      sha256: crypto.createHash('sha256').update(data).digest('hex'),
    });
    res.json({ url: `/api/media/file/${id}`, size: data.length });
  });
};
