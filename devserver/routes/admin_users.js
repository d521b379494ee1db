'use strict';
// User administration for admins: POST /api/users {displayName, email, password} adds an account,
// PATCH /api/users/:id with {isActive} | {role} | {password} changes one. Everyone else gets 403.
// The founder's account is the founder's own: another admin cannot deactivate it, take its admin
// role or set its password; and no admin can take away their own admin role. Every change is
// pushed as `user:updated`.

const EMAIL = /^[^\s@]+@[^\s@]+\.[^\s@]+$/;

module.exports = function (app, ctx) {
  const { store, auth } = ctx;

  function adminOnly(req, res) {
    if (req.user && req.user.role === 'admin' && req.user.isActive) return true;
    res.status(403).json({ error: 'Administrators only.' });
    return false;
  }

  app.post('/api/users', auth.required, (req, res) => {
    if (!adminOnly(req, res)) return;
    const b = req.body || {};
    const displayName = typeof b.displayName === 'string' ? b.displayName.trim() : '';
    const email = typeof b.email === 'string' ? b.email.trim().toLowerCase() : '';
    if (!displayName || displayName.length > 64) return res.status(400).json({ error: 'Display name must be 1 to 64 characters.' });
    if (!EMAIL.test(email) || email.length > 254) return res.status(400).json({ error: 'Enter a valid email address.' });
    if (typeof b.password !== 'string' || b.password.length < 8) {
      return res.status(400).json({ error: 'Password must be at least 8 characters.' });
    }
    if (store.userByEmail(email)) return res.status(409).json({ error: 'A user with this email already exists.' });
    const user = store.createUser({ email, password: b.password, displayName });
    const pub = store.publicUser(user);
    ctx.io.emit('user:updated', { user: pub });
    res.status(201).json({ user: pub });
  });

  app.patch('/api/users/:id', auth.required, (req, res) => {
    if (!adminOnly(req, res)) return;
    const target = store.users.get(req.params.id);
    if (!target) return res.status(404).json({ error: 'User not found.' });
    const b = req.body || {};
    const keys = ['isActive', 'role', 'password'].filter((k) => k in b);
    if (keys.length !== 1) return res.status(400).json({ error: 'Send exactly one of isActive, role or password.' });
    const self = target.id === req.user.id;
    if (target.isFounder && !self) return res.status(403).json({ error: "Only the founder can change the founder's account." });
    if ('isActive' in b) {
      if (typeof b.isActive !== 'boolean') return res.status(400).json({ error: 'isActive must be true or false.' });
      target.isActive = b.isActive;
    } else if ('role' in b) {
      if (b.role !== 'admin' && b.role !== 'user') return res.status(400).json({ error: 'role must be admin or user.' });
      if (self && b.role !== 'admin') return res.status(403).json({ error: 'You cannot remove your own admin role.' });
      target.role = b.role;
    } else {
      const password = typeof b.password === 'string' ? b.password : '';
      if (password.length < 8) return res.status(400).json({ error: 'Password must be at least 8 characters.' });
      store.setPassword(target, password);
    }
    const pub = store.publicUser(target);
    ctx.io.emit('user:updated', { user: pub });
    res.json({ user: pub });
  });
};
