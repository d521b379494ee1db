'use strict';
// /api/stickers/packs: the sticker packs (two small built-in packs on the development server),
// and their administration for admins (403 for anyone else):
//   POST /api/stickers/packs, multipart `name` + `files`: a new pack ({pack});
//   POST /api/stickers/packs/:id/stickers, multipart `files`: stickers added ({added});
//   PATCH /api/stickers/packs/:id {name}: renamed ({pack});
//   DELETE /api/stickers/packs/:id: the pack and its stickers gone ({ok});
//   POST /api/stickers/packs/:id/stickers/delete {files}: those stickers gone ({deleted}).
// Names are trimmed, 1 to 48 characters without control characters; a file must be a PNG, GIF
// or WebP by its bytes and its name (letters, digits, ".", "_", "-" and spaces, at most 100,
// the extension png, gif or webp), at most 2 MB (413 beyond), at most 50 a request; a name taken
// in the pack gets "-2", "-3", ... before its extension.
// Dev hooks: POST /api/dev/stickers {reset: true} brings the built-in packs back, {fail: n}
// answers the next n changes with 500, {failOn: "/api/..."} fails only changes to that path
// (with fail); GET /api/dev/stickers {changes: [{method, path, fields, files: [{filename,
// contentType, bytes}], body}]}.
const express = require('express');
const { parseMultipart } = require('../multipart');

const MAX_FILE = 2 * 1024 * 1024;
const FILE_NAME = /^[A-Za-z0-9][A-Za-z0-9._ -]{0,99}$/;

function sniff(buf) {
  if (buf.length >= 8 && buf.slice(0, 8).equals(Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]))) return 'image/png';
  if (buf.length >= 6 && /^GIF8[79]a$/.test(buf.slice(0, 6).toString('latin1'))) return 'image/gif';
  if (buf.length >= 12 && buf.slice(0, 4).toString('latin1') === 'RIFF' && buf.slice(8, 12).toString('latin1') === 'WEBP') return 'image/webp';
  return null;
}

