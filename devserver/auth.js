'use strict';
// Tokens of the development server. Access tokens have the JWT shape header.payload.signature
// (HMAC-SHA256, base64url) with an `exp` claim in seconds that the client reads. The signing key is
// random per process, so tokens never outlive the server. Refresh tokens are random and stored
// only as a hash.
const crypto = require('crypto');

function b64url(v) {
  return Buffer.from(typeof v === 'string' ? v : JSON.stringify(v)).toString('base64url');
}

function sha256(text) {
  return crypto.createHash('sha256').update(text).digest('hex');
}

module.exports = function createAuth(store, config) {
  const key = crypto.randomBytes(32);
  // Raised by the dev hook that expires tokens: every access token issued before is refused.
  let generation = 0;

  function sign(data) {
    return crypto.createHmac('sha256', key).update(data).digest('base64url');
  }

  function accessToken(userId, sessionId) {
    const now = Math.floor(Date.now() / 1000);
    const head = b64url({ alg: 'HS256', typ: 'JWT' });
    const body = b64url({ sub: userId, sid: sessionId, gen: generation, iat: now, exp: now + config.accessTtl, jti: crypto.randomBytes(6).toString('hex') });
    return `${head}.${body}.${sign(`${head}.${body}`)}`;
  }

  function issueTokens(user, sessionId) {
    const session = store.sessions.get(sessionId);
    const refreshToken = crypto.randomBytes(32).toString('base64url');
    if (session) session.refreshHash = sha256(refreshToken);
    return { accessToken: accessToken(user.id, sessionId), refreshToken, sessionId };
  }

  function verifyAccessToken(token) {
    if (typeof token !== 'string') return null;
    const parts = token.split('.');
    if (parts.length !== 3) return null;
    const expected = Buffer.from(sign(`${parts[0]}.${parts[1]}`));
    const actual = Buffer.from(parts[2]);
    if (expected.length !== actual.length || !crypto.timingSafeEqual(expected, actual)) return null;
    let claims;
    try {
      claims = JSON.parse(Buffer.from(parts[1], 'base64url').toString('utf8'));
    } catch {
      return null;
    }
    if (typeof claims.exp !== 'number' || claims.exp <= Math.floor(Date.now() / 1000)) return null;
    if (claims.gen !== generation) return null;
    const session = store.sessions.get(claims.sid);
    const user = store.users.get(claims.sub);
    if (!session || session.revoked || !user || !user.isActive) return null;
    return { userId: claims.sub, sessionId: claims.sid };
  }

  // Exchanges a refresh token for new tokens (rotating the refresh token). Null when refused.
  function refresh(refreshToken, device) {
    if (typeof refreshToken !== 'string' || !refreshToken) return null;
    const h = sha256(refreshToken);
    for (const s of store.sessions.values()) {
      if (!s.revoked && s.refreshHash === h) {
        const user = store.users.get(s.userId);
        if (!user || !user.isActive) return null;
        store.updateSessionDevice(s, device);
        return { user, session: s, tokens: issueTokens(user, s.id) };
      }
    }
    return null;
  }

  function bearerOf(req) {
    const h = req.get('authorization') || '';
    const m = /^Bearer\s+(.+)$/i.exec(h);
    return m ? m[1].trim() : null;
  }

  // Express middleware: 401 unless a valid bearer token is sent; sets req.user and req.session.
  function required(req, res, next) {
    const who = verifyAccessToken(bearerOf(req));
    if (!who) {
      res.status(401).json({ error: 'Unauthorized' });
      return;
    }
    req.user = store.users.get(who.userId);
    req.session = store.sessions.get(who.sessionId);
    req.session.lastSeenAt = new Date().toISOString();
    next();
  }

  function expireAll() {
    generation += 1;
  }

  return { issueTokens, verifyAccessToken, refresh, required, bearerOf, expireAll };
};
