'use strict';
// /api/media: uploads (multipart, field "file"), downloads (bearer, ?token= or a signed link, with
// byte ranges), and short-lived signed links for players that cannot send headers.
const crypto = require('crypto');
const express = require('express');
const { newMediaFileId } = require('../store');
const { parseMultipart } = require('../multipart');

const SIGNED_TTL_S = 300;

module.exports = function (app, ctx) {
  const { store, auth } = ctx;
  const key = crypto.randomBytes(32);

  function signature(pathname, exp) {
    return crypto.createHmac('sha256', key).update(`${pathname}\n${exp}`).digest('base64url');
  }

  function signatureValid(pathname, query) {
    const exp = Number.parseInt(query.exp || '', 10);
    if (!Number.isFinite(exp) || exp * 1000 < Date.now() || typeof query.sig !== 'string') return false;
    const a = Buffer.from(signature(pathname, exp));
    const b = Buffer.from(query.sig);
    return a.length === b.length && crypto.timingSafeEqual(a, b);
  }

  app.post('/api/media/upload', auth.required, express.raw({ type: 'multipart/form-data', limit: '100mb' }), (req, res) => {
    if (!Buffer.isBuffer(req.body)) return res.status(400).json({ error: 'Expected a multipart body.' });
    const file = parseMultipart(req.body, req.get('content-type')).find((p) => p.name === 'file');
    if (!file) return res.status(400).json({ error: 'The field "file" is missing.' });
    const id = newMediaFileId(file.filename);
    store.media.set(id, { contentType: file.contentType, data: file.data, name: file.filename || 'file', ownerId: req.user.id,
      preserveOriginal: req.query.preserveOriginal === '1' });
    res.json({ media: { url: `/api/media/files/${id}`, name: file.filename || 'file', size: file.data.length, mimeType: file.contentType } });
  });

  app.post('/api/media/sign', auth.required, (req, res) => {
    const p = (req.body || {}).path;
    if (typeof p !== 'string' || !p) return res.status(400).json({ error: 'path is required.' });
    let pathname;
    try {
      pathname = new URL(p, 'http://127.0.0.1').pathname;
    } catch {
      return res.status(400).json({ error: 'Invalid path.' });
    }
    if (!pathname.startsWith('/api/media/')) return res.status(400).json({ error: 'Only media paths can be signed.' });
    const exp = Math.floor(Date.now() / 1000) + SIGNED_TTL_S;
    res.json({ url: `${pathname}?exp=${exp}&sig=${signature(pathname, exp)}` });
  });

  // Dev hook {url, signedTimes}: downloads of that upload with the bearer or ?token= get a damaged
  // copy (zeros of the same length, as a broken proxy or disk would leave), while signed links
  // still get the real bytes, so a client's fallback from a bad cached file to the signed stream
  // can be tried; with signedTimes, that many signed requests get the zeros too first.
  app.post('/api/dev/media/damage', (req, res) => {
    const b = req.body || {};
    const m = /^\/api\/media\/files\/([^/?#]+)/.exec(String(b.url || ''));
    const f = m && store.media.get(m[1]);
    if (!f) return res.status(404).json({ error: 'Media not found.' });
    f.damagedForDownloads = true;
    f.damagedSignedTimes = Number.isInteger(b.signedTimes) && b.signedTimes > 0 ? b.signedTimes : 0;
    res.json({ ok: true });
  });

  function serve(req, res) {
    const tokenOk = typeof req.query.token === 'string' && auth.verifyAccessToken(req.query.token);
    const signed = signatureValid(req.path, req.query);
    const ok = auth.verifyAccessToken(auth.bearerOf(req)) || tokenOk || signed;
    if (!ok) return res.status(401).json({ error: 'Unauthorized' });
    let f = store.media.get(req.params.id);
    if (!f) return res.status(404).json({ error: 'Media not found.' });
    const damagedSigned = signed && req.method === 'GET' && f.damagedSignedTimes > 0;
    if (damagedSigned) f.damagedSignedTimes -= 1;
    if (f.damagedForDownloads && (!signed || damagedSigned)) {
      const data = Buffer.from(f.data);
      data.fill(0);
      f = { ...f, data };
    }
    res.set('Accept-Ranges', 'bytes');
    res.set('Content-Type', f.contentType);
    const range = /^bytes=(\d*)-(\d*)$/.exec(req.get('range') || '');
    let start = 0;
    let end = f.data.length - 1;
    if (range && (range[1] || range[2])) {
      if (range[1]) {
        start = Number(range[1]);
        if (range[2]) end = Math.min(end, Number(range[2]));
      } else {
        start = Math.max(0, f.data.length - Number(range[2]));
      }
      if (start > end || start >= f.data.length) {
        res.set('Content-Range', `bytes */${f.data.length}`);
        return res.status(416).end();
      }
      res.status(206).set('Content-Range', `bytes ${start}-${end}/${f.data.length}`);
    }
    res.set('Content-Length', String(end - start + 1));
    if (req.method === 'HEAD') return res.end();
    res.end(f.data.subarray(start, end + 1));
  }
  app.get('/api/media/files/:id', serve);
  app.head('/api/media/files/:id', serve);
};