module.exports = function (app, ctx) {
  const { auth } = ctx;
  // Test switches: answer `packs` as something that is not a list, or as no packs at all.
  ctx.stickerFaults = { brokenPacks: false, emptyPacks: false };

  const builtIn = () => [
    { id: 'birds', name: 'Birds', stickers: [{ file: 'robin.webp', url: '/api/stickers/files/birds/robin.webp', label: 'Robin' }, { file: 'owl.webp', url: '/api/stickers/files/birds/owl.webp' }] },
    { id: 'cats', name: 'Cats', stickers: [{ file: 'nap.webp', url: '/api/stickers/files/cats/nap.webp', label: 'Nap' }] },
  ];
  const packs = builtIn();
  // Shared with the label route (sticker_labels.js) and the picture routes: changed in place.
  ctx.stickerPacks = packs;

  // Uploaded pictures by "<pack>/<file>", served beside the built-in ones (sticker_files.js).
  const uploaded = new Map();
  const drawn = ctx.stickerPicture;
  ctx.stickerPicture = (key) => (uploaded.has(key) ? uploaded.get(key).data : drawn ? drawn(key) : null);
  ctx.stickerPictureType = (key) => (uploaded.has(key) ? uploaded.get(key).type : 'image/png');

  let seq = 0;
  let failures = 0;
  let failOn = null;
  let changes = [];

  app.get('/api/stickers/packs', auth.required, (req, res) => {
    if (ctx.stickerFaults.brokenPacks) return res.json({ packs: { broken: true } });
    if (ctx.stickerFaults.emptyPacks) return res.json({ packs: [] });
    res.json({ packs });
  });

  function adminOnly(req, res) {
    if (req.user && req.user.role === 'admin' && req.user.isActive) return true;
    res.status(403).json({ error: 'Administrators only.' });
    return false;
  }
  function failing(req, res) {
    if (failures > 0 && (!failOn || req.path === failOn)) {
      failures -= 1;
      res.status(500).json({ error: 'Sticker packs are unavailable right now.' });
      return true;
    }
    return false;
  }
  function cleanName(raw) {
    const name = typeof raw === 'string' ? raw.trim() : '';
    if (!name || [...name].length > 48 || /[\u0000-\u001f\u007f]/.test(name)) return null;
    return name;
  }
  function packOf(req, res) {
    const pack = packs.find((p) => p.id === req.params.id);
    if (!pack) res.status(404).json({ error: 'No such sticker pack.' });
    return pack;
  }
  // The upload's files, checked; an error answer sent (and null) when one does not pass.
  function filesOf(parts, res) {
    const files = parts.filter((p) => p.name === 'files' && p.filename !== null);
    if (files.length === 0) return res.status(400).json({ error: 'Pick at least one PNG, GIF or WebP file.' }) && null;
    if (files.length > 50) return res.status(400).json({ error: 'At most 50 files at a time.' }) && null;
    for (const f of files) {
      if (f.data.length > MAX_FILE) return res.status(413).json({ error: 'A sticker may be at most 2 MB.' }) && null;
      const ext = (/\.([A-Za-z0-9]+)$/.exec(f.filename) || [])[1];
      if (!FILE_NAME.test(f.filename) || f.filename.includes('..') || !/^(png|gif|webp)$/i.test(ext || '')) {
        return res.status(400).json({ error: 'Sticker file names must be plain PNG, GIF or WebP names.' }) && null;
      }
      if (!sniff(f.data)) return res.status(400).json({ error: 'Only PNG, GIF and WebP pictures can be stickers.' }) && null;
    }
    return files;
  }
  function addFiles(pack, files) {
    for (const f of files) {
      let file = f.filename;
      const dot = file.lastIndexOf('.');
      for (let n = 2; pack.stickers.some((s) => s.file === file); n += 1) file = `${f.filename.slice(0, dot)}-${n}${f.filename.slice(dot)}`;
      uploaded.set(`${pack.id}/${file}`, { data: f.data, type: sniff(f.data) });
      pack.stickers.push({ file, url: `/api/stickers/files/${pack.id}/${encodeURIComponent(file)}` });
    }
    return files.length;
  }
  function record(req, extra) {
    changes.push({ method: req.method, path: req.path, ...extra });
  }
  const describe = (parts) => ({
    fields: parts.filter((p) => p.filename === null).map((p) => ({ name: p.name, value: p.data.toString('utf8') })),
    files: parts.filter((p) => p.filename !== null).map((p) => ({ name: p.name, filename: p.filename, contentType: p.contentType, bytes: p.data.length })),
  });
  const multipart = express.raw({ type: 'multipart/form-data', limit: '120mb' });

  app.post('/api/stickers/packs', auth.required, multipart, (req, res) => {
    if (!adminOnly(req, res)) return;
    const parts = Buffer.isBuffer(req.body) ? parseMultipart(req.body, req.get('content-type')) : [];
    record(req, describe(parts));
    if (failing(req, res)) return;
    const field = parts.find((p) => p.name === 'name' && p.filename === null);
    const name = cleanName(field ? field.data.toString('utf8') : '');
    if (!name) return res.status(400).json({ error: 'A pack name must be 1 to 48 characters.' });
    const files = filesOf(parts, res);
    if (!files) return;
    seq += 1;
    const pack = { id: `pack-${seq}`, name, stickers: [] };
    addFiles(pack, files);
    packs.push(pack);
    res.status(201).json({ pack });
  });

  app.post('/api/stickers/packs/:id/stickers', auth.required, multipart, (req, res) => {
    if (!adminOnly(req, res)) return;
    const parts = Buffer.isBuffer(req.body) ? parseMultipart(req.body, req.get('content-type')) : [];
    record(req, describe(parts));
    if (failing(req, res)) return;
    const pack = packOf(req, res);
    if (!pack) return;
    const files = filesOf(parts, res);
    if (!files) return;
    res.json({ added: addFiles(pack, files) });
  });

  app.patch('/api/stickers/packs/:id', auth.required, (req, res) => {
    if (!adminOnly(req, res)) return;
    record(req, { body: req.body || null });
    if (failing(req, res)) return;
    const pack = packOf(req, res);
    if (!pack) return;
    const name = cleanName((req.body || {}).name);
    if (!name) return res.status(400).json({ error: 'A pack name must be 1 to 48 characters.' });
    pack.name = name;
    res.json({ pack });
  });

  app.delete('/api/stickers/packs/:id', auth.required, (req, res) => {
    if (!adminOnly(req, res)) return;
    record(req, {});
    if (failing(req, res)) return;
    const pack = packOf(req, res);
    if (!pack) return;
    for (const s of pack.stickers) uploaded.delete(`${pack.id}/${s.file}`);
    packs.splice(packs.indexOf(pack), 1);
    res.json({ ok: true });
  });

  app.post('/api/stickers/packs/:id/stickers/delete', auth.required, (req, res) => {
    if (!adminOnly(req, res)) return;
    record(req, { body: req.body || null });
    if (failing(req, res)) return;
    const pack = packOf(req, res);
    if (!pack) return;
    const files = (req.body || {}).files;
    if (!Array.isArray(files) || files.length === 0 || files.length > 500 || !files.every((f) => typeof f === 'string')) {
      return res.status(400).json({ error: 'files must be a list of sticker file names.' });
    }
    const deleted = [];
    for (const f of files) {
      const i = pack.stickers.findIndex((s) => s.file === f);
      if (i < 0) continue;
      pack.stickers.splice(i, 1);
      uploaded.delete(`${pack.id}/${f}`);
      deleted.push(f);
    }
    res.json({ deleted });
  });

  app.post('/api/dev/stickers', (req, res) => {
    const b = req.body || {};
    if (b.reset) {
      packs.splice(0, packs.length, ...builtIn());
      uploaded.clear();
      failures = 0;
      failOn = null;
      changes = [];
    }
    if (Number.isInteger(b.fail) && b.fail >= 0) failures = b.fail;
    if (typeof b.failOn === 'string') failOn = b.failOn;
    res.json({ ok: true });
  });
  app.get('/api/dev/stickers', (req, res) => res.json({ changes }));
};
