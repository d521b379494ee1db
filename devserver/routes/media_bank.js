'use strict';
// /api/media-bank: the account's shared shelf of files, newest first, paged by `before`.
// Every change is pushed to the owner's sockets as `mediabank:changed`.
const express = require('express');
const { newId } = require('../store');
const { parseMultipart } = require('../multipart');

// The part named "file" of an upload, or null.
function multipartFile(buf, contentType) {
  const part = parseMultipart(buf, contentType).find((p) => p.name === 'file');
  if (!part) return null;
  return { filename: part.filename === null ? 'file' : part.filename, contentType: part.contentType, data: part.data };
}

function kindOf(mime) {
  if (mime.startsWith('image/')) return 'image';
  if (mime.startsWith('video/')) return 'video';
  if (mime.startsWith('audio/')) return 'audio';
  return 'file';
}

module.exports = function (app, ctx) {
  const { store, auth } = ctx;
  if (!store.mediaBank) store.mediaBank = new Map(); // user id -> [item], newest first

  function bankOf(userId) {
    if (!store.mediaBank.has(userId)) store.mediaBank.set(userId, []);
    return store.mediaBank.get(userId);
  }
  function changed(userId, payload) {
    ctx.emitToUsers([userId], 'mediabank:changed', payload);
  }

  // Only the paged form (with `limit`) is served; a bare GET falls through to the 404 that the
  // REST client's pause test relies on.
  app.get('/api/media-bank', (req, res, next) => (req.query.limit === undefined ? next('route') : next()), auth.required, (req, res) => {
    let limit = Number.parseInt(req.query.limit || '60', 10);
    if (!Number.isFinite(limit) || limit < 1) limit = 60;
    limit = Math.min(limit, 200);
    let list = bankOf(req.user.id);
    if (typeof req.query.before === 'string' && req.query.before) {
      const t = new Date(req.query.before);
      if (Number.isNaN(t.getTime())) return res.status(400).json({ error: 'before must be an ISO-8601 time.' });
      const before = t.toISOString();
      list = list.filter((i) => i.createdAt < before);
    }
    res.json({ items: list.slice(0, limit) });
  });

  app.post('/api/media-bank', auth.required, express.raw({ type: 'multipart/form-data', limit: '100mb' }), (req, res) => {
    if (!Buffer.isBuffer(req.body)) return res.status(400).json({ error: 'Expected a multipart body.' });
    const file = multipartFile(req.body, req.get('content-type'));
    if (!file) return res.status(400).json({ error: 'The field "file" is missing.' });
    const fileId = newId('f');
    store.media.set(fileId, { contentType: file.contentType, data: file.data, name: file.filename, ownerId: req.user.id });
    const item = {
      id: newId('b'),
      type: kindOf(file.contentType),
      media: { url: `/api/media/files/${fileId}`, name: file.filename, size: file.data.length, mimeType: file.contentType },
      createdAt: store.stamp(),
    };
    bankOf(req.user.id).unshift(item);
    changed(req.user.id, { action: 'added', item });
    res.json({ item });
  });

  app.delete('/api/media-bank/:id', auth.required, (req, res) => {
    const list = bankOf(req.user.id);
    const i = list.findIndex((x) => x.id === req.params.id);
    if (i < 0) return res.status(404).json({ error: 'Item not found.' });
    list.splice(i, 1);
    changed(req.user.id, { action: 'deleted', id: req.params.id });
    res.json({ ok: true });
  });

  app.delete('/api/media-bank', auth.required, (req, res) => {
    bankOf(req.user.id).length = 0;
    changed(req.user.id, { action: 'cleared' });
    res.json({ ok: true });
  });
};
