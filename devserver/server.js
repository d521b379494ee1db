'use strict';
// Vantrel development server: an in-memory stand-in for the chat server, for local runs and the
// integration tests. It listens on the loopback interface only.
const fs = require('fs');
const http = require('http');
const path = require('path');
const express = require('express');
const { Server } = require('socket.io');
const { Store } = require('./store');
const createAuth = require('./auth');

function intEnv(name, fallback) {
  const v = Number.parseInt(process.env[name] || '', 10);
  return Number.isFinite(v) ? v : fallback;
}

const config = {
  port: intEnv('PORT', 8787),
  accessTtl: intEnv('DEVSERVER_ACCESS_TTL', 900),
  demoPassword: process.env.DEVSERVER_DEMO_PASSWORD || 'vantrel-demo',
  seed: process.env.DEVSERVER_SEED !== '0',
  extraConversations: intEnv('DEVSERVER_SEED_CONVERSATIONS', 0),
  hostileConversations: process.env.DEVSERVER_SEED_HOSTILE === '1', // the extra chats at hostile sizes
  // Runtime switches the /api/dev hooks change.
  force426: false,
  minClientVersion: process.env.DEVSERVER_MIN_CLIENT_VERSION || null,
  liveClientVersion: process.env.DEVSERVER_LIVE_CLIENT_VERSION || null, // the newest published client
  refreshFailure: null,        // null, or a status the refresh answers with
  refreshOmitsToken: false,    // the refresh answer leaves out `refreshToken`
  refreshDelayMs: 0,           // the refresh answers this much later
  paused: false,               // requests wait until resumed
  responseDelayMs: 0,          // every non-dev request waits this long
  sendDelayMs: 0,              // every non-dev JSON answer is made at once but sent this much later
  modelDelayMs: 0,             // translate / transcribe wait this long
  flags: { kittenModuleEnabled: true, issuesUiEnabled: true, diagnosticMenuEnabled: true, minClientVersion: null },
};

const store = new Store({ seed: config.seed, demoPassword: config.demoPassword, extraConversations: config.extraConversations,
  hostileConversations: config.hostileConversations });
const auth = createAuth(store, config);

const app = express();
app.disable('x-powered-by');
app.set('etag', false);
const server = http.createServer(app);
const io = new Server(server, { cors: { origin: false } });

const ctx = {
  store,
  auth,
  io,
  config,
  // What the tests may inspect: one line per request, no secrets (only whether a credential came).
  requests: [],
  counters: { refresh: 0 },
  held: [],
  // Realtime pushes go to one room per user, "user:<id>" (socket.js joins sockets to it).
  emitToUsers(userIds, event, payload) {
    for (const id of userIds) io.to(`user:${id}`).emit(event, payload);
  },
  isOnline(userId) {
    const room = io.sockets.adapter.rooms.get(`user:${userId}`);
    return !!room && room.size > 0;
  },
};

function parseSemver(v) {
  const m = /^v?(\d+)\.(\d+)\.(\d+)/.exec(String(v || '').trim());
  return m ? Number(m[1]) * 10000 + Number(m[2]) * 100 + Number(m[3]) : null;
}

app.use((req, res, next) => {
  const url = new URL(req.originalUrl, 'http://x');
  ctx.requests.push({
    method: req.method,
    path: url.pathname,
    // The query without its credential (media links carry the token there).
    query: Object.fromEntries([...url.searchParams].filter(([k]) => k !== 'token')),
    hasAuthorization: !!req.get('authorization'),
    hasTokenQuery: url.searchParams.has('token'),
    appVersion: req.get('x-app-version') || null,
    at: new Date().toISOString(),
  });
  if (ctx.requests.length > 2000) ctx.requests.splice(0, 1000);
  next();
});

// Simulated slowness and outages (never for the dev hooks themselves).
app.use((req, res, next) => {
  if (req.path.startsWith('/api/dev/')) return next();
  if (config.sendDelayMs > 0) {
    // The answer as it is now, reaching the client after what happens meanwhile.
    const ms = config.sendDelayMs;
    const send = res.json.bind(res);
    res.json = (body) => {
      const frozen = JSON.parse(JSON.stringify(body));
      setTimeout(() => send(frozen), ms);
      return res;
    };
  }
  const go = () => (config.responseDelayMs > 0 ? setTimeout(next, config.responseDelayMs) : next());
  if (config.paused) ctx.held.push(go);
  else go();
});

// Client cutoff: 426 for builds below the minimum, or for everything while forced.
app.use((req, res, next) => {
  // The release downloads stay reachable: they are the way out of the cutoff.
  if (req.path.startsWith('/api/dev/') || req.path === '/api/app-config/client-policy' || req.path.startsWith('/downloads/')) return next();
  const min = config.minClientVersion;
  const have = parseSemver(req.get('x-app-version'));
  const below = min && have !== null && have < parseSemver(min);
  if (config.force426 || below) {
    res.status(426).json({ error: 'Please update the app to continue.', code: 'CLIENT_UPDATE_REQUIRED', minClientVersion: min || '99.0.0' });
    return;
  }
  next();
});

// The journal's set-up hook takes sealed items as large as a hostile account could store.
app.use('/api/dev/journal', express.json({ limit: '64mb' }));
app.use(express.json({ limit: '10mb' }));

const routesDir = path.join(__dirname, 'routes');
for (const f of fs.readdirSync(routesDir).filter((n) => n.endsWith('.js')).sort()) {
  require(path.join(routesDir, f))(app, ctx);
}
if (fs.existsSync(path.join(__dirname, 'socket.js'))) {
  require('./socket.js')(io, ctx);
}

app.use('/api', (req, res) => res.status(404).json({ error: 'Not found' }));
// Malformed JSON bodies and other thrown errors.
// eslint-disable-next-line no-unused-vars
app.use((err, req, res, next) => {
  const status = err.status || err.statusCode || 500;
  res.status(status).json({ error: status === 500 ? 'Internal server error' : err.message });
});

server.listen(config.port, '127.0.0.1', () => {
  const { port } = server.address();
  process.stdout.write(`devserver listening on http://127.0.0.1:${port}\n`);
});

function shutdown() {
  io.close();
  server.close(() => process.exit(0));
  setTimeout(() => process.exit(0), 500).unref();
}
process.on('SIGTERM', shutdown);
process.on('SIGINT', shutdown);

module.exports = { app, server, ctx };
