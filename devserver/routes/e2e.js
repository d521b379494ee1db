'use strict';
// /api/e2e: key bundles (one per device of an account, all of the same account identity) and the
// per-conversation end-to-end switch. Envelopes travel inside messages and are stored as sent.
module.exports = function (app, ctx) {
  const { store, auth } = ctx;
  // user id -> { identityPublicKey, identityNickname, bundles: Map(deviceId -> bundle) }
  const accounts = new Map();
  // The key-upload bodies as received (JSON text, keys in arrival order), newest last.
  let keyUploads = [];

  // 32 raw bytes, standard base64; a 33-byte key with the 0x05 type prefix loses it.
  function normalizeKey(b64) {
    if (typeof b64 !== 'string' || !b64) return null;
    const buf = Buffer.from(b64.replace(/-/g, '+').replace(/_/g, '/'), 'base64');
    if (buf.length === 33 && buf[0] === 5) return buf.subarray(1).toString('base64');
    return buf.length === 32 ? buf.toString('base64') : null;
  }

  app.post('/api/e2e/keys', auth.required, (req, res) => {
    const b = req.body || {};
    keyUploads.push({ userId: req.user.id, json: JSON.stringify(b) });
    if (keyUploads.length > 50) keyUploads.shift();
    const identity = normalizeKey(b.identityPublicKey);
    if (!identity || typeof b.deviceId !== 'string' || !b.deviceId) {
      return res.status(400).json({ error: 'deviceId and a 32-byte identityPublicKey are required.' });
    }
    let account = accounts.get(req.user.id);
    if (account && account.identityPublicKey !== identity) {
      if (b.allowIdentityReplace !== true) {
        return res.status(409).json({ error: 'The account already has another identity key.' });
      }
      account = null;
    }
    if (!account) {
      account = { identityPublicKey: identity, identityNickname: null, bundles: new Map() };
      accounts.set(req.user.id, account);
    }
    const bundle = {
      deviceId: b.deviceId,
      identityPublicKey: b.identityPublicKey,
      signedPreKey: b.signedPreKey,
      signedPreKeyId: b.signedPreKeyId,
      signedPreKeySignature: b.signedPreKeySignature,
      oneTimePreKeys: Array.isArray(b.oneTimePreKeys) ? b.oneTimePreKeys : [],
      updatedAt: new Date().toISOString(),
    };
    account.bundles.set(b.deviceId, bundle);
    const out = { ok: true };
    if (account.identityNickname) out.identityNickname = account.identityNickname;
    res.json(out);
  });

  app.get('/api/e2e/keys/me', auth.required, (req, res) => {
    const account = accounts.get(req.user.id);
    if (!account) return res.json({ published: false });
    const newest = [...account.bundles.values()].sort((a, b) => b.updatedAt.localeCompare(a.updatedAt))[0];
    const out = { published: true, identityPublicKey: account.identityPublicKey, deviceId: newest ? newest.deviceId : null };
    if (account.identityNickname) out.identityNickname = account.identityNickname;
    res.json(out);
  });

  app.get('/api/e2e/keys/:userId', auth.required, (req, res) => {
    if (!store.users.has(req.params.userId)) return res.status(404).json({ error: 'User not found.' });
    const account = accounts.get(req.params.userId);
    res.json({ bundles: account ? [...account.bundles.values()] : [] });
  });

  function toggle(on) {
    return (req, res) => {
      const conv = store.conversations.get(req.params.id);
      if (!store.isMember(conv, req.user.id)) return res.status(404).json({ error: 'Conversation not found.' });
      if (conv.type === 'group') return res.status(400).json({ error: 'Groups are not end-to-end encrypted.' });
      conv.e2eEnabled = on;
      for (const uid of conv.members) {
        ctx.emitToUsers([uid], 'conversation:updated', { conversation: store.publicConversation(conv, uid) });
      }
      res.json({ conversation: store.publicConversation(conv, req.user.id) });
    };
  }
  app.post('/api/e2e/conversations/:id/enable', auth.required, toggle(true));
  app.post('/api/e2e/conversations/:id/disable', auth.required, toggle(false));

  // Dev hooks (tests only): the key-upload log; forgetting the keys of one account or of all.
  app.get('/api/dev/e2e/key-uploads', (req, res) => res.json({ uploads: keyUploads }));

  app.post('/api/dev/e2e/reset', (req, res) => {
    keyUploads = [];
    const b = req.body || {};
    const user = b.email ? store.userByEmail(b.email) : null;
    if (user) accounts.delete(user.id);
    else accounts.clear();
    res.json({ ok: true });
  });
};
