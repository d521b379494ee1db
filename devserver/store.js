'use strict';
// In-memory store of the development server. Nothing is persisted; a restart starts fresh.
const crypto = require('crypto');
const { replyRefFor, serverPreview, EFFECTS } = require('./chat_rules');

function nowIso() {
  return new Date().toISOString();
}

function newId(prefix) {
  return `${prefix}_${crypto.randomBytes(9).toString('base64url')}`;
}

// The id (and so the last path segment) of a stored media file. An encrypted upload ("….enc")
// keeps its extension, as the production server's file paths do: clients tell an encrypted
// blob by its address when they hold no key for it.
function newMediaFileId(fileName) {
  const id = newId('f');
  return typeof fileName === 'string' && fileName.toLowerCase().endsWith('.enc') ? `${id}.enc` : id;
}

// scrypt's cost (N, a power of two) for new hashes, kept with each hash. The test suites, which
// start a server and sign in hundreds of times, set a lower one.
const DEFAULT_SCRYPT_COST = 16384;
function scryptCost() {
  const n = Number(process.env.DEVSERVER_SCRYPT_COST);
  return Number.isInteger(n) && n >= 2 && (n & (n - 1)) === 0 && n <= DEFAULT_SCRYPT_COST ? n : DEFAULT_SCRYPT_COST;
}

function hashPassword(password, salt = crypto.randomBytes(16)) {
  const cost = scryptCost();
  const hash = crypto.scryptSync(String(password), salt, 32, { N: cost });
  return { salt: salt.toString('hex'), hash: hash.toString('hex'), cost };
}

function passwordMatches(user, password) {
  if (!user || !user.password) return false;
  const expected = Buffer.from(user.password.hash, 'hex');
  const actual = crypto.scryptSync(String(password), Buffer.from(user.password.salt, 'hex'), 32,
                                   { N: user.password.cost || DEFAULT_SCRYPT_COST });
  return expected.length === actual.length && crypto.timingSafeEqual(expected, actual);
}

class Store {
  constructor({ seed = true, demoPassword = 'vantrel-demo', extraConversations = 0, hostileConversations = false } = {}) {
    this.users = new Map();          // id -> user (with password hash)
    this.sessions = new Map();       // id -> session
    this.conversations = new Map();  // id -> conversation (server form)
    this.messages = new Map();       // conversation id -> [message], ascending createdAt
    this.sendIds = new Map();        // conversation|sender|clientSendId -> message id
    this.lastRead = new Map();       // conversation|user -> ISO time
    this.media = new Map();          // media id -> { contentType, data, name, ownerId }
    this.connections = new Map();    // id -> {id, requesterId, targetId, status, createdAt, updatedAt}
    this.lastTime = 0;
    if (seed) this.seedDemo(demoPassword);
    if (seed && extraConversations > 0) {
      if (hostileConversations) this.seedHostileConversations(extraConversations);
      else this.seedExtraConversations(extraConversations);
    }
  }

  // Strictly increasing timestamps, so paging by `before` never loses a message written in the
  // same millisecond as another.
  stamp() {
    const t = Math.max(Date.now(), this.lastTime + 1);
    this.lastTime = t;
    return new Date(t).toISOString();
  }

  seedDemo(password) {
    const a = this.createUser({ email: 'demo1@example.com', password, displayName: 'Demo One', role: 'admin', isFounder: true });
    const b = this.createUser({ email: 'demo2@example.com', password, displayName: 'Demo Two' });
    const conv = this.openDirect(a.id, b.id);
    this.addMessage(conv.id, b.id, { type: 'text', text: 'Welcome to the Vantrel dev server.' });
    this.addMessage(conv.id, a.id, { type: 'text', text: 'Hello, Demo Two!' });
    this.addConnection(a.id, b.id, 'accepted');
    // The other answers a person tap can meet: a request Demo One has not answered yet, and one
    // of Demo One's requests that was declined.
    const pending = this.createUser({ email: 'demo3@example.com', password, displayName: 'Demo Pending' });
    const declined = this.createUser({ email: 'demo4@example.com', password, displayName: 'Demo Declined' });
    this.addConnection(pending.id, a.id, 'pending');
    this.addConnection(a.id, declined.id, 'declined');
  }

  // People who share a chat are connected: the server's rule for opening one asks for it.
  addConnection(requesterId, targetId, status) {
    const now = this.stamp();
    const c = { id: newId('k'), requesterId, targetId, status, createdAt: now, updatedAt: now };
    this.connections.set(c.id, c);
    return c;
  }

