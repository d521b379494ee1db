'use strict';
// /api/media/file/:id: media files as messages carry them (bearer, ?token= or a signed link from
// /api/media/sign), streamed with a length and byte ranges; and the dev hook that seeds a file of
// any size (a repeating byte pattern, optionally public, optionally trickled).
const crypto = require('crypto');
const { newId } = require('../store');

module.exports = function (app, ctx) {
  const { store, auth } = ctx;

  // {size, name, contentType, public, chunkBytes, chunkMs}: the file's url.
  app.post('/api/dev/media-file', (req, res) => {
    const b = req.body || {};
    const size = Number.isInteger(b.size) && b.size >= 0 ? b.size : 1024;
    const data = Buffer.alloc(size);
    for (let i = 0; i < size; i++) data[i] = (i * 31 + 7) & 0xff;
    const id = newId('f');
    store.media.set(id, {
      contentType: b.contentType || 'application/octet-stream',
      data,
      name: b.name || 'file',
      public: b.public === true,
      chunkBytes: Number.isInteger(b.chunkBytes) && b.chunkBytes > 0 ? b.chunkBytes : 0,
      chunkMs: Number.isInteger(b.chunkMs) && b.chunkMs > 0 ? b.chunkMs : 0,
      sha256: crypto.createHash('sha256').update(data).digest('hex'),
    });
    res.json({ url: `/api/media/file/${id}`, size, sha256: store.media.get(id).sha256 });
  });

  function serve(req, res) {
    const f = store.media.get(req.params.id);
    const tokenOk = typeof req.query.token === 'string' && auth.verifyAccessToken(req.query.token);
    const ok = (f && f.public) || auth.verifyAccessToken(auth.bearerOf(req)) || tokenOk;
    if (!ok) return res.status(401).json({ error: 'Unauthorized' });
    if (!f) return res.status(404).json({ error: 'Media not found.' });
    res.set('Content-Type', f.contentType);
    res.set('Accept-Ranges', 'bytes');
    let start = 0;
    let end = f.data.length - 1;
    const range = /^bytes=(\d+)-(\d*)$/.exec(req.get('range') || '');
    if (range) {
      start = Number(range[1]);
      if (range[2]) end = Math.min(end, Number(range[2]));
      if (start > end) {
        res.set('Content-Range', `bytes */${f.data.length}`);
        return res.status(416).end();
      }
      res.status(206).set('Content-Range', `bytes ${start}-${end}/${f.data.length}`);
    }
    res.set('Content-Length', String(end - start + 1));
    if (req.method === 'HEAD') return res.end();
    const body = f.data.subarray(start, end + 1);
    if (!f.chunkBytes) return res.end(body);
    let at = 0;
    const tick = () => {
      if (res.destroyed) return;
      if (at >= body.length) return res.end();
      res.write(body.subarray(at, at + f.chunkBytes));
      at += f.chunkBytes;
      setTimeout(tick, f.chunkMs);
    };
    tick();
  }
  app.get('/api/media/file/:id', serve);
  app.head('/api/media/file/:id', serve);
};
