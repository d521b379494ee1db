'use strict';
// Message rules of the development server that the chat routes share: the reply reference the
// server writes for `replyToId`, tombstones, the in-chat search and the media listing.

const ENCRYPTED = '\u{1F512} Encrypted message';
const EFFECTS = ['shake', 'sight', 'slap'];

function textOf(v) {
  return typeof v === 'string' ? v : '';
}

// The one-line preview the server stores in a reply reference (it cannot read encrypted text).
function serverPreview(m) {
  if (m.deleted) return 'Message deleted';
  switch (m.type) {
    case 'text':
    case 'code': {
      const t = textOf(m.text).replace(/\s+/g, ' ').trim().slice(0, 120);
      return t || (m.encrypted ? ENCRYPTED : '');
    }
    case 'image': return '\u{1F4F7} Photo';
    case 'video': return '\u{1F3A5} Video';
    case 'audio': return '\u{1F3A4} Voice message';
    case 'file': return `\u{1F4CE} ${textOf(m.media && m.media.name).trim() || 'File'}`;
    case 'location': return '\u{1F4CD} Location';
    case 'contact': return '\u{1F464} Contact';
    case 'sticker': return 'Sticker';
    case 'emoji': return m.emoji && typeof m.emoji.id === 'string' ? `:${m.emoji.id}:` : 'Emoji';
    default: return textOf(m.text).trim().slice(0, 120);
  }
}

function thumbOf(m) {
  if ((m.type === 'image' || m.type === 'video') && m.media) return m.media.thumbUrl || m.media.url || null;
  if (m.type === 'sticker' && m.sticker) return m.sticker.url || null;
  return null;
}

// The reference for a new message that quotes `quoted` (a message of the same conversation).
function replyRefFor(quoted) {
  return {
    messageId: quoted.id,
    senderId: quoted.senderId,
    preview: serverPreview(quoted),
    type: quoted.type,
    thumbUrl: thumbOf(quoted),
  };
}

// Turns a message into its deletion tombstone in place: id, conversation, sender and time stay.
function makeTombstone(m) {
  Object.assign(m, {
    type: 'text', text: null, media: null, location: null, galleryAlbum: null, contact: null, sticker: null,
    emoji: null, replyTo: null, forwarded: false, mentions: [], deleted: true, reactions: [], transcript: null,
    translations: {}, encrypted: false, ciphertext: null, e2eHeader: null, e2eDeliveries: null, bubbleEffect: null,
    stickerSize: null,
  });
  return m;
}

const LINK = /https?:\/\//i;

function passesFilter(m, filter) {
  switch (filter) {
    case 'text': return m.type === 'text' || m.type === 'code';
    case 'media': return m.type === 'image' || m.type === 'video';
    case 'links': return m.type === 'text' && LINK.test(textOf(m.text));
    default: return true;
  }
}

// The server search: never deleted or encrypted messages (their text is not readable here).
function matchesSearch(m, filter, query) {
  if (m.deleted || m.encrypted || !passesFilter(m, filter)) return false;
  if (!query) return true;
  const fields = [m.text, m.media && m.media.name, m.location && m.location.label, m.transcript];
  return fields.some((f) => typeof f === 'string' && f.toLowerCase().includes(query));
}

const MEDIA_TYPES = ['image', 'video', 'audio', 'file'];

function mediaItem(m) {
  return { messageId: m.id, type: m.type, media: m.media, createdAt: m.createdAt, senderId: m.senderId || null };
}

function isListedMedia(m, type) {
  if (m.deleted || !m.media || typeof m.media.url !== 'string' || !m.media.url) return false;
  return type === 'all' ? true : m.type === type;
}

// The conversation of `req.params.id` when the signed-in user is a member; otherwise answers 404.
function memberConversationOr404(store, req, res) {
  const conv = store.conversations.get(req.params.id);
  if (!store.isMember(conv, req.user.id)) {
    res.status(404).json({ error: 'Conversation not found.' });
    return null;
  }
  return conv;
}

module.exports = {
  memberConversationOr404,
  ENCRYPTED, EFFECTS, MEDIA_TYPES, serverPreview, replyRefFor, makeTombstone, matchesSearch, mediaItem, isListedMedia,
};
