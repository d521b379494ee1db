'use strict';
// /api/media-bank: the account's shared shelf of files, newest first, paged by `before`.
// Every change is pushed to the owner's sockets as `mediabank:changed`.
const express = require('express');
const { newId } = require('../store');
const { parseMultipart } = require('../multipart');
const { encodePng } = require('../png');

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
  // Newest first; items of one time by id, descending, so the cursor's tie-breaker is stable.
  function ordered(list) {
    return [...list].sort((a, b) => (a.createdAt === b.createdAt ? (a.id < b.id ? 1 : a.id > b.id ? -1 : 0) : a.createdAt < b.createdAt ? 1 : -1));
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
    let list = ordered(bankOf(req.user.id));
    if (typeof req.query.before === 'string' && req.query.before) {
      const t = new Date(req.query.before);
      if (Number.isNaN(t.getTime())) return res.status(400).json({ error: 'before must be an ISO-8601 time.' });
      const before = t.toISOString();
      const beforeId = typeof req.query.beforeId === 'string' && req.query.beforeId ? req.query.beforeId : null;
      // Strictly before the cursor (time, then id); with a time alone, strictly before it.
      list = list.filter((i) => i.createdAt < before || (beforeId !== null && i.createdAt === before && i.id < beforeId));
    }
    // A page never ends inside a run of items sharing one time, so a next page asked with that
    // time alone skips none of them.
    let end = Math.min(limit, list.length);
    while (end > 0 && end < list.length && list[end].createdAt === list[end - 1].createdAt) end += 1;
    res.json({ items: list.slice(0, end) });
  });

  // The wallpaper store's categories: every signed-in user reads them; only administrators make
  // one or upload into one.
  if (!store.wallpaperCategories) store.wallpaperCategories = [{ id: 'nature', name: 'Nature' }, { id: 'city', name: 'City' }];
  app.get('/api/chat-backgrounds/categories', auth.required, (req, res) => {
    res.json({ categories: store.wallpaperCategories.map((c) => ({ ...c, count: (store.wallpaperStore && store.wallpaperStore.get(c.id) || []).length })) });
  });
  app.post('/api/chat-backgrounds/categories', auth.required, (req, res) => {
    if (req.user.role !== 'admin') return res.status(403).json({ error: 'Admins only.' });
    const name = typeof (req.body || {}).name === 'string' ? req.body.name.trim() : '';
    if (!name || name.length > 80) return res.status(400).json({ error: 'A category needs a name.' });
    // The id is the name as a folder name ("Kitten face" -> "kitten_face"), the catalog shows it
    // back as the name; a taken or empty one gets a number.
    const base = name.toLowerCase().replace(/\s+/g, '_').replace(/[^a-z0-9_-]/g, '') || 'category';
    let id = base;
    for (let n = 2; store.wallpaperCategories.some((c) => c.id === id); n += 1) id = `${base}_${n}`;
    const category = { id, name };
    store.wallpaperCategories.push(category);
    res.json({ id: category.id, category });
  });
  // What a category holds (tests read it back).
  app.get('/api/dev/wallpaper-store/:id', (req, res) => {
    res.json({ images: (store.wallpaperStore && store.wallpaperStore.get(req.params.id)) || [] });
  });

  // Wallpaper store uploads are for administrators only.
  app.post('/api/chat-backgrounds/categories/:id/images', auth.required, (req, res, next) => {
    if (req.user.role !== 'admin') return res.status(403).json({ error: 'Admins only.' });
    if (!store.wallpaperCategories.some((c) => c.id === req.params.id)) return res.status(404).json({ error: 'No such category.' });
    next();
  }, express.raw({ type: 'multipart/form-data', limit: '100mb' }), (req, res) => {
    // Dev hook (POST /api/dev/chat-backgrounds {uploadStatus}): uploads answer that status.
    if (ctx.wallpaperUploadStatus) return res.status(ctx.wallpaperUploadStatus).json({ error: 'The wallpaper store is full.' });
    if (!Buffer.isBuffer(req.body)) return res.status(400).json({ error: 'Expected a multipart body.' });
    const files = parseMultipart(req.body, req.get('content-type')).filter((p) => p.name === 'files' || p.name === 'file');
    const accepted = files.filter((f) => (f.contentType || '').startsWith('image/'));
    if (!store.wallpaperStore) store.wallpaperStore = new Map();
    const list = store.wallpaperStore.get(req.params.id) || [];
    for (const f of accepted) list.push({ name: f.filename || 'image', size: f.data.length, at: Date.now() });
    store.wallpaperStore.set(req.params.id, list);
    res.json({ uploaded: accepted.length, images: accepted.map((f) => `photo:${req.params.id}/${f.filename || 'image'}`) });
  });

  // Demo data: `count` small pictures in the caller's bank, all at `createdAt` when given (so
  // tests can build runs of one time), else at fresh times.
  app.post('/api/dev/media-bank', auth.required, (req, res) => {
    const b = req.body || {};
    const count = Math.max(0, Math.min(Number.parseInt(b.count, 10) || 1, 5000));
    const at = typeof b.createdAt === 'string' && !Number.isNaN(new Date(b.createdAt).getTime()) ? new Date(b.createdAt).toISOString() : null;
    const items = [];
    for (let n = 0; n < count; n += 1) {
      const fileId = newId('f');
      const shade = (n * 37) % 200;
      const data = encodePng(64, 64, (x, y) => [40 + shade, 90 + ((x + y) % 120), 200 - (shade >> 1)]);
      const name = `demo_${n + 1}.png`;
      store.media.set(fileId, { contentType: 'image/png', data, name, ownerId: req.user.id });
      items.push({ id: newId('b'), type: 'image', media: { url: `/api/media/files/${fileId}`, name, size: data.length, mimeType: 'image/png' },
        createdAt: at || store.stamp() });
    }
    bankOf(req.user.id).unshift(...items.reverse());
    changed(req.user.id, { action: 'refresh' });
    res.json({ items: ordered(items) });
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
