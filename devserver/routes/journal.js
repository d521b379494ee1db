'use strict';
// /api/journal: the account's encrypted journal (items, profile, attachments, the wrapped
// content key) and the older plain notes list /api/notes. The server never sees plain journal
// text: it keeps the sealed values as the client sent them.
//
// Paging: every write takes the next value of one per-account sequence (`seq`), so the sync
// answer can be paged by the server's own order (`sinceSeq`) instead of by client clocks, which
// differ between devices. The answer's `cursor` is the highest seq it covers.
const { parseMultipart } = require('../multipart');

module.exports = function (app, ctx) {
  const { store, auth } = ctx;
  const journals = new Map(); // userId -> journal

  const DEMO_NOTES = [
    { id: 'note-1', text: 'Groceries\nmilk\nbread', obsolete: false },
    { id: 'note-2', text: 'Call the vet on Monday', obsolete: false },
  ];

  const journalOf = (userId) => {
    let j = journals.get(userId);
    if (!j) {
      j = { seq: 0, items: new Map(), raw: [], attachments: new Map(), profile: null, vault: null, nextId: 1,
        notes: DEMO_NOTES.map((n) => ({ ...n })), notesMissing: false, failures: { vault: [], sync: [] } };
      journals.set(userId, j);
    }
    return j;
  };
  // Dev failure hook: the next GETs of the vault wrap or of the sync answer these statuses, one each.
  const injected = (j, route, res) => {
    const status = j.failures[route].shift();
    if (status === undefined) return false;
    res.status(status).json({ error: 'Injected failure.' });
    return true;
  };
  const changed = (userId) => ctx.emitToUsers([userId], 'journal:changed', {});
  const intOr = (v, d) => (Number.isInteger(v) ? v : Number.isInteger(Number(v)) && v !== '' && v !== null ? Number(v) : d);
  const text = (v) => (typeof v === 'string' ? v : '');

  const itemOut = (it) => ({ id: it.id, clientId: it.clientId, kind: it.kind, ciphertext: it.ciphertext, nonce: it.nonce,
    updatedAtMs: it.updatedAtMs, deleted: it.deleted, seq: it.seq });
  const attachmentOut = (a) => ({ id: a.id, attachmentClientId: a.attachmentClientId, itemClientId: a.itemClientId,
    fileNameCiphertext: a.fileNameCiphertext, fileNameNonce: a.fileNameNonce, mimeCiphertext: a.mimeCiphertext,
    mimeNonce: a.mimeNonce, updatedAtMs: a.updatedAtMs, deleted: a.deleted, seq: a.seq });

  app.get('/api/journal/vault', auth.required, (req, res) => {
    const j = journalOf(req.user.id);
    if (injected(j, 'vault', res)) return;
    if (!j.vault) return res.status(404).json({ error: 'No journal vault.' });
    res.json({ vault: j.vault });
  });

  app.put('/api/journal/vault', auth.required, (req, res) => {
    const b = req.body || {};
    if (typeof b.wrappedCiphertext !== 'string' || typeof b.wrappedNonce !== 'string')
      return res.status(400).json({ error: 'wrappedCiphertext and wrappedNonce are required.' });
    const j = journalOf(req.user.id);
    j.vault = { wrappedCiphertext: b.wrappedCiphertext, wrappedNonce: b.wrappedNonce, updatedAt: store.stamp() };
    res.json({ vault: j.vault });
  });

  // sinceSeq pages by the server's order; sinceMs (older clients, the key probe) by item time.
  app.get('/api/journal/sync', auth.required, (req, res) => {
    const j = journalOf(req.user.id);
    if (injected(j, 'sync', res)) return;
    const bySeq = req.query.sinceSeq !== undefined;
    const since = Number.parseInt(bySeq ? req.query.sinceSeq : req.query.sinceMs || '0', 10) || 0;
    const newer = (r) => (bySeq ? r.seq > since : r.updatedAtMs > since || since === 0);
    // Raw elements (dev hook) go out exactly as they were given, among the items by their seq.
    const raw = j.raw.filter((r) => !bySeq || r.seq > since).map((r) => ({ seq: r.seq, out: r.value }));
    const items = [...j.items.values()].filter(newer).map((it) => ({ seq: it.seq, out: itemOut(it) }))
      .concat(raw).sort((a, b) => a.seq - b.seq).map((e) => e.out);
    const attachments = [...j.attachments.values()].filter(newer).sort((a, b) => a.seq - b.seq).map(attachmentOut);
    const out = { items, attachments, cursor: j.seq };
    if (j.profile && newer(j.profile)) out.profile = { ...j.profile };
    res.json(out);
  });

  app.put('/api/journal/items/:clientId', auth.required, (req, res) => {
    const b = req.body || {};
    if (typeof b.ciphertext !== 'string' || typeof b.nonce !== 'string')
      return res.status(400).json({ error: 'ciphertext and nonce are required.' });
    const j = journalOf(req.user.id);
    const clientId = req.params.clientId;
    const old = j.items.get(clientId);
    const item = { id: old ? old.id : `j${j.nextId++}`, clientId, kind: ['note', 'checklist', 'ticket'].includes(b.kind) ? b.kind : 'note',
      ciphertext: b.ciphertext, nonce: b.nonce, updatedAtMs: intOr(b.updatedAtMs, Date.now()), deleted: b.deleted === true, seq: ++j.seq };
    j.items.set(clientId, item);
    changed(req.user.id);
    res.json({ item: itemOut(item) });
  });

  app.delete('/api/journal/items/:clientId', auth.required, (req, res) => {
    const j = journalOf(req.user.id);
    const old = j.items.get(req.params.clientId);
    if (!old) return res.status(404).json({ error: 'No such item.' });
    const item = { ...old, ciphertext: '', nonce: '', deleted: true, updatedAtMs: Date.now(), seq: ++j.seq };
    j.items.set(item.clientId, item);
    changed(req.user.id);
    res.json({ item: itemOut(item) });
  });

  app.put('/api/journal/profile', auth.required, (req, res) => {
    const b = req.body || {};
    const j = journalOf(req.user.id);
    j.profile = { phoneCiphertext: text(b.phoneCiphertext), phoneNonce: text(b.phoneNonce), addressCiphertext: text(b.addressCiphertext),
      addressNonce: text(b.addressNonce), updatedAtMs: intOr(b.updatedAtMs, Date.now()), seq: ++j.seq };
    changed(req.user.id);
    res.json({ profile: j.profile });
  });

  app.post('/api/journal/attachments', auth.required, require('express').raw({ type: 'multipart/form-data', limit: '100mb' }), (req, res) => {
    if (!Buffer.isBuffer(req.body)) return res.status(400).json({ error: 'Expected a multipart body.' });
    const parts = parseMultipart(req.body, req.get('content-type'));
    const field = (n) => { const p = parts.find((x) => x.name === n && x.filename === null); return p ? p.data.toString('utf8') : ''; };
    const file = parts.find((p) => p.name === 'file');
    const attachmentClientId = field('attachmentClientId');
    if (!file || !attachmentClientId || !field('itemClientId')) return res.status(400).json({ error: 'file, itemClientId and attachmentClientId are required.' });
    const j = journalOf(req.user.id);
    const old = j.attachments.get(attachmentClientId);
    const a = { id: old ? old.id : `ja${j.nextId++}`, attachmentClientId, itemClientId: field('itemClientId'),
      fileNameCiphertext: field('fileNameCiphertext'), fileNameNonce: field('fileNameNonce'), mimeCiphertext: field('mimeCiphertext'),
      mimeNonce: field('mimeNonce'), updatedAtMs: intOr(field('updatedAtMs'), Date.now()), deleted: false, seq: ++j.seq, data: file.data };
    j.attachments.set(attachmentClientId, a);
    changed(req.user.id);
    res.json({ attachment: attachmentOut(a) });
  });

  app.get('/api/journal/attachments/:id/file', auth.required, (req, res) => {
    const j = journalOf(req.user.id);
    const a = [...j.attachments.values()].find((x) => x.id === req.params.id);
    if (!a || a.deleted) return res.status(404).json({ error: 'No such attachment.' });
    res.type('application/octet-stream').send(a.data);
  });

  // The older plain notes list, read once by the journal's migration.
  app.get('/api/notes', auth.required, (req, res) => {
    const j = journalOf(req.user.id);
    if (j.notesMissing) return res.status(404).json({ error: 'Not found.' });
    res.json({ notes: j.notes });
  });

  app.patch('/api/notes/:id', auth.required, (req, res) => {
    const j = journalOf(req.user.id);
    const n = j.notes.find((x) => x.id === req.params.id);
    if (!n) return res.status(404).json({ error: 'No such note.' });
    if ((req.body || {}).obsolete === true) n.obsolete = true;
    res.json({ note: n });
  });

  // Test set-up. { email, notes?, notesMissing?, items? (raw sealed items), clear?,
  // rawItems? (any JSON values, answered in the items list exactly as given: each takes the next
  // seq, which an object without a `seq` of its own gets added),
  // failures? { vault: [status...], sync: [status...] } (answered by the next GETs, in order) }
  app.post('/api/dev/journal', (req, res) => {
    const b = req.body || {};
    const user = typeof b.email === 'string' ? store.userByEmail(b.email) : null;
    if (!user) return res.status(404).json({ error: 'No such user.' });
    if (b.clear === true) journals.delete(user.id);
    const j = journalOf(user.id);
    if (Array.isArray(b.notes)) j.notes = b.notes.map((n) => ({ ...n }));
    if (typeof b.notesMissing === 'boolean') j.notesMissing = b.notesMissing;
    const statuses = (v) => (Array.isArray(v) ? v.filter((x) => Number.isInteger(x) && x >= 400 && x <= 599) : []);
    if (b.failures && typeof b.failures === 'object')
      j.failures = { vault: statuses(b.failures.vault), sync: statuses(b.failures.sync) };
    for (const it of Array.isArray(b.items) ? b.items : []) {
      if (!it || typeof it.clientId !== 'string') continue;
      j.items.set(it.clientId, { id: `j${j.nextId++}`, clientId: it.clientId, kind: it.kind || 'note', ciphertext: text(it.ciphertext),
        nonce: text(it.nonce), updatedAtMs: intOr(it.updatedAtMs, Date.now()), deleted: it.deleted === true, seq: ++j.seq });
    }
    for (const v of Array.isArray(b.rawItems) ? b.rawItems : []) {
      const seq = ++j.seq;
      const plain = v !== null && typeof v === 'object' && !Array.isArray(v);
      j.raw.push({ seq, value: plain && !('seq' in v) ? { ...v, seq } : v });
    }
    if ((Array.isArray(b.items) && b.items.length) || (Array.isArray(b.rawItems) && b.rawItems.length)) changed(user.id);
    res.json({ ok: true, seq: j.seq, items: [...j.items.values()].map(itemOut), notes: j.notes, hasVault: !!j.vault });
  });
};