  // More direct chats for Demo One, with partners who cannot sign in (start-up measurements).
  seedExtraConversations(count) {
    const me = this.userByEmail('demo1@example.com');
    for (let i = 1; i <= count; i++) {
      const partner = this.createUser({ email: `person${i}@example.com`, password: null, displayName: `Person ${i}` });
      const conv = this.openDirect(me.id, partner.id);
      this.addMessage(conv.id, partner.id, { type: 'text', text: `Hello from Person ${i}` });
      this.addConnection(me.id, partner.id, 'accepted');
    }
  }

  // The same number of chats at the sizes a hostile server or members could push (memory
  // measurements): groups of 64 members with long names mixing scripts, emoji and combining
  // marks, long avatar addresses, a pinned message and the longest preview the server keeps.
  seedHostileConversations(count) {
    const me = this.userByEmail('demo1@example.com');
    const pool = [];
    for (let i = 1; i <= 200; i++) {
      const u = this.createUser({ email: `crowd${i}@example.com`, password: null, displayName: `Crowd ${i} ${'\u{1F9D1}\u200D\u{1F680}'.repeat(20)}` });
      this.addConnection(me.id, u.id, 'accepted');
      pool.push(u.id);
    }
    const piece = 'Zw\u0301\u0327\u0651 \u05E9\u05DC\u05D5\u05DD \u{1F469}\u200D\u{1F469}\u200D\u{1F467} \u0928\u092E\u0938\u094D\u0924\u0947 ';
    for (let i = 1; i <= count; i++) {
      const members = [me.id];
      for (let k = 0; k < 63; k++) members.push(pool[(i * 7 + k) % pool.length]);
      const conv = this.createConversation({ type: 'group', members, name: `${i} ${piece.repeat(40)}`, createdBy: me.id });
      conv.admins = members.slice(0, 16);
      conv.avatarUrl = `/media/${'a'.repeat(2000)}${i}.png`;
      const text = `${i} ${piece.repeat(400)}`;
      const { message: m } = this.addMessage(conv.id, members[1 + (i % 63)], { type: 'text', text });
      conv.pinnedMessageId = m.id;
      conv.pinnedBy = me.id;
      conv.pinnedAt = m.createdAt;
      conv.pinnedPreview = text.slice(0, 120);
      conv.pinnedMessageType = 'text';
      conv.pinnedSenderId = m.senderId;
    }
  }

  needsSetup() {
    return this.users.size === 0;
  }

  createUser({ email, password, displayName, role = 'user', isFounder = false, isBot = false }) {
    const id = newId('u');
    const user = {
      id,
      email: String(email).trim().toLowerCase(),
      displayName: String(displayName || email),
      role,
      isBot,
      isActive: true,
      isFounder,
      avatarUrl: null,
      lastSeenAt: null,
      lastClientLabel: null,
      online: false,
      password: password === null ? null : hashPassword(password),
      mfaCode: null,
      timezone: null,
    };
    this.users.set(id, user);
    return user;
  }

  userByEmail(email) {
    const e = String(email || '').trim().toLowerCase();
    for (const u of this.users.values()) if (u.email === e) return u;
    return null;
  }

  checkPassword(user, password) {
    return passwordMatches(user, password);
  }

  setPassword(user, password) {
    user.password = hashPassword(password);
  }

  // The AppUser JSON the client reads.
  publicUser(u) {
    return {
      id: u.id,
      email: u.email,
      displayName: u.displayName,
      role: u.role,
      isBot: u.isBot,
      isActive: u.isActive,
      isFounder: u.isFounder,
      avatarUrl: u.avatarUrl,
      voiceSex: u.voiceSex === undefined ? null : u.voiceSex,
      lastSeenAt: u.lastSeenAt,
      lastClientLabel: u.lastClientLabel,
      online: u.online,
    };
  }

  // ---- sessions ----
  createSession(userId, device = {}) {
    const id = newId('s');
    const t = nowIso();
    const s = {
      id,
      userId,
      platform: typeof device.platform === 'string' ? device.platform : null,
      deviceLabel: typeof device.deviceLabel === 'string' ? device.deviceLabel : null,
      clientLabel: typeof device.clientLabel === 'string' ? device.clientLabel : null,
      createdAt: t,
      lastSeenAt: t,
      refreshHash: null,
      revoked: false,
    };
    this.sessions.set(id, s);
    const u = this.users.get(userId);
    if (u && s.clientLabel) u.lastClientLabel = s.clientLabel;
    return s;
  }

