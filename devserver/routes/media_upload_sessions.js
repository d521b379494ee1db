'use strict';
// /api/media/upload-sessions: resumable uploads for large files. A session is opened with the
// file's size, filled by PUTs of byte ranges (each must start where the server stopped: 409
// with `receivedBytes` otherwise; 400 "Chunk size mismatch" for a wrong length or total), and
// completed into a media record, a media bank item or a vault URL.
// /api/dev/upload-faults changes the answers for tests: a hostile chunk size or received count,
// a stuck session, a connection cut part-way through the next chunk, or the connection of the
// chunk at a given offset dropped after its first bytes with none of it stored.
const crypto = require('crypto');
const express = require('express');
const { newId, newMediaFileId } = require('../store');

const DEFAULT_CHUNK = 4 * 1024 * 1024;
const MAX_FILE = 2 * 1024 * 1024 * 1024;

function kindOf(mime) {
  if (mime.startsWith('image/')) return 'image';
  if (mime.startsWith('video/')) return 'video';
  if (mime.startsWith('audio/')) return 'audio';
  return 'file';
}

module.exports = function (app, ctx) {
  const { store, auth } = ctx;
  const sessions = new Map(); // id -> session
  const completedByClientId = new Map(); // ownerId|clientUploadId -> bank item
  // { chunkSize, openReceivedBytes, stuck: '409' | '400', cutAfterBytes, dropChunkAt }
  let faults = {};
  // Every byte range a session stored, in arrival order, kept after completion (tests check that
  // no range arrived twice): {sessionId, start, end}, end inclusive.
  let storedRanges = [];
  // PUTs of one session open at once (arrived, not yet answered), and the most seen: a client
  // may send a chunk while the one before it is still being acknowledged.
  let openPuts = 0;
  let mostOpenPuts = 0;
  function countOpen(req, res, next) {
    openPuts += 1;
    mostOpenPuts = Math.max(mostOpenPuts, openPuts);
    res.on('close', () => { openPuts -= 1; });
    next();
  }
  function noteStored(s, start, length) {
    storedRanges.push({ sessionId: s.id, start, end: start + length - 1 });
  }

  function sessionOf(req, res) {
    const s = sessions.get(req.params.id);
    if (!s || s.ownerId !== req.user.id) {
      res.status(404).json({ error: 'Upload session not found.' });
      return null;
    }
    return s;
  }
  function chunkSizeOf(s) {
    return 'chunkSize' in faults ? faults.chunkSize : s.chunkSize;
  }

  app.post('/api/media/upload-sessions', auth.required, (req, res) => {
    const b = req.body || {};
    const purpose = ['media', 'media-bank', 'personal-vault'].includes(b.purpose) ? b.purpose : null;
    if (!purpose) return res.status(400).json({ error: 'Unknown purpose.' });
    if (!Number.isSafeInteger(b.fileSize) || b.fileSize < 1 || b.fileSize > MAX_FILE) {
      return res.status(400).json({ error: 'fileSize must be a positive size.' });
    }
    const clientUploadId = typeof b.clientUploadId === 'string' ? b.clientUploadId : null;
    if (clientUploadId && purpose === 'media-bank') {
      const done = completedByClientId.get(`${req.user.id}|${clientUploadId}`);
      if (done) return res.json({ alreadyComplete: true, item: done });
    }
    const s = {
      id: newId('us'),
      ownerId: req.user.id,
      purpose,
      fileName: typeof b.fileName === 'string' && b.fileName ? b.fileName : 'file',
      fileSize: b.fileSize,
      mimeType: typeof b.mimeType === 'string' && b.mimeType ? b.mimeType : 'application/octet-stream',
      clientUploadId,
      chunkSize: DEFAULT_CHUNK,
      chunks: [],
      received: 0,
    };
    sessions.set(s.id, s);
    const received = 'openReceivedBytes' in faults ? faults.openReceivedBytes : 0;
    res.json({ sessionId: s.id, receivedBytes: received, chunkSize: chunkSizeOf(s) });
  });

  app.get('/api/media/upload-sessions/:id', auth.required, (req, res) => {
    const s = sessionOf(req, res);
    if (!s) return;
    res.json({ receivedBytes: s.received, chunkSize: chunkSizeOf(s), fileSize: s.fileSize });
  });

  // The cut fault: the chunk's first bytes are kept (as a server that stored part of a dropped
  // request would) and the connection is destroyed before an answer.
  function cutChunk(req, res, next) {
    if (Number.isSafeInteger(faults.dropChunkAt) && Number(req.query.start) === faults.dropChunkAt) {
      // Whether or not the chunk before it is stored yet: a client may send it ahead.
      delete faults.dropChunkAt;
      let got = 0;
      req.on('data', (d) => {
        got += d.length;
        if (got >= 64 * 1024) req.socket.destroy();
      });
      return;
    }
    if (!Number.isSafeInteger(faults.cutAfterBytes)) return next();
    const s = sessions.get(req.params.id);
    const start = Number(req.query.start);
    if (!s || start !== s.received) return next();
    const keep = faults.cutAfterBytes;
    delete faults.cutAfterBytes;
    let got = 0;
    const parts = [];
    req.on('data', (d) => {
      if (got >= keep) return;
      const take = d.subarray(0, Math.min(d.length, keep - got));
      parts.push(Buffer.from(take));
      got += take.length;
      if (got >= keep) {
        const data = Buffer.concat(parts);
        noteStored(s, s.received, data.length);
        s.chunks.push(data);
        s.received += data.length;
        req.socket.destroy();
      }
    });
  }

  app.put('/api/media/upload-sessions/:id', auth.required, countOpen, cutChunk,
    express.raw({ type: () => true, limit: '80mb' }), (req, res) => {
      const s = sessionOf(req, res);
      if (!s) return;
      if (faults.stuck === '409') return res.status(409).json({ error: 'Offset mismatch', receivedBytes: s.received });
      if (faults.stuck === '400') return res.status(400).json({ error: 'Chunk out of order', receivedBytes: s.received });
      const body = Buffer.isBuffer(req.body) ? req.body : Buffer.alloc(0);
      const start = Number(req.query.start);
      const end = Number(req.query.end);
      const total = Number(req.query.total);
      const range = /^bytes (\d+)-(\d+)\/(\d+)$/.exec(req.get('content-range') || '');
      if (!range || Number(range[1]) !== start || Number(range[2]) !== end || Number(range[3]) !== total) {
        return res.status(400).json({ error: 'Content-Range does not match the query.' });
      }
      if (start !== s.received) return res.status(409).json({ error: 'Offset mismatch', receivedBytes: s.received });
      if (total !== s.fileSize || end < start || end >= s.fileSize || end - start + 1 !== body.length) {
        return res.status(400).json({ error: 'Chunk size mismatch', receivedBytes: s.received });
      }
      noteStored(s, start, body.length);
      s.chunks.push(Buffer.from(body));
      s.received += body.length;
      res.json({ receivedBytes: s.received });
    });

  app.post('/api/media/upload-sessions/:id/complete', auth.required, (req, res) => {
    const s = sessionOf(req, res);
    if (!s) return;
    if (s.received !== s.fileSize) {
      return res.status(400).json({ error: 'Upload incomplete', receivedBytes: s.received });
    }
    const data = Buffer.concat(s.chunks);
    sessions.delete(s.id);
    const fileId = newMediaFileId(s.fileName);
    store.media.set(fileId, { contentType: s.mimeType, data, name: s.fileName, ownerId: s.ownerId,
      preserveOriginal: req.query.preserveOriginal === '1' });
    const media = { url: `/api/media/files/${fileId}`, name: s.fileName, size: data.length, mimeType: s.mimeType };
    if (s.purpose === 'media') return res.json({ media });
    if (s.purpose === 'personal-vault') return res.json({ url: media.url });
    const item = { id: newId('b'), type: kindOf(s.mimeType), media, createdAt: store.stamp() };
    if (!store.mediaBank) store.mediaBank = new Map();
    if (!store.mediaBank.has(s.ownerId)) store.mediaBank.set(s.ownerId, []);
    store.mediaBank.get(s.ownerId).unshift(item);
    if (s.clientUploadId) completedByClientId.set(`${s.ownerId}|${s.clientUploadId}`, item);
    ctx.emitToUsers([s.ownerId], 'mediabank:changed', { action: 'added', item });
    res.json({ item });
  });

  app.post('/api/dev/upload-faults', (req, res) => {
    faults = req.body && typeof req.body === 'object' ? { ...req.body } : {};
    res.json({ faults });
  });

  app.get('/api/dev/upload-ranges', (req, res) => res.json({ ranges: storedRanges, mostOpenPuts }));
  app.post('/api/dev/upload-ranges/clear', (req, res) => {
    storedRanges = [];
    mostOpenPuts = openPuts;
    res.json({ ok: true });
  });

  // Forgets every stored media file (benchmarks upload large files again and again).
  app.post('/api/dev/media-clear', (req, res) => {
    const n = store.media.size;
    store.media.clear();
    res.json({ cleared: n });
  });

  // The SHA-256, name and type of a stored media file (tests compare them with the source's).
  app.get('/api/dev/media-sha256/:id', (req, res) => {
    const f = store.media.get(req.params.id);
    if (!f) return res.status(404).json({ error: 'Media not found.' });
    res.json({ sha256: crypto.createHash('sha256').update(f.data).digest('hex'), size: f.data.length,
      preserveOriginal: !!f.preserveOriginal, name: f.name, contentType: f.contentType });
  });
};
