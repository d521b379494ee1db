#include "application/core/chat/chat_e2e_merge.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <unordered_map>

#include "application/core/chat/e2e_service.h"
#include "application/core/chat/optimistic_message_id.h"
#include "application/core/chat/outgoing_message_match.h"
#include "application/core/chat/previews/reply_preview.h"
#include "application/core/data/state_io.h"

namespace vantrel {

using nlohmann::json;

namespace {

const std::string& sendKeyOf(const Message& m) {
  return m.clientSendId && !m.clientSendId->empty() ? *m.clientSendId : m.id;
}

bool blank(const std::optional<std::string>& s) { return !s || trimmedText(*s).empty(); }

std::string lower(std::string s) {
  for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

bool looksLikeSealedFile(const MediaInfo& media) {
  if (E2eMediaCrypto::mediaInfoNeedsFileDecrypt(media)) return false;
  const std::string url = lower(media.url);
  return (url.size() >= 4 && url.compare(url.size() - 4, 4, ".enc") == 0) || url.find(".enc?") != std::string::npos;
}

template <class T>
std::optional<T> orElse(const std::optional<T>& first, const std::optional<T>& second) {
  return first ? first : second;
}

}  // namespace

std::optional<std::int64_t> clientSendOrder(const Message& m) {
  const std::string& key = sendKeyOf(m);
  if (!isOptimisticTempId(key)) return std::nullopt;
  const char* begin = key.data() + kTempIdPrefix.size();
  const char* end = key.data() + key.size();
  std::int64_t v = 0;
  auto [ptr, ec] = std::from_chars(begin, end, v);
  if (ec != std::errc() || ptr != end || begin == end) return std::nullopt;
  return v;
}

int compareMessagesNewestFirst(const Message& a, const Message& b) {
  if (a.createdAt != b.createdAt) return a.createdAt > b.createdAt ? -1 : 1;
  const auto oa = clientSendOrder(a);
  const auto ob = clientSendOrder(b);
  if (oa && ob && *oa != *ob) return *oa > *ob ? -1 : 1;
  const int c = sendKeyOf(a).compare(sendKeyOf(b));
  return c > 0 ? -1 : (c < 0 ? 1 : 0);
}

void sortNewestFirst(std::vector<Message>& list) {
  std::stable_sort(list.begin(), list.end(),
                   [](const Message& a, const Message& b) { return compareMessagesNewestFirst(a, b) < 0; });
}

bool needsE2ePayloadFallback(const Message& m) {
  const std::string& t = m.type;
  if (t == "text" || t == "code") return blank(m.text);
  if (t == "image" || t == "video" || t == "audio") return !m.media || looksLikeSealedFile(*m.media);
  if (t == "file") {
    if (!m.media || looksLikeSealedFile(*m.media)) return true;
    if (E2eMediaCrypto::mediaInfoNeedsFileDecrypt(*m.media)) return false;
    return blank(m.media->name) && blank(m.media->mimeType) && blank(m.media->appName);
  }
  if (t == "location") return !m.location;
  if (t == "contact") return !m.contact;
  if (t == "sticker") return !m.sticker;
  if (t == "emoji") return !m.emoji;
  if (t == "galleryAlbum") return !m.galleryAlbum || m.galleryAlbum->isEmptyPack();
  return false;
}

bool needsE2eDecryptRetry(const Message& m) {
  return m.encrypted && m.ciphertext.has_value() && needsE2ePayloadFallback(m);
}

bool shouldHideEmptyGalleryAlbum(const Message& m) { return m.isEmptyGalleryAlbum() && !needsE2eDecryptRetry(m); }

std::vector<Message> filterVisibleMessages(std::vector<Message> list, const std::optional<Timestamp>& clearedAt) {
  std::erase_if(list, [&](const Message& m) {
    return shouldHideEmptyGalleryAlbum(m) || (clearedAt && m.createdAt <= *clearedAt);
  });
  return list;
}

std::vector<Message> mergeMessageLists(const std::vector<Message>& incoming, const std::vector<Message>& current,
                                       const std::optional<Timestamp>& clearedAt) {
  // Work on pointers and copy each kept message once: the lists can hold thousands of entries.
  std::vector<Message> owned;  // incoming copies, merged with their current entry where one exists
  owned.reserve(incoming.size());
  std::unordered_map<std::string, std::size_t> index;
  for (const auto& m : incoming) {
    auto [it, fresh] = index.emplace(m.id, owned.size());
    if (fresh)
      owned.push_back(m);
    else
      owned[it->second] = m;
  }
  std::vector<const Message*> kept;
  kept.reserve(owned.size() + current.size());
  for (const auto& c : current) {
    auto it = index.find(c.id);
    if (it == index.end()) {
      kept.push_back(&c);
      continue;
    }
    const bool settled = !isOptimisticTempId(c.id) && !c.pending && !c.failed;
    owned[it->second] = settled ? mergeReloadedWithPrior(owned[it->second], &c) : c;
  }
  for (const auto& m : owned) kept.push_back(&m);
  std::erase_if(kept, [&](const Message* m) {
    return shouldHideEmptyGalleryAlbum(*m) || (clearedAt && m->createdAt <= *clearedAt);
  });
  std::stable_sort(kept.begin(), kept.end(),
                   [](const Message* a, const Message* b) { return compareMessagesNewestFirst(*a, *b) < 0; });
  std::vector<Message> merged;
  merged.reserve(kept.size());
  for (const Message* m : kept) merged.push_back(*m);
  return merged;
}

Message mergeReloadedWithPrior(const Message& reloaded, const Message* prior) {
  if (!prior || reloaded.deleted || !needsE2ePayloadFallback(reloaded) || needsE2ePayloadFallback(*prior))
    return reloaded;
  Message out = *prior;
  out.galleryAlbum = preferGalleryAlbum(prior->galleryAlbum, reloaded.galleryAlbum);
  out.editedAt = orElse(reloaded.editedAt, prior->editedAt);
  out.ciphertext = orElse(reloaded.ciphertext, prior->ciphertext);
  out.e2eHeader = orElse(reloaded.e2eHeader, prior->e2eHeader);
  out.clientSendId = orElse(reloaded.clientSendId, prior->clientSendId);
  out.stickerSize = orElse(reloaded.stickerSize, prior->stickerSize);
  if (reloaded.deliveredTo.size() > prior->deliveredTo.size()) out.deliveredTo = reloaded.deliveredTo;
  if (reloaded.readBy.size() > prior->readBy.size()) out.readBy = reloaded.readBy;
  out.reactions = reloaded.reactions;
  out.encrypted = (prior->ciphertext && !prior->ciphertext->empty()) ? true : prior->encrypted;
  out.bubbleEffect = orElse(prior->bubbleEffect, reloaded.bubbleEffect);
  return out;
}

Message preserveResolvedFromPrior(const Message& resolved, const Message& current, const Message& rawEcho) {
  if (!needsE2ePayloadFallback(resolved) || needsE2ePayloadFallback(current)) return resolved;
  Message out = current;
  out.galleryAlbum = preferGalleryAlbum(current.galleryAlbum, resolved.galleryAlbum);
  if (rawEcho.deliveredTo.size() > current.deliveredTo.size()) out.deliveredTo = rawEcho.deliveredTo;
  if (rawEcho.readBy.size() > current.readBy.size()) out.readBy = rawEcho.readBy;
  out.reactions = rawEcho.reactions;
  out.bubbleEffect = orElse(current.bubbleEffect, resolved.bubbleEffect);
  out.clientSendId = orElse(resolved.clientSendId, current.clientSendId);
  out.stickerSize = orElse(resolved.stickerSize, current.stickerSize);
  return out;
}

std::optional<GalleryAlbumRef> preferGalleryAlbum(const std::optional<GalleryAlbumRef>& first,
                                                  const std::optional<GalleryAlbumRef>& second) {
  if (first && !first->isEmptyPack()) return first;
  if (second && !second->isEmptyPack()) return second;
  return first ? first : second;
}

namespace {
bool isPendingCandidate(const Message& m, const std::string& me) {
  return m.senderId == me && m.pending && isOptimisticTempId(m.id);
}
}  // namespace

int findOldestPendingTempIndex(const std::vector<Message>& list, const std::string& me, const std::string& type) {
  int best = -1;
  for (std::size_t i = 0; i < list.size(); ++i) {
    const auto& m = list[i];
    if (!isPendingCandidate(m, me) || m.type != type) continue;
    if (best < 0 || m.createdAt < list[static_cast<std::size_t>(best)].createdAt) best = static_cast<int>(i);
  }
  return best;
}

int findPendingTempIndexForConfirmed(const std::vector<Message>& list, const std::string& me, const Message& confirmed) {
  const std::string key = trimmedText(confirmed.clientSendId.value_or(""));
  if (!key.empty()) {
    for (std::size_t i = 0; i < list.size(); ++i) {
      const auto& m = list[i];
      if (isPendingCandidate(m, me) && ((m.clientSendId && *m.clientSendId == key) || m.id == key))
        return static_cast<int>(i);
    }
    return -1;
  }
  const int idx = findOldestPendingTempIndex(list, me, confirmed.type);
  if (idx >= 0 && isSameOutgoingMessage(list[static_cast<std::size_t>(idx)], confirmed)) return idx;
  return -1;
}

json storageRowForMessage(const Message& m, const json& raw) {
  json row = raw.is_object() ? raw : json::object();
  if (m.text && !m.text->empty()) row["text"] = *m.text;
  if (m.editedAt) row["editedAt"] = formatIsoTime(*m.editedAt);
  if (m.media) row["media"] = json::parse(m.media->toJson().dump());
  if (m.location) row["location"] = json::parse(m.location->toJson().dump());
  if (m.contact) row["contact"] = json::parse(m.contact->toJson().dump());
  if (m.sticker) row["sticker"] = json::parse(m.sticker->toJson().dump());
  if (m.emoji) row["emoji"] = json::parse(m.emoji->toJson().dump());
  if (m.galleryAlbum) row["galleryAlbum"] = json::parse(m.galleryAlbum->toJson().dump());
  if (m.bubbleEffect) row["bubbleEffect"] = *m.bubbleEffect;
  if (!needsE2ePayloadFallback(m) && !(m.ciphertext && !m.ciphertext->empty())) row["encrypted"] = false;
  return row;
}

Timestamp stableCreatedAt(const Message& current, const Message& incoming) {
  if (current.pending) return current.createdAt;
  std::string key = current.clientSendId.value_or("");
  if (key.empty()) key = incoming.clientSendId.value_or("");
  if (key.empty()) return incoming.createdAt;
  const bool currentHas = (current.clientSendId && *current.clientSendId == key) || current.id == key;
  const bool incomingHas = (incoming.clientSendId && *incoming.clientSendId == key) || incoming.id == key;
  return currentHas && incomingHas ? current.createdAt : incoming.createdAt;
}

std::optional<std::string> mergeEditedText(const Message& current, const Message& incoming) {
  const bool currentText = current.text && !current.text->empty();
  if (incoming.encrypted && current.editedAt && currentText && current.text != incoming.text) return current.text;
  if (incoming.text && !incoming.text->empty()) return incoming.text;
  return current.text;
}

std::optional<LocationInfo> mergeLocation(const std::optional<LocationInfo>& current,
                                          const std::optional<LocationInfo>& incoming) {
  if (!current) return incoming;
  if (!incoming) return current;
  if (!current->sessionId || current->sessionId->empty() || current->sessionId != incoming->sessionId) return incoming;
  auto ms = [](const LocationInfo& l) { return l.updatedAt ? toEpochMs(*l.updatedAt) : 0; };
  const bool incomingNewer = ms(*incoming) >= ms(*current);
  const LocationInfo& newer = incomingNewer ? *incoming : *current;
  const LocationInfo& older = incomingNewer ? *current : *incoming;
  if (newer.endedAt || !older.endedAt) return newer;
  LocationInfo out = newer;
  out.endedAt = older.endedAt;
  return out;
}

Message mergeUpsertedMessage(const Message& current, const Message& incoming) {
  if (incoming.deleted) {
    // A tombstone carries no content; keep only where the message sat in the list.
    Message out = incoming;
    out.createdAt = stableCreatedAt(current, incoming);
    return out;
  }
  Message out = incoming;
  out.text = mergeEditedText(current, incoming);
  out.media = mergeMediaInfo(incoming.media, current.media);
  out.location = mergeLocation(current.location, incoming.location);
  out.galleryAlbum = preferGalleryAlbum(incoming.galleryAlbum, current.galleryAlbum);
  out.contact = orElse(incoming.contact, current.contact);
  out.sticker = orElse(incoming.sticker, current.sticker);
  out.emoji = orElse(incoming.emoji, current.emoji);
  out.editedAt = orElse(incoming.editedAt, current.editedAt);
  out.transcript = orElse(incoming.transcript, current.transcript);
  out.ciphertext = orElse(incoming.ciphertext, current.ciphertext);
  out.e2eHeader = orElse(incoming.e2eHeader, current.e2eHeader);
  out.e2eDeliveries = orElse(incoming.e2eDeliveries, current.e2eDeliveries);
  out.clientSendId = orElse(incoming.clientSendId, current.clientSendId);
  out.bubbleEffect = orElse(incoming.bubbleEffect, current.bubbleEffect);
  out.stickerSize = orElse(incoming.stickerSize, current.stickerSize);
  out.replyTo = preferReplyRef(incoming.replyTo, current.replyTo);
  if (incoming.imdbPreviews.empty()) out.imdbPreviews = current.imdbPreviews;
  if (incoming.youtubePreviews.empty()) out.youtubePreviews = current.youtubePreviews;
  if (incoming.linkPreviews.empty()) out.linkPreviews = current.linkPreviews;
  if (incoming.translations.empty()) out.translations = current.translations;
  if (incoming.readBy.size() < current.readBy.size()) out.readBy = current.readBy;
  out.createdAt = stableCreatedAt(current, incoming);
  out.encrypted = current.encrypted || incoming.encrypted;
  return out;
}

std::optional<json> cleartextPayloadFromMessage(const Message& m) {
  json p = json::object();
  p["type"] = m.type;
  bool content = false;
  auto put = [&](const char* key, const auto& value) {
    if (!value) return;
    p[key] = json::parse(value->toJson().dump());
    content = true;
  };
  if (m.text && !trimmedText(*m.text).empty()) {
    p["text"] = trimmedText(*m.text);
    content = true;
  }
  put("media", m.media);
  put("location", m.location);
  put("contact", m.contact);
  put("sticker", m.sticker);
  put("emoji", m.emoji);
  put("galleryAlbum", m.galleryAlbum);
  if (!content) return std::nullopt;
  if (m.bubbleEffect) p["bubbleEffect"] = *m.bubbleEffect;
  return p;
}

Message tombstoneOf(const Message& m) {
  Message t;
  t.id = m.id;
  t.conversationId = m.conversationId;
  t.senderId = m.senderId;
  t.createdAt = m.createdAt;
  t.type = "text";
  t.deleted = true;
  return t;
}

}  // namespace vantrel
