'use strict';
// The shared-album service: /api/albums/:id?token= (title and members) and
// /api/albums/:id/members/:index?token= (the member as an AES-256-GCM blob: version 1, nonce
// length, nonce, tag length, tag, ciphertext). The album key never reaches the server's answers;
// the dev hook that creates an album receives it only to encrypt the members.
const crypto = require('crypto');

module.exports = function (app, ctx) {
  const albums = new Map();

  function seal(key, plain, nonceBytes) {
    const nonce = crypto.randomBytes(nonceBytes);
    const c = crypto.createCipheriv('aes-256-gcm', key, nonce);
    const cipher = Buffer.concat([c.update(plain), c.final()]);
    const tag = c.getAuthTag();
    return Buffer.concat([Buffer.from([1, nonce.length]), nonce, Buffer.from([tag.length]), tag, cipher]);
  }

  // {keyB64 (base64url, 32 bytes), title?, members: [{kind, name, mime, dataB64}], nonceBytes?,
  //  delayMs?}: {albumId, token}.
  app.post('/api/dev/albums', (req, res) => {
    const b = req.body || {};
    const key = Buffer.from(String(b.keyB64 || ''), 'base64url');
    if (key.length !== 32) return res.status(400).json({ error: 'keyB64 must be 32 bytes' });
    const albumId = 'al' + crypto.randomBytes(6).toString('hex');
    const token = crypto.randomBytes(12).toString('base64url');
    const members = (Array.isArray(b.members) ? b.members : []).map((m, i) => {
      const plain = Buffer.from(String(m.dataB64 || ''), 'base64');
      return { index: i, kind: m.kind || 'image', name: m.name || `item${i}`, mime: m.mime || 'image/jpeg', size: plain.length,
        blob: m.brokenBlob ? Buffer.from([1, 12]) : seal(key, plain, Number.isInteger(b.nonceBytes) ? b.nonceBytes : 12) };
    });
    albums.set(albumId, { token, title: typeof b.title === 'string' ? b.title : null, members,
      delayMs: Number.isInteger(b.delayMs) ? b.delayMs : 0 });
    res.json({ albumId, token });
  });

  function album(req, res) {
    const a = albums.get(req.params.id);
    if (!a || req.query.token !== a.token) {
      res.status(404).json({ error: 'Album not found' });
      return null;
    }
    return a;
  }

  app.get('/api/albums/:id', (req, res) => {
    const a = album(req, res);
    if (!a) return;
    const body = { members: a.members.map(({ index, kind, name, mime, size }) => ({ index, kind, name, mime, size })) };
    if (a.title !== null) body.title = a.title;
    setTimeout(() => res.json(body), a.delayMs);
  });

  app.get('/api/albums/:id/members/:index', (req, res) => {
    const a = album(req, res);
    if (!a) return;
    const m = a.members.find((x) => String(x.index) === req.params.index);
    if (!m) return res.status(404).json({ error: 'Member not found' });
    res.set('Content-Type', 'application/octet-stream');
    setTimeout(() => res.end(m.blob), a.delayMs);
  });
};
