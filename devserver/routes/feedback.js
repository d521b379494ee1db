'use strict';
// /api/feedback: bug reports and feature requests (tickets). Users see their own tickets,
// administrators every ticket. Changes are pushed as `feedback:changed` to the author and admins.
const { newId } = require('../store');

module.exports = function (app, ctx) {
  const { store, auth } = ctx;
  if (!store.tickets) store.tickets = new Map(); // id -> ticket (server form)
  // Test switch: announce a created ticket over the socket before the HTTP answer leaves.
  ctx.feedbackPushFirst = false;

  function visible(t, user) {
    return user.role === 'admin' || t.userId === user.id;
  }
  function audience(t) {
    const ids = new Set([t.userId]);
    for (const u of store.users.values()) if (u.role === 'admin') ids.add(u.id);
    return [...ids];
  }
  // Resolving, reopening and deleting belong to users with the founder flag.
  function requireFounder(req, res) {
    if (req.user.isFounder === true) return true;
    res.status(403).json({ error: 'Only founders can change tickets.' });
    return false;
  }
  function findTicket(req, res) {
    const t = store.tickets.get(req.params.id);
    if (!t || !visible(t, req.user)) {
      res.status(404).json({ error: 'Ticket not found.' });
      return null;
    }
    return t;
  }
  function publish(t) {
    ctx.emitToUsers(audience(t), 'feedback:changed', { ticket: t });
  }
  function create(user, kind, body, media, summary) {
    const now = store.stamp();
    const t = {
      id: newId('t'),
      userId: user.id,
      authorName: user.displayName,
      kind,
      body,
      summary: summary || null,
      media: media || null,
      status: 'open',
      resolvedBuildVersion: null,
      createdAt: now,
      updatedAt: now,
      resolvedAt: null,
    };
    store.tickets.set(t.id, t);
    return t;
  }
  function answerCreated(res, t) {
    if (ctx.feedbackPushFirst) {
      publish(t);
      // Give the push a head start over the HTTP answer.
      setTimeout(() => res.json({ ticket: t }), 150);
    } else {
      res.json({ ticket: t });
      publish(t);
    }
  }

  app.get('/api/feedback', auth.required, (req, res) => {
    const list = [...store.tickets.values()].filter((t) => visible(t, req.user));
    list.sort((a, b) => String(b.createdAt).localeCompare(String(a.createdAt)));
    res.json({ tickets: list });
  });

  app.post('/api/feedback', auth.required, (req, res) => {
    const b = req.body || {};
    if (b.kind !== 'bug' && b.kind !== 'feature') return res.status(400).json({ error: 'kind must be "bug" or "feature".' });
    if (typeof b.body !== 'string' || !b.body.trim()) return res.status(400).json({ error: 'body is required.' });
    let media = null;
    if (b.media && typeof b.media === 'object') {
      if (typeof b.media.url !== 'string' || !b.media.url) return res.status(400).json({ error: 'media.url is required.' });
      media = { url: b.media.url };
      for (const k of ['thumbUrl', 'mimeType', 'name']) if (typeof b.media[k] === 'string') media[k] = b.media[k];
    }
    answerCreated(res, create(req.user, b.kind, b.body, media));
  });

  app.post('/api/feedback/from-debug', auth.required, (req, res) => {
    const entries = (req.body || {}).entries;
    if (!Array.isArray(entries) || entries.length === 0) return res.status(400).json({ error: 'entries are required.' });
    const lines = entries.map((e) => (e && typeof e === 'object' ? String(e.message || e.text || JSON.stringify(e)) : String(e)));
    const body = lines.join('\n').slice(0, 4000);
    answerCreated(res, create(req.user, 'bug', body, null, `Device issue log (${entries.length})`));
  });

  app.get('/api/feedback/:id', auth.required, (req, res) => {
    const t = findTicket(req, res);
    if (t) res.json({ ticket: t });
  });

  app.patch('/api/feedback/:id/resolve', auth.required, (req, res) => {
    if (!requireFounder(req, res)) return;
    const t = findTicket(req, res);
    if (!t) return;
    const v = (req.body || {}).buildVersion;
    const now = store.stamp();
    Object.assign(t, { status: 'resolved', resolvedBuildVersion: typeof v === 'string' && v.trim() ? v.trim() : null, resolvedAt: now, updatedAt: now });
    res.json({ ticket: t });
    publish(t);
  });

  app.patch('/api/feedback/:id/reopen', auth.required, (req, res) => {
    if (!requireFounder(req, res)) return;
    const t = findTicket(req, res);
    if (!t) return;
    Object.assign(t, { status: 'open', resolvedBuildVersion: null, resolvedAt: null, updatedAt: store.stamp() });
    res.json({ ticket: t });
    publish(t);
  });

  app.delete('/api/feedback/:id', auth.required, (req, res) => {
    if (!requireFounder(req, res)) return;
    const t = findTicket(req, res);
    if (!t) return;
    store.tickets.delete(t.id);
    ctx.emitToUsers(audience(t), 'feedback:changed', { deleted: true, ticketId: t.id });
    res.json({ ok: true });
  });

  // `npm start` shows a newcomer tickets in every state (the tests start without them).
  if (process.env.DEVSERVER_DEMO_TICKETS === '1') {
    const users = [...store.users.values()];
    const [one, two] = [users[0], users[1] || users[0]];
    if (one) {
      const bug = create(two, 'bug', 'The chat list jumps to the top when a new message arrives while I scroll.', null,
        'Chat list jumps while scrolling');
      const feature = create(one, 'feature', 'Let me pin more than one message in a group chat.', null, null);
      const fixed = create(two, 'bug', 'Voice messages stop after 60 seconds.', null, 'Voice messages cut at 60 s');
      Object.assign(fixed, { status: 'resolved', resolvedBuildVersion: 'v2.8.2-260930', resolvedAt: store.stamp() });
      const done = create(one, 'feature', 'A dark theme for the journal.', null, 'Dark journal theme');
      Object.assign(done, { status: 'resolved', resolvedBuildVersion: null, resolvedAt: store.stamp() });
      void bug; void feature;
    }
  }
};