  updateSessionDevice(session, device = {}) {
    for (const k of ['platform', 'deviceLabel', 'clientLabel']) {
      if (typeof device[k] === 'string') session[k] = device[k];
    }
    session.lastSeenAt = nowIso();
  }

  activeSessions(userId) {
    return [...this.sessions.values()].filter((s) => s.userId === userId && !s.revoked);
  }

  publicSession(s, currentId) {
    return {
      id: s.id,
      deviceLabel: s.deviceLabel,
      platform: s.platform,
      clientLabel: s.clientLabel,
      createdAt: s.createdAt,
      lastSeenAt: s.lastSeenAt,
      current: s.id === currentId,
    };
  }

  // ---- conversations ----
  createConversation({ type, members, name = null, createdBy }) {
    const id = newId('c');
    const conv = {
      id,
      type,
      members: [...new Set(members)],
      name,
      avatarUrl: null,
      admins: type === 'group' ? [createdBy] : [],
      createdBy,
      createdAt: nowIso(),
      lastMessageAt: null,
      lastMessagePreview: null,
      lastMessageType: null,
      e2eEnabled: false,
      pinnedMessageId: null,
      pinnedBy: null,
      pinnedAt: null,
      pinnedPreview: null,
      pinnedMessageType: null,
      pinnedThumbUrl: null,
      pinnedSenderId: null,
      hiddenFor: new Set(),
      clearedAt: new Map(), // user id -> ISO time
    };
    this.conversations.set(id, conv);
    this.messages.set(id, []);
    return conv;
  }

  openDirect(userA, userB) {
    for (const c of this.conversations.values()) {
      if (c.type === 'direct' && c.members.length === 2 && c.members.includes(userA) && c.members.includes(userB)) {
        return c;
      }
    }
    return this.createConversation({ type: 'direct', members: [userA, userB], createdBy: userA });
  }

  conversationsOf(userId) {
    return [...this.conversations.values()].filter((c) => c.members.includes(userId));
  }

  isMember(conv, userId) {
    return !!conv && conv.members.includes(userId);
  }

  unreadCount(conv, userId) {
    const since = this.lastRead.get(`${conv.id}|${userId}`) || '';
    return (this.messages.get(conv.id) || []).filter((m) => m.senderId !== userId && m.createdAt > since && !m.deleted).length;
  }

  // The Conversation JSON the client reads, as seen by one member.
  publicConversation(c, userId) {
    return {
      id: c.id,
      type: c.type,
      members: [...c.members],
      name: c.name,
      avatarUrl: c.avatarUrl,
      admins: [...c.admins],
      createdBy: c.createdBy,
      lastMessageAt: c.lastMessageAt,
      lastMessagePreview: c.lastMessagePreview,
      lastMessageType: c.lastMessageType,
      unreadCount: this.unreadCount(c, userId),
      e2eEnabled: c.e2eEnabled,
      hiddenFromChats: c.hiddenFor.has(userId),
      clearedAt: c.clearedAt.get(userId) || null,
      pinnedMessageId: c.pinnedMessageId,
      pinnedBy: c.pinnedBy,
      pinnedAt: c.pinnedAt,
      pinnedPreview: c.pinnedPreview,
      pinnedMessageType: c.pinnedMessageType,
      pinnedThumbUrl: c.pinnedThumbUrl,
      pinnedSenderId: c.pinnedSenderId,
    };
  }

