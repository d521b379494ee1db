'use strict';
// A stand-in for the app-build service's share lookup (the real one lives at its own origins):
// GET /api/share/:token (metadata), /file (the package), /icon. No session: the token is the
// credential. Dev hook: POST /api/dev/share-apk {token, appName, versionName, artifactName,
// fileText, fileBytes, chunked, iconBase64, iconType} registers one share (fileBytes pads the
// package to that many bytes; chunked sends it without a length); {clear: true} forgets them all.

const TOKEN = /^[A-Za-z0-9_-]{20,80}$/;

module.exports = function (app) {
  const shares = new Map();

  app.post('/api/dev/share-apk', (req, res) => {
    const b = req.body || {};
    if (b.clear) {
      shares.clear();
      return res.json({ ok: true });
    }
    if (typeof b.token !== 'string' || !TOKEN.test(b.token)) return res.status(400).json({ error: 'bad token' });
    shares.set(b.token, b);
    res.json({ ok: true });
  });

  function find(req, res) {
    const s = TOKEN.test(req.params.token) ? shares.get(req.params.token) : null;
    if (!s) res.status(404).json({ error: 'Share not found.' });
    return s;
  }

  app.get('/api/share/:token', (req, res) => {
    const s = find(req, res);
    if (!s) return;
    const meta = {};
    for (const k of ['appName', 'versionName', 'artifactName']) if (typeof s[k] === 'string') meta[k] = s[k];
    res.json(meta);
  });

  app.get('/api/share/:token/file', (req, res) => {
    const s = find(req, res);
    if (!s) return;
    const name = typeof s.artifactName === 'string' ? s.artifactName : 'app-release.apk';
    res.set('content-disposition', `attachment; filename*=UTF-8''${encodeURIComponent(name)}`);
    if (s.appName) res.set('x-app-name', s.appName);
    if (s.versionName) res.set('x-app-version', s.versionName);
    let body = Buffer.from(s.fileText || 'PK\u0003\u0004dev');
    if (Number.isInteger(s.fileBytes) && s.fileBytes > body.length && s.fileBytes <= 64 * 1024 * 1024) {
      body = Buffer.concat([body, Buffer.alloc(s.fileBytes - body.length, 0x61)]);
    }
    res.type('application/vnd.android.package-archive');
    if (!s.chunked) return res.send(body);
    // No length up front: the client only learns the size while it reads.
    res.removeHeader('content-length');
    res.write(body.subarray(0, Math.floor(body.length / 2)));
    res.end(body.subarray(Math.floor(body.length / 2)));
  });

  app.get('/api/share/:token/icon', (req, res) => {
    const s = find(req, res);
    if (!s) return;
    if (!s.iconBase64) return res.status(404).json({ error: 'No icon.' });
    res.type(s.iconType || 'image/png').send(Buffer.from(s.iconBase64, 'base64'));
  });
};
