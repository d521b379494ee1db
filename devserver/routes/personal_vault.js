'use strict';
// /api/personal-vault: the account's PIN-locked vault. The server keeps the vault configuration
// (PIN salt and verifier, the wrapped master key) and one record per item: type, file URLs,
// nonces and plain size in clear, the metadata sealed by the client. It never sees a file
// unencrypted. Every change is pushed to the owner's sockets as `personalvault:changed`.
const express = require('express');
const { newId, newMediaFileId } = require('../store');
const { parseMultipart } = require('../multipart');

const PAGE = 500;

module.exports = function (app, ctx) {
  const { store, auth } = ctx;
  if (!store.personalVault) store.personalVault = new Map(); // user id -> { config, items: Map }
  let lastChangeMs = 0;
  // Every vault record written gets a number never given before, so a device that read one vault
  // cannot name the one that replaced it.
  let lastVersion = 0;

  function vaultOf(userId) {
    if (!store.personalVault.has(userId)) store.personalVault.set(userId, { config: null, version: 0, items: new Map() });
    return store.personalVault.get(userId);
  }
  // Change times only grow, so a client's cursor never skips a later change.
  function changeMs() {
    lastChangeMs = Math.max(Date.now(), lastChangeMs + 1);
    return lastChangeMs;
  }
  function changed(userId, payload) {
    ctx.emitToUsers([userId], 'personalvault:changed', payload);
  }
  function publicItem(i) {
    if (i.deleted) return { id: i.id, deleted: true, updatedAtMs: i.updatedAtMs };
    const out = { id: i.id, type: i.type, blobUrl: i.blobUrl, blobNonce: i.blobNonce, metaCiphertext: i.metaCiphertext,
      metaNonce: i.metaNonce, size: i.size, createdAt: i.createdAt, updatedAtMs: i.updatedAtMs };
    if (i.thumbUrl) out.thumbUrl = i.thumbUrl;
    if (i.thumbNonce) out.thumbNonce = i.thumbNonce;
    return out;
  }
  const isText = (v) => typeof v === 'string' && v.length > 0;

  app.get('/api/personal-vault/vault', auth.required, (req, res) => {
    const v = vaultOf(req.user.id);
    if (!v.config) return res.status(404).json({ error: 'No vault.' });
    res.json({ vault: { ...v.config, version: v.version } });
  });

  // A create names no version and is refused over an existing vault; a change names the version
  // it read and is refused once another write came between. Either way no device replaces a
  // vault it has not seen.
  app.put('/api/personal-vault/vault', auth.required, (req, res) => {
    const b = req.body || {};
    if (!['pinSalt', 'pinHash', 'wrappedCiphertext', 'wrappedNonce'].every((k) => isText(b[k]))) {
      return res.status(400).json({ error: 'pinSalt, pinHash, wrappedCiphertext and wrappedNonce are required.' });
    }
    const v = vaultOf(req.user.id);
    const named = b.version === undefined || b.version === null ? null : b.version;
    if (!v.config && named !== null) return res.status(409).json({ error: 'The vault is gone.' });
    if (v.config && named === null) return res.status(409).json({ error: 'This account already has a vault.' });
    if (v.config && named !== v.version) return res.status(409).json({ error: 'The vault changed on the server.' });
    v.config = { pinSalt: b.pinSalt, pinHash: b.pinHash, wrappedCiphertext: b.wrappedCiphertext,
      wrappedNonce: b.wrappedNonce };
    lastVersion += 1;
    v.version = lastVersion;
    changed(req.user.id, { action: 'vault' });
    res.json({ ok: true, version: v.version });
  });

  app.delete('/api/personal-vault/vault', auth.required, (req, res) => {
    const v = vaultOf(req.user.id);
    if (!v.config) return res.status(404).json({ error: 'No vault.' });
    v.config = null;
    changed(req.user.id, { action: 'vault' });
    res.json({ ok: true });
  });

  // Items changed after `sinceMs`, oldest change first. Without `afterId` a page never ends inside
  // a run of items that share one change time: such a client asks for the next page after the
  // page's newest time, so a run split there would lose its tail. With `afterId` (the id of the
  // last item read at `sinceMs`, empty when none was) the cursor is exact: the page ends at its
  // size wherever it falls, as the next one starts right after that item.
  app.get('/api/personal-vault/sync', auth.required, (req, res) => {
    const since = Number.parseInt(req.query.sinceMs || '0', 10);
    const after = Number.isFinite(since) ? since : 0;
    const afterId = typeof req.query.afterId === 'string' ? req.query.afterId : null;
    const list = [...vaultOf(req.user.id).items.values()]
      .filter((i) => i.updatedAtMs > after || (afterId && i.updatedAtMs === after && i.id > afterId))
      .sort((a, b) => a.updatedAtMs - b.updatedAtMs || (a.id < b.id ? -1 : a.id > b.id ? 1 : 0));
    let end = Math.min(PAGE, list.length);
    while (afterId === null && end > 0 && end < list.length && list[end].updatedAtMs === list[end - 1].updatedAtMs) end += 1;
    res.json({ items: list.slice(0, end).map(publicItem) });
  });

  // Registers an uploaded file, or new metadata of a registered one. One client id makes one
  // item: a repeated registration (a retried request, a resumed upload) updates the item already
  // made, and so does a registration under the item's own server id (a metadata change).
  app.post('/api/personal-vault', auth.required, (req, res) => {
    const b = req.body || {};
    if (!['clientId', 'type', 'blobUrl', 'blobNonce', 'metaCiphertext', 'metaNonce'].every((k) => isText(b[k]))) {
      return res.status(400).json({ error: 'clientId, type, blobUrl, blobNonce, metaCiphertext and metaNonce are required.' });
    }
    const v = vaultOf(req.user.id);
    const known = [...v.items.values()].find((i) => (i.clientId === b.clientId || i.id === b.clientId) && !i.deleted);
    if (known) {
      known.metaCiphertext = b.metaCiphertext;
      known.metaNonce = b.metaNonce;
      known.updatedAtMs = changeMs();
      changed(req.user.id, { action: 'updated', id: known.id });
      return res.json({ item: publicItem(known) });
    }
    const item = {
      id: newId('pv'),
      clientId: b.clientId,
      type: b.type,
      blobUrl: b.blobUrl,
      thumbUrl: isText(b.thumbUrl) ? b.thumbUrl : undefined,
      blobNonce: b.blobNonce,
      thumbNonce: isText(b.thumbNonce) ? b.thumbNonce : undefined,
      metaCiphertext: b.metaCiphertext,
      metaNonce: b.metaNonce,
      size: Number.isSafeInteger(b.size) ? b.size : null,
      createdAt: store.stamp(),
      updatedAtMs: changeMs(),
      deleted: false,
    };
    v.items.set(item.id, item);
    changed(req.user.id, { action: 'added', id: item.id });
    res.json({ item: publicItem(item) });
  });

  // An encrypted file (or thumbnail) in one request; its URL goes into the item.
  app.post('/api/personal-vault/upload', auth.required, express.raw({ type: 'multipart/form-data', limit: '20mb' }), (req, res) => {
    if (!Buffer.isBuffer(req.body)) return res.status(400).json({ error: 'Expected a multipart body.' });
    const part = parseMultipart(req.body, req.get('content-type')).find((p) => p.name === 'file');
    if (!part || part.data.length === 0) return res.status(400).json({ error: 'The field "file" is missing.' });
    const name = part.filename || 'blob.enc';
    const fileId = newMediaFileId(name);
    store.media.set(fileId, { contentType: 'application/octet-stream', data: part.data, name, ownerId: req.user.id });
    res.json({ url: `/api/media/files/${fileId}` });
  });

  function removeItem(v, item) {
    item.deleted = true;
    item.updatedAtMs = changeMs();
    for (const k of ['metaCiphertext', 'metaNonce', 'blobUrl', 'thumbUrl', 'blobNonce', 'thumbNonce']) delete item[k];
    v.items.set(item.id, item);
  }

  // All items of the account (the vault reset). The path keeps its trailing slash.
  app.delete('/api/personal-vault/', auth.required, (req, res, next) => {
    if (req.originalUrl.split('?')[0] !== '/api/personal-vault/') return next();
    const v = vaultOf(req.user.id);
    const live = [...v.items.values()].filter((i) => !i.deleted);
    if (live.length === 0) return res.status(404).json({ error: 'No items.' });
    for (const i of live) removeItem(v, i);
    changed(req.user.id, { action: 'cleared' });
    res.json({ ok: true, deleted: live.length });
  });

  app.delete('/api/personal-vault/:id', auth.required, (req, res) => {
    const v = vaultOf(req.user.id);
    const item = v.items.get(req.params.id);
    if (!item || item.deleted) return res.status(404).json({ error: 'Item not found.' });
    removeItem(v, item);
    changed(req.user.id, { action: 'deleted', id: item.id });
    res.json({ ok: true });
  });

  // Tests: `count` items of one change time `updatedAtMs` (sealed metadata as given), and a
  // view of what the server holds.
  app.post('/api/dev/personal-vault/items', auth.required, (req, res) => {
    const b = req.body || {};
    const count = Math.max(0, Math.min(Number.parseInt(b.count, 10) || 1, 5000));
    const v = vaultOf(req.user.id);
    const at = Number.isSafeInteger(b.updatedAtMs) ? b.updatedAtMs : changeMs();
    lastChangeMs = Math.max(lastChangeMs, at);
    const made = [];
    for (let n = 0; n < count; n += 1) {
      const item = { id: newId('pv'), clientId: newId('c'), type: 'image', blobUrl: b.blobUrl || `/api/media/files/${newId('f')}`,
        blobNonce: b.blobNonce || 'AAAAAAAAAAAAAAAA', metaCiphertext: b.metaCiphertext || 'AA==', metaNonce: b.metaNonce || 'AAAAAAAAAAAAAAAA',
        size: null, createdAt: store.stamp(), updatedAtMs: at, deleted: false };
      v.items.set(item.id, item);
      made.push(item.id);
    }
    res.json({ ids: made });
  });

  // Tests: a configuration as given (a vault from before the key was wrapped has no wrap), or
  // none; `wipe` forgets the account's vault and items first.
  app.post('/api/dev/personal-vault/config', auth.required, (req, res) => {
    const b = req.body || {};
    if (b.wipe === true) store.personalVault.delete(req.user.id);
    const v = vaultOf(req.user.id);
    v.config = b.config && typeof b.config === 'object' ? b.config : null;
    lastVersion += 1;
    v.version = lastVersion;
    res.json({ config: v.config });
  });

  app.get('/api/dev/personal-vault/state', auth.required, (req, res) => {
    const v = vaultOf(req.user.id);
    res.json({ config: v.config, items: [...v.items.values()].map((i) => ({ ...publicItem(i), clientId: i.clientId })) });
  });
};
