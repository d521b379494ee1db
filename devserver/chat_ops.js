'use strict';
// The realtime chat requests as plain functions of (user id, payload) answering the
// acknowledgement object ({ok:true, ...} or {ok:false, error}), so the socket handlers and the
// dev hooks that act as another user run the same code. Pushes go through ctx.emitToUsers.
const { EFFECTS, makeTombstone } = require('./chat_rules');

const NUDGE_COOLDOWN_MS = 30000;

function createChatOps(ctx) {
  const { store } = ctx;
  const nudgeTimes = new Map();
  // Live location sessions by id: who shares, into which message, how many updates came.
  const liveSessions = new Map();
  store.liveSessions = liveSessions;
  let liveCounter = 0;
  const newLiveId = () => `live_${Date.now().toString(36)}_${(liveCounter += 1)}`;
  const now = () => new Date().toISOString();

  function memberConversation(userId, conversationId) {
    const conv = typeof conversationId === 'string' ? store.conversations.get(conversationId) : null;
    return store.isMember(conv, userId) ? conv : null;
  }

  function pushConversation(conv) {
    for (const uid of conv.members) {
      ctx.emitToUsers([uid], 'conversation:updated', { conversation: store.publicConversation(conv, uid) });
    }
  }

  // A new message's conversation, pushed beside it unless a test switched that off (a server
  // that sends only the message).
  function pushAfterMessage(conv) {
    if (ctx.config.messagePushesConversation !== false) pushConversation(conv);
  }

  // The message the user may change: a member's message, and for `own` one they sent.
  function target(userId, p, { own }) {
    const found = store.findMemberMessage(userId, p.messageId);
    if (!found) return { error: { ok: false, error: 'Message not found.' } };
    if (found.message.deleted) return { error: { ok: false, error: 'Message was deleted.' } };
    if (own && found.message.senderId !== userId) return { error: { ok: false, error: 'Not allowed.' } };
    return found;
  }

  // The push carries who sent it and where, as a background listener without the lists needs
  // them for its title; the stored message stays as it is.
  function withContext(conv, message) {
    const sender = store.users.get(message.senderId);
    const isGroup = conv.type === 'group';
    return {
      ...message,
      isGroup,
      sender: sender ? { id: sender.id, displayName: sender.displayName } : undefined,
      conversation: { id: conv.id, name: conv.name || '', isGroup },
    };
  }

  // A new message reaches the members whose sockets are connected now: they get it with their
  // delivery receipt, and the sender hears of each one.
  function relayNew(conv, message) {
    const online = conv.members.filter((m) => m !== message.senderId && ctx.isOnline(m));
    const reached = online.filter((m) => store.addReceipt(message, 'delivered', m));
    ctx.emitToUsers(conv.members, 'message:new', { message: withContext(conv, message) });
    for (const uid of reached) tellDelivered(conv, message, uid);
  }

  // The sender hears of a delivery receipt the message just gained.
  function tellDelivered(conv, message, userId) {
    const r = message.deliveredTo.find((x) => x.userId === userId);
    ctx.emitToUsers([message.senderId], 'receipt:delivered',
      { conversationId: conv.id, messageId: message.id, userId, at: r.at });
  }

  // A delivery to `userId`: recorded once, and then told to the sender.
  function deliver(conv, message, userId) {
    if (store.addReceipt(message, 'delivered', userId)) tellDelivered(conv, message, userId);
  }

  function changed(conv, event, message, extra = {}) {
    ctx.emitToUsers(conv.members, event, { message, ...extra });
    return { ok: true, message };
  }

  const ops = {
    'message:send'(userId, p) {
      const conv = memberConversation(userId, p.conversationId);
      if (!conv) return { ok: false, error: 'Conversation not found.' };
      if (p.text !== undefined && p.text !== null && typeof p.text !== 'string') {
        return { ok: false, error: 'text must be a string.' };
      }
      const { message, created } = store.addMessage(conv.id, userId, p);
      if (created) {
        relayNew(conv, message);
        pushAfterMessage(conv);
      }
      return { ok: true, message, clientSendId: message.clientSendId, duplicate: !created };
    },

    'message:edit'(userId, p) {
      const t = target(userId, p, { own: true });
      if (t.error) return t.error;
      if (typeof p.text !== 'string') return { ok: false, error: 'text must be a string.' };
      const m = t.message;
      m.text = p.text;
      if (p.encrypted === true) m.encrypted = true;
      if (typeof p.ciphertext === 'string') m.ciphertext = p.ciphertext;
      if (p.e2eHeader && typeof p.e2eHeader === 'object') m.e2eHeader = p.e2eHeader;
      m.editedAt = now();
      return changed(t.conv, 'message:edited', m);
    },

    // The sender, or an admin of a group, deletes a message for everyone.
    'message:delete'(userId, p) {
      const found = store.findMemberMessage(userId, p.messageId);
      if (!found) return { ok: false, error: 'Message not found.' };
      const { conv, message } = found;
      const isAdmin = conv.type === 'group' && conv.admins.includes(userId);
      if (message.senderId !== userId && !isAdmin) return { ok: false, error: 'Not allowed.' };
      if (!message.deleted) {
        makeTombstone(message);
        ctx.emitToUsers(conv.members, 'message:deleted', { conversationId: conv.id, messageId: message.id });
      }
      return { ok: true };
    },

    // One reaction per user: the same emoji again takes it back, another one replaces it.
    'message:react'(userId, p) {
      const t = target(userId, p, { own: false });
      if (t.error) return t.error;
      const emoji = typeof p.emoji === 'string' ? p.emoji.trim() : '';
      if (!emoji || emoji.length > 32) return { ok: false, error: 'emoji is required.' };
      const m = t.message;
      const mine = m.reactions.find((r) => r.userId === userId);
      m.reactions = m.reactions.filter((r) => r.userId !== userId);
      if (!mine || mine.emoji !== emoji) m.reactions.push({ userId, emoji, at: now() });
      // Who reacted with what, so a notification can tell the message's author.
      return changed(t.conv, 'message:reacted', m, { reactedBy: userId, emoji });
    },

    'message:stickerSize'(userId, p) {
      const t = target(userId, p, { own: true });
      if (t.error) return t.error;
      if (typeof p.size !== 'number' || !Number.isFinite(p.size)) return { ok: false, error: 'size must be a number.' };
      const size = Math.min(240, Math.max(80, p.size));
      const m = t.message;
      m.stickerSize = size;
      if (m.sticker) m.sticker = { ...m.sticker, size };
      return changed(t.conv, 'message:edited', m);
    },

    'message:bubbleEffect'(userId, p) {
      const t = target(userId, p, { own: true });
      if (t.error) return t.error;
      if (!EFFECTS.includes(p.bubbleEffect)) return { ok: false, error: 'Unknown bubble effect.' };
      t.message.bubbleEffect = p.bubbleEffect;
      return changed(t.conv, 'message:edited', t.message);
    },

    'receipt:read'(userId, p) {
      const conv = memberConversation(userId, p.conversationId);
      if (!conv) return { ok: false, error: 'Conversation not found.' };
      const until = typeof p.untilMessageId === 'string' ? p.untilMessageId : null;
      const undelivered = new Set((store.messages.get(conv.id) || [])
        .filter((m) => !m.deliveredTo.some((r) => r.userId === userId)));
      const marked = store.markRead(conv.id, userId, until);
      const payload = { conversationId: conv.id, userId, at: now() };
      if (until) payload.untilMessageId = until;
      // Reading a message delivers it too: its senders hear that first.
      const senders = new Set(marked.filter((m) => undelivered.has(m)).map((m) => m.senderId));
      for (const sender of senders) ctx.emitToUsers([sender], 'receipt:delivered', { conversationId: conv.id, userId, at: payload.at });
      if (marked.length) ctx.emitToUsers(conv.members.filter((m) => m !== userId), 'receipt:read', payload);
      return { ok: true, updated: marked.length };
    },

    'receipt:delivered'(userId, p) {
      const conv = memberConversation(userId, p.conversationId);
      if (!conv) return { ok: false, error: 'Conversation not found.' };
      const m = typeof p.messageId === 'string' ? store.findMessage(conv.id, p.messageId) : null;
      if (!m) return { ok: false, error: 'Message not found.' };
      deliver(conv, m, userId);
      return { ok: true };
    },

    // A nudge to the other members, at most one per sender and conversation every 30 s.
    'nudge:send'(userId, p) {
      const conv = memberConversation(userId, p.conversationId);
      if (!conv) return { ok: false, error: 'Conversation not found.' };
      const key = `${userId}|${conv.id}`;
      const at = Date.now();
      const last = nudgeTimes.get(key);
      if (last !== undefined && at - last < NUDGE_COOLDOWN_MS) {
        return { ok: false, error: 'Nudge cooldown', retryInMs: NUDGE_COOLDOWN_MS - (at - last) };
      }
      nudgeTimes.set(key, at);
      ctx.emitToUsers(conv.members.filter((m) => m !== userId), 'nudge:received',
        { conversationId: conv.id, fromUserId: userId, at: now() });
      return { ok: true };
    },

    // Live location: the server keeps one session per share and one chat message whose
    // location it changes; each answer carries the message as it now stands.
    'location:live:start'(userId, p) {
      const conv = memberConversation(userId, p.conversationId);
      if (!conv) return { ok: false, error: 'Conversation not found.' };
      const duration = Number(p.durationSec);
      if (!Number.isInteger(duration) || duration < 1 || duration > 86400) {
        return { ok: false, error: 'durationSec must be a whole number of seconds.' };
      }
      const at = Date.now();
      let location;
      let extra = {};
      if (p.encrypted === true) {
        if (typeof p.ciphertext !== 'string') return { ok: false, error: 'ciphertext is required.' };
        location = { isLive: true };
        extra = { encrypted: true, ciphertext: p.ciphertext, e2eHeader: p.e2eHeader };
      } else {
        if (!Number.isFinite(p.lat) || !Number.isFinite(p.lng)) return { ok: false, error: 'lat and lng are required.' };
        location = { lat: p.lat, lng: p.lng, label: typeof p.label === 'string' ? p.label : 'Live location' };
        for (const k of ['accuracy', 'altitude', 'speed', 'heading']) if (Number.isFinite(p[k])) location[k] = p[k];
        location.isLive = true;
      }
      const sessionId = newLiveId();
      location.sessionId = sessionId;
      location.capturedAt = new Date(at).toISOString();
      location.updatedAt = location.capturedAt;
      location.expiresAt = new Date(at + duration * 1000).toISOString();
      const { message } = store.addMessage(conv.id, userId, { type: 'location', location, ...extra });
      liveSessions.set(sessionId, { userId, conversationId: conv.id, messageId: message.id, start: { ...p }, updates: 0, stopped: false });
      relayNew(conv, message);
      pushAfterMessage(conv);
      return { ok: true, sessionId, message };
    },

    'location:live:update'(userId, p) {
      const live = typeof p.sessionId === 'string' ? liveSessions.get(p.sessionId) : null;
      if (!live || live.userId !== userId) return { ok: false, error: 'Live session not found.' };
      const m = store.findMessage(live.conversationId, live.messageId);
      if (!m || live.stopped) return { ok: false, error: 'Live session ended.' };
      const loc = { ...(m.location || {}) };
      if (p.encrypted === true) {
        if (typeof p.ciphertext === 'string') m.ciphertext = p.ciphertext;
        if (p.e2eHeader && typeof p.e2eHeader === 'object') m.e2eHeader = p.e2eHeader;
      } else {
        if (!Number.isFinite(p.lat) || !Number.isFinite(p.lng)) return { ok: false, error: 'lat and lng are required.' };
        loc.lat = p.lat;
        loc.lng = p.lng;
        for (const k of ['accuracy', 'speed', 'heading']) {
          if (Number.isFinite(p[k])) loc[k] = p[k];
          else delete loc[k];
        }
      }
      loc.updatedAt = now();
      m.location = loc;
      live.updates += 1;
      live.last = { ...p };
      return changed({ members: store.conversations.get(live.conversationId).members }, 'message:edited', m);
    },

    // Ends the sender's own live location share: its message keeps its place and gains endedAt.
    // Only the user who shares it may end it; a session already ended answers its message again.
    // Shares started here are found by their session; seeded ones by their message.
    'location:live:stop'(userId, p) {
      if (typeof p.sessionId !== 'string' || !p.sessionId) return { ok: false, error: 'sessionId is required.' };
      const live = liveSessions.get(p.sessionId);
      if (live) {
        if (live.userId !== userId) return { ok: false, error: 'Live session not found.' };
        const m = store.findMessage(live.conversationId, live.messageId);
        live.stopped = true;
        if (!m) return { ok: true };
        if (!m.location || !m.location.endedAt) m.location = { ...(m.location || {}), endedAt: now() };
        return changed({ members: store.conversations.get(live.conversationId).members }, 'message:edited', m);
      }
      for (const conv of store.conversationsOf(userId)) {
        const m = (store.messages.get(conv.id) || []).find((x) => x.location && x.location.isLive === true &&
          x.location.sessionId === p.sessionId);
        if (!m) continue;
        if (m.senderId !== userId) return { ok: false, error: 'Not allowed.' };
        if (m.location.endedAt) return { ok: true, message: m };
        m.location = { ...m.location, endedAt: now(), updatedAt: now() };
        return changed(conv, 'message:edited', m);
      }
      return { ok: false, error: 'Live session not found.' };
    },
  };
  // Not events of their own (every enumerable entry becomes one): the REST routes relay and
  // deliver too.
  Object.defineProperty(ops, 'relayNew', { value: relayNew, enumerable: false });
  Object.defineProperty(ops, 'pushAfterMessage', { value: pushAfterMessage, enumerable: false });
  Object.defineProperty(ops, 'deliver', { value: deliver, enumerable: false });
  return ops;
}

// One set per server, shared by the socket handlers and the dev hooks.
function chatOpsOf(ctx) {
  if (!ctx.chatOps) ctx.chatOps = createChatOps(ctx);
  return ctx.chatOps;
}

module.exports = { chatOpsOf };
