'use strict';
// Key portability: the link vault (one slot per account holding a transfer code's picture for a
// short time) and the cloud key backup (one opaque sealed blob per account).
const express = require('express');
const { parseMultipart } = require('../multipart');

module.exports = function (app, ctx) {
  const { store, auth } = ctx;
  // user id -> { png: Buffer, uploadedAt, expiresAt (ms) }
  const slots = new Map();
  // user id -> { ciphertext, version, updatedAt }
  const backups = new Map();
  const linkVaultLifeMs = 120 * 1000;

  function slotOf(userId) {
    const s = slots.get(userId);
    if (s && s.expiresAt <= Date.now()) {
      slots.delete(userId);
      return null;
    }
    return s || null;
  }

  app.get('/api/e2e/link-vault', auth.required, (req, res) => {
    const s = slotOf(req.user.id);
    if (!s) return res.json({ active: false, expiresAt: null, imageUrl: null });
    res.json({ active: true, expiresAt: new Date(s.expiresAt).toISOString(), imageUrl: '/api/e2e/link-vault/image' });
  });

  app.post('/api/e2e/link-vault', auth.required, express.raw({ type: 'multipart/form-data', limit: '8mb' }), (req, res) => {
    const file = parseMultipart(req.body, req.get('content-type')).find((p) => p.name === 'file');
    if (!file || !file.data.length) return res.status(400).json({ error: 'A PNG file is required.' });
    const now = Date.now();
    slots.set(req.user.id, { png: Buffer.from(file.data), fileName: file.filename, contentType: file.contentType, uploadedAt: now, expiresAt: now + linkVaultLifeMs });
    ctx.emitToUsers([req.user.id], 'e2e:link-vault:changed', {});
    res.json({ ok: true, expiresAt: new Date(now + linkVaultLifeMs).toISOString() });
  });

  app.get('/api/e2e/link-vault/image', auth.required, (req, res) => {
    const s = slotOf(req.user.id);
    if (!s) return res.status(404).json({ error: 'No code picture.' });
    res.set('Content-Type', 'image/png').send(s.png);
  });

  app.delete('/api/e2e/link-vault', auth.required, (req, res) => {
    const had = slots.delete(req.user.id);
    if (had) ctx.emitToUsers([req.user.id], 'e2e:link-vault:changed', {});
    res.json({ ok: true });
  });

  app.get('/api/e2e/backup', auth.required, (req, res) => {
    const b = backups.get(req.user.id);
    if (!b) return res.json({ ciphertext: null, updatedAt: null });
    res.json({ ciphertext: b.ciphertext, updatedAt: b.updatedAt });
  });

  app.put('/api/e2e/backup', auth.required, (req, res) => {
    const b = req.body || {};
    if (typeof b.ciphertext !== 'string' || !b.ciphertext || b.version !== 2) {
      return res.status(400).json({ error: 'ciphertext and version 2 are required.' });
    }
    backups.set(req.user.id, { ciphertext: b.ciphertext, version: 2, updatedAt: new Date().toISOString() });
    res.json({ ok: true });
  });

  // Dev hooks (tests only): a slot's state, its expiry moved or its picture replaced; the stores
  // emptied.
  app.get('/api/dev/e2e/link-vault', (req, res) => {
    const user = store.userByEmail(String(req.query.email || ''));
    const s = user ? slots.get(user.id) : null;
    res.json({ present: !!s, fileName: s ? s.fileName : null, contentType: s ? s.contentType : null, bytes: s ? s.png.length : 0, expiresAt: s ? new Date(s.expiresAt).toISOString() : null });
  });
  app.post('/api/dev/e2e/link-vault', (req, res) => {
    const b = req.body || {};
    const user = store.userByEmail(String(b.email || ''));
    // {pictureB64}: the slot holds these bytes as its picture (made when there is none), as if
    // another device had sent them; with nothing else set it lives the usual time.
    if (user && typeof b.pictureB64 === 'string') {
      const now = Date.now();
      slots.set(user.id, { png: Buffer.from(b.pictureB64, 'base64'), fileName: 'link-code.png', contentType: 'image/png', uploadedAt: now, expiresAt: now + linkVaultLifeMs });
      ctx.emitToUsers([user.id], 'e2e:link-vault:changed', {});
    }
    const s = user ? slots.get(user.id) : null;
    if (!s) return res.status(404).json({ error: 'No slot.' });
    if (typeof b.expiresInMs === 'number') s.expiresAt = Date.now() + b.expiresInMs;
    // A status that still says active while the picture is gone (it expired between the reads).
    if (b.dropPicture === true) s.png = Buffer.alloc(0);
    res.json({ ok: true });
  });
  app.post('/api/dev/e2e/portability/reset', (req, res) => {
    slots.clear();
    backups.clear();
    res.json({ ok: true });
  });
};
