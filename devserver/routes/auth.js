'use strict';
// /api/auth: setup check, first-admin registration, sign-in with optional second factor, token
// refresh, sign-out, profile and signed-in sessions.
const crypto = require('crypto');

function text(v) {
  return typeof v === 'string' ? v : '';
}

function deviceOf(body) {
  return { platform: body.platform, deviceLabel: body.deviceLabel, clientLabel: body.clientLabel };
}

module.exports = function (app, ctx) {
  const { store, auth, config } = ctx;
  const challenges = new Map(); // challenge -> { userId, device, expires }

  function signedIn(user, device) {
    const session = store.createSession(user.id, device);
    const tokens = auth.issueTokens(user, session.id);
    return { user: store.publicUser(user), ...tokens };
  }

  app.get('/api/auth/status', (req, res) => {
    res.json({ needsSetup: store.needsSetup() });
  });

  app.post('/api/auth/register', (req, res) => {
    const b = req.body || {};
    if (!store.needsSetup()) return res.status(403).json({ error: 'Setup is already complete.' });
    const email = text(b.email).trim();
    const password = text(b.password);
    if (!email.includes('@')) return res.status(400).json({ error: 'A valid e-mail address is required.' });
    if (password.length < 8) return res.status(400).json({ error: 'The password must be at least 8 characters long.' });
    const user = store.createUser({ email, password, displayName: text(b.displayName).trim() || email, role: 'admin', isFounder: true });
    res.json(signedIn(user, deviceOf(b)));
  });

  app.post('/api/auth/login', (req, res) => {
    const b = req.body || {};
    const user = store.userByEmail(b.email);
    if (!user || !store.checkPassword(user, text(b.password))) {
      return res.status(401).json({ error: 'Invalid e-mail or password.' });
    }
    if (!user.isActive) return res.status(403).json({ error: 'This account is disabled.' });
    if (user.mfaCode) {
      const challenge = crypto.randomBytes(18).toString('base64url');
      const expires = Date.now() + 5 * 60 * 1000;
      challenges.set(challenge, { userId: user.id, device: deviceOf(b), expires });
      return res.json({ mfaRequired: true, challenge, expiresAt: new Date(expires).toISOString() });
    }
    res.json(signedIn(user, deviceOf(b)));
  });

  app.post('/api/auth/mfa/verify', (req, res) => {
    const b = req.body || {};
    const c = challenges.get(text(b.challenge));
    if (!c || c.expires < Date.now()) {
      challenges.delete(text(b.challenge));
      return res.status(401).json({ error: 'The sign-in request has expired. Sign in again.' });
    }
    const user = store.users.get(c.userId);
    const code = text(b.code).trim();
    const expected = Buffer.from(user.mfaCode || '');
    const actual = Buffer.from(code);
    if (expected.length === 0 || expected.length !== actual.length || !crypto.timingSafeEqual(expected, actual)) {
      return res.status(401).json({ error: 'Invalid code.' });
    }
    challenges.delete(text(b.challenge));
    res.json(signedIn(user, c.device));
  });

  app.post('/api/auth/refresh', (req, res) => {
    ctx.counters.refresh += 1;
    const b = req.body || {};
    const answer = () => {
      if (config.refreshFailure) {
        return res.status(config.refreshFailure).json({ error: 'Refresh refused (dev hook).' });
      }
      const r = auth.refresh(b.refreshToken, deviceOf(b));
      if (!r) return res.status(401).json({ error: 'Invalid refresh token.' });
      const body = { accessToken: r.tokens.accessToken, sessionId: r.session.id };
      if (config.refreshOmitsToken) {
        // Keep the old refresh token valid, as a server that does not rotate would.
        r.session.refreshHash = crypto.createHash('sha256').update(b.refreshToken).digest('hex');
      } else {
        body.refreshToken = r.tokens.refreshToken;
      }
      return res.json(body);
    };
    if (config.refreshDelayMs > 0) setTimeout(answer, config.refreshDelayMs);
    else answer();
  });

  app.post('/api/auth/logout', auth.required, (req, res) => {
    req.session.revoked = true;
    res.json({ ok: true });
  });

  app.get('/api/auth/me', auth.required, (req, res) => {
    res.json({ user: store.publicUser(req.user) });
  });

  app.get('/api/auth/sessions', auth.required, (req, res) => {
    const sessions = store.activeSessions(req.user.id).map((s) => store.publicSession(s, req.session.id));
    res.json({ sessions });
  });

  app.delete('/api/auth/sessions', auth.required, (req, res) => {
    const keepCurrent = req.query.exceptCurrent === 'true';
    for (const s of store.activeSessions(req.user.id)) {
      if (!(keepCurrent && s.id === req.session.id)) s.revoked = true;
    }
    res.json({ ok: true });
  });

  app.delete('/api/auth/sessions/:id', auth.required, (req, res) => {
    const s = store.sessions.get(req.params.id);
    if (!s || s.userId !== req.user.id || s.revoked) return res.status(404).json({ error: 'Session not found.' });
    s.revoked = true;
    res.json({ ok: true });
  });
};