  // ---- messages ----
  // Adds a message; a repeated clientSendId from the same sender in the same conversation gives
  // back the message stored the first time (created false), so a client retry never duplicates.
  // `replyToId` of a message in the same conversation becomes the server's reply reference.
  // `opts.createdAt` (ISO time) places the message in the past (history written by tests).
  addMessage(conversationId, senderId, payload = {}, opts = {}) {
    const conv = this.conversations.get(conversationId);
    if (!conv) throw new Error('no such conversation');
    const clientSendId = typeof payload.clientSendId === 'string' && payload.clientSendId ? payload.clientSendId : null;
    if (clientSendId) {
      const key = `${conversationId}|${senderId}|${clientSendId}`;
      const existing = this.sendIds.get(key);
      if (existing) return { message: this.findMessage(conversationId, existing), created: false };
    }
    const obj = (v) => (v && typeof v === 'object' && !Array.isArray(v) ? v : null);
    const quoted = typeof payload.replyToId === 'string' ? this.findMessage(conversationId, payload.replyToId) : null;
    const m = {
      id: newId('m'),
      conversationId,
      senderId,
      type: typeof payload.type === 'string' && payload.type ? payload.type : 'text',
      text: typeof payload.text === 'string' ? payload.text : null,
      media: obj(payload.media),
      location: obj(payload.location),
      galleryAlbum: obj(payload.galleryAlbum),
      contact: obj(payload.contact),
      sticker: obj(payload.sticker),
      emoji: obj(payload.emoji),
      replyTo: quoted ? replyRefFor(quoted) : obj(payload.replyTo),
      forwarded: payload.forwarded === true,
      mentions: Array.isArray(payload.mentions) ? payload.mentions.filter((x) => typeof x === 'string') : [],
      editedAt: null,
      deleted: false,
      deliveredTo: [],
      readBy: [],
      reactions: [],
      transcript: null,
      translations: {},
      createdAt: opts.createdAt || this.stamp(),
      encrypted: payload.encrypted === true,
      ciphertext: typeof payload.ciphertext === 'string' ? payload.ciphertext : null,
      e2eHeader: obj(payload.e2eHeader),
      e2eDeliveries: Array.isArray(payload.e2eDeliveries) ? payload.e2eDeliveries.filter((d) => obj(d)) : null,
      clientSendId,
      bubbleEffect: EFFECTS.includes(payload.bubbleEffect) ? payload.bubbleEffect : null,
      stickerSize: typeof payload.stickerSize === 'number' && Number.isFinite(payload.stickerSize) ? payload.stickerSize : null,
    };
    const list = this.messages.get(conversationId);
    let at = list.length;
    while (at > 0 && list[at - 1].createdAt > m.createdAt) at -= 1;
    list.splice(at, 0, m);
    if (clientSendId) this.sendIds.set(`${conversationId}|${senderId}|${clientSendId}`, m.id);
    if (!conv.lastMessageAt || m.createdAt >= conv.lastMessageAt) {
      conv.lastMessageAt = m.createdAt;
      conv.lastMessagePreview = m.encrypted ? null : serverPreview(m);
      conv.lastMessageType = m.type;
      this.lastRead.set(`${conversationId}|${senderId}`, m.createdAt);
    }
    conv.hiddenFor.clear();
    return { message: m, created: true };
  }

  // A message of any conversation the user belongs to.
  findMemberMessage(userId, messageId) {
    if (typeof messageId !== 'string') return null;
    for (const c of this.conversationsOf(userId)) {
      const m = this.findMessage(c.id, messageId);
      if (m) return { conv: c, message: m };
    }
    return null;
  }

  findMessage(conversationId, messageId) {
    return (this.messages.get(conversationId) || []).find((m) => m.id === messageId) || null;
  }

  // Newest `limit` messages older than `before` (ISO time), in ascending order, hiding what the
  // user cleared.
  listMessages(conversationId, userId, { before = null, limit = 50 } = {}) {
    const cleared = this.conversations.get(conversationId).clearedAt.get(userId) || '';
    let list = (this.messages.get(conversationId) || []).filter((m) => m.createdAt > cleared);
    if (before) list = list.filter((m) => m.createdAt < before);
    return list.slice(Math.max(0, list.length - limit));
  }

  addReceipt(message, kind, userId) {
    const list = kind === 'read' ? message.readBy : message.deliveredTo;
    if (message.senderId === userId || list.some((r) => r.userId === userId)) return false;
    list.push({ userId, at: nowIso() });
    if (kind === 'read' && !message.deliveredTo.some((r) => r.userId === userId)) {
      message.deliveredTo.push({ userId, at: nowIso() });
    }
    return true;
  }

  // Marks every message up to `messageId` (or all) as read by the user; answers the changed ones.
  markRead(conversationId, userId, messageId = null) {
    const list = this.messages.get(conversationId) || [];
    let upto = list.length;
    if (messageId) {
      const i = list.findIndex((m) => m.id === messageId);
      if (i >= 0) upto = i + 1;
    }
    const changed = [];
    for (const m of list.slice(0, upto)) if (this.addReceipt(m, 'read', userId)) changed.push(m);
    const last = list[upto - 1];
    if (last) {
      const prev = this.lastRead.get(`${conversationId}|${userId}`) || '';
      if (last.createdAt > prev) this.lastRead.set(`${conversationId}|${userId}`, last.createdAt);
    }
    return changed;
  }
}

module.exports = { Store, newId, newMediaFileId, nowIso, hashPassword };
