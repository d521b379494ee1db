'use strict';
// /api/auth account calls: second factor (status, enrolment, enable, disable) and the password
// reset through a one-time token pushed to the account's signed-in devices.
//
// The second factor is a stand-in for TOTP: every enrolment accepts the one fixed code
// DEVSERVER_MFA_CODE (default "123456"), which the sign-in's code step then asks for too.
const crypto = require('crypto');
const { hashPassword } = require('../store');

const RESET_TTL_MS = 60 * 60 * 1000;
const ENROLL_TTL_MS = 10 * 60 * 1000;
const ISSUER = 'Vantrel';

function text(v) {
  return typeof v === 'string' ? v : '';
}

function sha256(s) {
  return crypto.createHash('sha256').update(s).digest('hex');
}

function sameText(a, b) {
  const x = Buffer.from(a);
  const y = Buffer.from(b);
  return x.length > 0 && x.length === y.length && crypto.timingSafeEqual(x, y);
}

function base32(bytes) {
  const alphabet = 'ABCDEFGHIJKLMNOPQRSTUVWXYZ234567';
  let bits = 0;
  let value = 0;
  let out = '';
  for (const b of bytes) {
    value = (value << 8) | b;
    bits += 8;
    while (bits >= 5) {
      out += alphabet[(value >>> (bits - 5)) & 31];
      bits -= 5;
    }
  }
  if (bits > 0) out += alphabet[(value << (5 - bits)) & 31];
  return out;
}

// The 77-byte enrolment record the authenticator scans: "TVRN", version 1, kind 1, 6 digits,
// 30 s period, issue time, secret length 20, issuer and label lengths, then secret, issuer and
// label padded with zeros.
function visualPayload(secret, label) {
  const issuer = Buffer.from(ISSUER);
  let name = Buffer.from(label);
  if (issuer.length + name.length > 38) name = name.subarray(0, 38 - issuer.length);
  const out = Buffer.alloc(77);
  out.write('TVRN', 0, 'ascii');
  out[4] = 1;
  out[5] = 1;
  out[6] = 6;
  out[7] = 30;
  out.writeBigUInt64BE(BigInt(Math.floor(Date.now() / 1000)), 8);
  out[16] = secret.length;
  out[17] = issuer.length;
  out[18] = name.length;
  secret.copy(out, 19);
  issuer.copy(out, 19 + secret.length);
  name.copy(out, 19 + secret.length + issuer.length);
  return out.toString('base64url');
}

module.exports = function (app, ctx) {
  const { store, auth } = ctx;
  const devCode = process.env.DEVSERVER_MFA_CODE || '123456';
  const enrolments = new Map(); // userId -> { expires }
  const resetTokens = new Map(); // sha256(token) -> { userId, expires }

  app.get('/api/auth/mfa/status', auth.required, (req, res) => {
    const u = req.user;
    res.json({ enabled: !!u.mfaCode, recoveryCodesRemaining: (u.recoveryCodes || []).length });
  });

  app.post('/api/auth/mfa/enroll', auth.required, (req, res) => {
    const u = req.user;
    if (u.mfaCode) return res.status(409).json({ error: 'Multi-factor authentication is already on.' });
    const secret = crypto.randomBytes(20);
    const expires = Date.now() + ENROLL_TTL_MS;
    enrolments.set(u.id, { expires });
    const payload = visualPayload(secret, u.email);
    res.json({
      secret: base32(secret),
      visualPayload: payload,
      tavrinUri: `tavrin://enroll?payload=${payload}`,
      expiresAt: new Date(expires).toISOString(),
    });
  });

  app.post('/api/auth/mfa/enable', auth.required, (req, res) => {
    const u = req.user;
    const e = enrolments.get(u.id);
    if (!e || e.expires < Date.now()) {
      enrolments.delete(u.id);
      return res.status(400).json({ error: 'Start the set-up again: the enrolment has expired.' });
    }
    if (!sameText(devCode, text((req.body || {}).code).trim())) return res.status(400).json({ error: 'Invalid code.' });
    enrolments.delete(u.id);
    const codes = Array.from({ length: 8 }, () => crypto.randomBytes(5).toString('hex'));
    u.mfaCode = devCode;
    u.recoveryCodes = codes.map(sha256);
    res.json({ recoveryCodes: codes });
  });

  app.post('/api/auth/mfa/disable', auth.required, (req, res) => {
    const u = req.user;
    const b = req.body || {};
    if (!u.mfaCode) return res.status(400).json({ error: 'Multi-factor authentication is not on.' });
    if (!store.checkPassword(u, text(b.password))) return res.status(401).json({ error: 'Wrong password.' });
    const code = text(b.code).trim();
    const recovery = (u.recoveryCodes || []).indexOf(sha256(code));
    if (!sameText(u.mfaCode, code) && recovery < 0) return res.status(400).json({ error: 'Invalid code.' });
    u.mfaCode = null;
    u.recoveryCodes = [];
    res.json({ ok: true });
  });

  // The same answer whether or not the account exists; a known account's signed-in sockets get
  // the token.
  app.post('/api/auth/forgot-password', (req, res) => {
    const user = store.userByEmail(text((req.body || {}).email));
    if (user && user.isActive) {
      const token = crypto.randomBytes(24).toString('base64url');
      const expires = Date.now() + RESET_TTL_MS;
      for (const [k, v] of resetTokens) if (v.userId === user.id) resetTokens.delete(k);
      resetTokens.set(sha256(token), { userId: user.id, expires });
      ctx.emitToUsers([user.id], 'auth:password-reset', { resetToken: token, expiresAt: new Date(expires).toISOString() });
    }
    res.json({ ok: true, message: 'If that account exists, a reset token was sent to its signed-in devices.' });
  });

  // One use per token; the e-mail, when given, must be the token's account.
  app.post('/api/auth/reset-password', (req, res) => {
    const b = req.body || {};
    const key = sha256(text(b.token).trim());
    const entry = resetTokens.get(key);
    const user = entry && store.users.get(entry.userId);
    const email = text(b.email).trim().toLowerCase();
    if (!entry || entry.expires < Date.now() || !user || (email && user.email !== email)) {
      return res.status(400).json({ error: 'The reset token is invalid or has expired.' });
    }
    const password = text(b.password);
    if (password.length < 8) return res.status(400).json({ error: 'The password must be at least 8 characters long.' });
    resetTokens.delete(key);
    user.password = hashPassword(password);
    res.json({ ok: true });
  });
};
