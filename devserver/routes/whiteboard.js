'use strict';
// The one household whiteboard every signed-in user draws on: GET /api/whiteboard and the
// "whiteboard:" realtime events. Strokes and layers are committed here and broadcast to every
// socket (the author's too); live strokes go to everyone else. Board-wide actions (clear all,
// start blank, restore) are the admins'. The reference viewport is the smallest screen among the
// joined clients, so every device fits the same frame.
//
// Dev hooks: POST /api/dev/whiteboard/reset {demo} empties the board (or seeds the demo one),
// GET /api/dev/whiteboard/log lists what clients sent (event, userId, payload, ms),
// POST /api/dev/whiteboard/log/clear empties that list.
const crypto = require('crypto');
const { newId, nowIso } = require('../store');
const { encodePng } = require('../png');

const MAX_POINTS = 5000;
const MAX_LAYERS = 200;
const DEFAULT_VIEWPORT = { width: 390, height: 844, sourceUserId: null };

module.exports = function (app, ctx) {
  const { store, auth, io } = ctx;
  let board = emptyBoard();
  let archive = null; // { strokes, images, archivedAt }
  const joined = new Map(); // socket id -> { userId, width, height }
  const drawing = new Map(); // socket id -> true while a live stroke of it is on screens
  let log = [];

  function emptyBoard() {
    return { strokes: [], images: [], referenceViewport: { ...DEFAULT_VIEWPORT } };
  }

  function nameOf(userId) {
    const u = store.users.get(userId);
    return u ? u.displayName : null;
  }
  const isAdmin = (userId) => {
    const u = store.users.get(userId);
    return !!u && u.role === 'admin';
  };

  function record(event, userId, payload) {
    log.push({ event, userId, payload: payload === undefined ? null : payload, ms: Date.now() });
    if (log.length > 5000) log.splice(0, 2500);
  }

  const finite = (v) => typeof v === 'number' && Number.isFinite(v);

  // The stroke payload as the clients send it, or null when it does not read.
  function readStroke(p) {
    if (!p || typeof p !== 'object' || !Array.isArray(p.points) || p.points.length > MAX_POINTS) return null;
    const points = [];
    for (const pt of p.points) {
      if (!pt || !finite(pt.x) || !finite(pt.y)) return null;
      points.push({ x: pt.x, y: pt.y });
    }
    const color = typeof p.color === 'string' && /^#[0-9A-Fa-f]{6}$/.test(p.color) ? p.color.toUpperCase() : null;
    if (!color || !finite(p.width) || p.width <= 0 || p.width > 200) return null;
    const tool = p.tool === 'eraser' ? 'eraser' : 'pen';
    return { points, color, width: p.width, tool };
  }

  function chooseViewport() {
    let best = null;
    for (const j of joined.values()) if (!best || j.width * j.height < best.width * best.height) best = j;
    if (!best) return;
    const next = { width: best.width, height: best.height, sourceUserId: best.userId };
    const cur = board.referenceViewport;
    if (cur.width === next.width && cur.height === next.height && cur.sourceUserId === next.sourceUserId) return;
    board.referenceViewport = next;
    io.emit('whiteboard:viewport', next);
  }

  // A live stroke whose author has gone must not stay on the other screens.
  function dropLive(socket) {
    if (!drawing.delete(socket.id)) return;
    socket.broadcast.emit('whiteboard:stroke:live', { userId: socket.data.userId, points: [] });
  }

  function snapshot() {
    return {
      strokes: board.strokes,
      images: board.images,
      referenceViewport: board.referenceViewport,
      archiveAvailable: !!archive,
      archivedAt: archive ? archive.archivedAt : null,
    };
  }

  app.get('/api/whiteboard', auth.required, (req, res) => res.json(snapshot()));

  app.post('/api/dev/whiteboard/reset', (req, res) => {
    board = emptyBoard();
    archive = null;
    if (req.body && req.body.demo === true) seedDemo();
    res.json({ ok: true });
  });
  app.get('/api/dev/whiteboard/log', (req, res) => res.json({ log }));
  app.post('/api/dev/whiteboard/log/clear', (req, res) => {
    log = [];
    res.json({ ok: true });
  });

  io.on('connection', (socket) => {
    const userId = () => socket.data.userId;
    const on = (event, handler) =>
      socket.on(event, (payload, ack) => {
        if (typeof payload === 'function') {
          ack = payload;
          payload = {};
        }
        record(event, userId(), payload);
        const reply = typeof ack === 'function' ? ack : () => {};
        if (!payload || typeof payload !== 'object' || Array.isArray(payload)) {
          reply({ ok: false, error: 'Invalid payload.' });
          return;
        }
        try {
          reply(handler(payload));
        } catch (e) {
          process.stderr.write(`whiteboard handler failed: ${e && e.stack}\n`);
          reply({ ok: false, error: 'Internal server error' });
        }
      });

    on('whiteboard:join', (p) => {
      if (!finite(p.viewportWidth) || !finite(p.viewportHeight) || p.viewportWidth < 100 || p.viewportHeight < 100 ||
          p.viewportWidth > 20000 || p.viewportHeight > 20000) {
        return { ok: false, error: 'Invalid viewport.' };
      }
      joined.set(socket.id, { userId: userId(), width: Math.round(p.viewportWidth), height: Math.round(p.viewportHeight) });
      chooseViewport();
      return { ok: true, referenceViewport: board.referenceViewport };
    });

    socket.on('whiteboard:leave', () => {
      record('whiteboard:leave', userId(), null);
      dropLive(socket);
      if (joined.delete(socket.id)) chooseViewport();
    });
    socket.on('disconnect', () => {
      dropLive(socket);
      if (joined.delete(socket.id)) chooseViewport();
    });

    socket.on('whiteboard:stroke:live', (p) => {
      record('whiteboard:stroke:live', userId(), p);
      const s = readStroke(p);
      if (!s) return;
      drawing.set(socket.id, true);
      socket.broadcast.emit('whiteboard:stroke:live', { userId: userId(), ...s });
    });

    on('whiteboard:stroke', (p) => {
      const s = readStroke(p);
      if (!s || s.points.length < 2) return { ok: false, error: 'Invalid stroke.' };
      const stroke = { id: newId('ws'), userId: userId(), authorName: nameOf(userId()), ...s, createdAt: nowIso() };
      board.strokes.push(stroke);
      drawing.delete(socket.id);
      io.emit('whiteboard:stroke', stroke);
      return { ok: true, id: stroke.id };
    });

    on('whiteboard:undo', () => {
      for (let i = board.strokes.length - 1; i >= 0; i--) {
        if (board.strokes[i].userId !== userId()) continue;
        const [gone] = board.strokes.splice(i, 1);
        io.emit('whiteboard:undo', { strokeId: gone.id });
        return { ok: true, strokeId: gone.id };
      }
      return { ok: false, error: 'Nothing to undo.' };
    });

    on('whiteboard:clear:mine', () => {
      board.strokes = board.strokes.filter((s) => s.userId !== userId());
      board.images = board.images.filter((l) => l.userId !== userId());
      io.emit('whiteboard:clear', { scope: 'mine', userId: userId() });
      return { ok: true };
    });

    on('whiteboard:clear:all', () => {
      if (!isAdmin(userId())) return { ok: false, error: 'Only an admin can clear the whole board.' };
      board.strokes = [];
      board.images = [];
      io.emit('whiteboard:clear', { scope: 'all' });
      return { ok: true };
    });

    on('whiteboard:blank', () => {
      if (!isAdmin(userId())) return { ok: false, error: 'Only an admin can start a blank board.' };
      archive = { strokes: board.strokes, images: board.images, archivedAt: nowIso() };
      board.strokes = [];
      board.images = [];
      io.emit('whiteboard:blank', { archivedAt: archive.archivedAt });
      return { ok: true };
    });

    on('whiteboard:restore', () => {
      if (!isAdmin(userId())) return { ok: false, error: 'Only an admin can restore the board.' };
      if (!archive) return { ok: false, error: 'There is no archived board.' };
      board.strokes = archive.strokes;
      board.images = archive.images;
      archive = null;
      io.emit('whiteboard:restore', { strokes: board.strokes, images: board.images });
      return { ok: true };
    });

    on('whiteboard:image:add', (p) => {
      const url = p.mediaUrl;
      // A server path ("/...") or an absolute http(s) URL; nothing else is stored for others to load.
      if (typeof url !== 'string' || url.length > 2000 || !(/^\/[^/\\]/.test(url) || /^https?:\/\/[^/]/i.test(url))) {
        return { ok: false, error: 'Invalid image URL.' };
      }
      if (![p.x, p.y, p.width, p.height].every(finite) || p.width <= 0 || p.height <= 0) {
        return { ok: false, error: 'Invalid placement.' };
      }
      if (board.images.length >= MAX_LAYERS) return { ok: false, error: 'The board holds too many images.' };
      const layer = {
        id: newId('wl'),
        userId: userId(),
        authorName: nameOf(userId()),
        mediaUrl: url,
        thumbUrl: typeof p.thumbUrl === 'string' ? p.thumbUrl : null,
        x: p.x, y: p.y, width: p.width, height: p.height,
        rotation: finite(p.rotation) ? p.rotation : 0,
        createdAt: nowIso(),
      };
      board.images.push(layer);
      io.emit('whiteboard:image:added', layer);
      return { ok: true, image: layer };
    });
  });

  // The demo board: a sketch of a house in a garden over a sky picture, drawn by both demo users.
  function seedDemo() {
    const a = store.userByEmail('demo1@example.com');
    const b = store.userByEmail('demo2@example.com');
    if (!a || !b) return;
    const picture = encodePng(160, 90, (x, y) => {
      const t = y / 90;
      return [Math.round(120 + 100 * t), Math.round(180 + 50 * t), 255];
    });
    const id = newId('f');
    store.media.set(id, { contentType: 'image/png', data: picture, name: 'sky.png', public: false, chunkBytes: 0, chunkMs: 0,
      sha256: crypto.createHash('sha256').update(picture).digest('hex') });
    const at = (i) => new Date(Date.now() - (100 - i) * 60000).toISOString();
    board.images.push({ id: newId('wl'), userId: a.id, authorName: a.displayName, mediaUrl: `/api/media/file/${id}`,
      thumbUrl: null, x: 0.05, y: 0.04, width: 0.9, height: 0.22, rotation: 0, createdAt: at(0) });
    const line = (user, color, width, pts, i) => board.strokes.push({ id: newId('ws'), userId: user.id,
      authorName: user.displayName, points: pts.map(([x, y]) => ({ x, y })), color, width, tool: 'pen', createdAt: at(i) });
    line(a, '#795548', 5, [[0.25, 0.62], [0.25, 0.42], [0.75, 0.42], [0.75, 0.62], [0.25, 0.62]], 1);
    line(a, '#E53935', 5, [[0.2, 0.43], [0.5, 0.3], [0.8, 0.43]], 2);
    line(b, '#2196F3', 4, [[0.44, 0.62], [0.44, 0.52], [0.56, 0.52], [0.56, 0.62]], 3);
    const sun = [];
    for (let k = 0; k <= 24; k++) sun.push([0.8 + 0.06 * Math.cos((k / 24) * 2 * Math.PI), 0.12 + 0.028 * Math.sin((k / 24) * 2 * Math.PI)]);
    line(b, '#FFEB3B', 6, sun, 4);
    const grass = [];
    for (let k = 0; k <= 20; k++) grass.push([0.05 + k * 0.045, k % 2 ? 0.66 : 0.7]);
    line(b, '#4CAF50', 4, grass, 5);
  }

  if (ctx.config.seed) seedDemo();
};
