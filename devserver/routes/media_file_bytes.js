'use strict';
// The dev hook that stores given bytes as a media file (served by /api/media/file/:id), so tests
// can send real PDFs, EPUBs, packages and audio in chat messages.
const crypto = require('crypto');
const { newId } = require('../store');

module.exports = function (app, ctx) {
  const { store } = ctx;

  // {base64, name, contentType}: the file's url, size and sha256.
  app.post('/api/dev/media-file-bytes', (req, res) => {
    const b = req.body || {};
    if (typeof b.base64 !== 'string') return res.status(400).json({ error: 'base64 is required.' });
    const data = Buffer.from(b.base64, 'base64');
    const id = newId('f');
    const sha256 = crypto.createHash('sha256').update(data).digest('hex');
    store.media.set(id, {
      contentType: b.contentType || 'application/octet-stream',
      data,
      name: b.name || 'file',
      public: false,
      chunkBytes: 0,
      chunkMs: 0,
      sha256,
    });
    res.json({ url: `/api/media/file/${id}`, size: data.length, sha256 });
  });
};
