/*
 * Orders a chat's messages newest first and merges copies of one message, so that a copy whose
 * encrypted payload has not been opened does not wipe out readable content held by another.
 * needsE2ePayloadFallback is the test behind this: the reload and echo merges and the stored row
 * ask it which copy is readable. mergeIntoList applies a page of incoming copies to a chunked
 * list, sharing chunks the page does not affect and reporting the ids added, changed and removed.
 * Other functions merge a single update, match a confirmed message to its pending bubble, and turn
 * messages into stored rows or payloads. Lists passed to sortedInsertIndex must already follow
 * compareMessagesNewestFirst.
 */
#include "application/core/chat/chat_e2e_merge.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <string_view>
#include <unordered_map>

#include "application/core/chat/e2e_service.h"
#include "application/core/chat/optimistic_message_id.h"
#include "application/core/chat/outgoing_message_match.h"
#include "application/core/chat/previews/reply_preview.h"
#include "application/core/common/text_trim.h"
#include "application/core/data/state_io.h"

namespace vantrel {

using nlohmann::json;

namespace {

// An empty clientSendId counts as absent, and the id stands in for it. The result refers into the
// message, so it must not outlive it.
const std::string& sendKeyOf(const Message& m) {
  return m.clientSendId && !m.clientSendId->empty() ? *m.clientSendId : m.id;
}

bool blank(const std::optional<std::string>& s) { return !s || trimmedText(*s).empty(); }

// Tells media that still points at an encrypted file but cannot be decrypted from what it carries.
// The lowered URL must end in ".enc" or hold ".enc?", so "a.ENC" and "a.enc?x=1" match while
// "a.encoded" does not.
bool looksLikeSealedFile(const MediaInfo& media) {
  if (E2eMediaCrypto::mediaInfoNeedsFileDecrypt(media)) return false;
  const std::string url = asciiLowered(media.url);
  return (url.size() >= 4 && url.compare(url.size() - 4, 4, ".enc") == 0) || url.find(".enc?") != std::string::npos;
}

template <class T>
std::optional<T> orElse(const std::optional<T>& first, const std::optional<T>& second) {
  return first ? first : second;
}

}  // namespace

// Reads the number after the temporary id prefix of the send key, as a tie-breaker for messages
// created at the same time. The whole tail must parse: a tail of "1700" gives 1700, while "17a",
// an empty tail or a number too big for 64 bits gives nullopt.
std::optional<std::int64_t> clientSendOrder(const Message& m) {
  const std::string& key = sendKeyOf(m);
  if (!isOptimisticTempId(key)) return std::nullopt;
  // Skipping the prefix relies on the check above: the key must be at least as long as the prefix.
  const char* begin = key.data() + kTempIdPrefix.size();
  const char* end = key.data() + key.size();
  std::int64_t v = 0;
  auto [ptr, ec] = std::from_chars(begin, end, v);
  if (ec != std::errc() || ptr != end || begin == end) return std::nullopt;
  return v;
}

// Returns -1 when a belongs before b, that is, when a is newer, 1 for the reverse and 0 on a full
// tie. The sorting, merging and insertion code here shares this order, so a change to it affects
// them together.
int compareMessagesNewestFirst(const Message& a, const Message& b) {
  if (a.createdAt != b.createdAt) return a.createdAt > b.createdAt ? -1 : 1;
  const auto oa = clientSendOrder(a);
  const auto ob = clientSendOrder(b);
  // Send numbers are compared as numbers because text order fails once the digit counts differ:
  // for 9 and 10, text would call 9 the later one, while this puts 10 first.
  if (oa && ob && *oa != *ob) return *oa > *ob ? -1 : 1;
  const int c = sendKeyOf(a).compare(sendKeyOf(b));
  return c > 0 ? -1 : (c < 0 ? 1 : 0);
}

void sortNewestFirst(std::vector<Message>& list) {
  std::stable_sort(list.begin(), list.end(),
                   [](const Message& a, const Message& b) { return compareMessagesNewestFirst(a, b) < 0; });
}

// True when the content that the message's type calls for is missing, blank or still sealed. Types
// not listed return false, so a new type with an encrypted payload needs its own line here, or the
// merges below will take an unopened copy for a complete one.
bool needsE2ePayloadFallback(const Message& m) {
  const std::string& t = m.type;
  if (t == "text" || t == "code") return blank(m.text);
  if (t == "image" || t == "video" || t == "audio") return !m.media || looksLikeSealedFile(*m.media);
  if (t == "file") {
    if (!m.media || looksLikeSealedFile(*m.media)) return true;
    // A file that carries what its own decryption needs counts as resolved, even when its name and
    // type are blank.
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

// An empty album stays visible while a decrypt retry could still fill it.
bool shouldHideEmptyGalleryAlbum(const Message& m) { return m.isEmptyGalleryAlbum() && !needsE2eDecryptRetry(m); }

// The clear time is inclusive: a message created exactly at clearedAt is dropped too.
// mergeIntoList repeats this test in its hidden lambda, and the two must agree.
std::vector<Message> filterVisibleMessages(std::vector<Message> list, const std::optional<Timestamp>& clearedAt) {
  std::erase_if(list, [&](const Message& m) {
    return shouldHideEmptyGalleryAlbum(m) || (clearedAt && m.createdAt <= *clearedAt);
  });
  return list;
}

std::vector<Message> mergeMessageLists(const std::vector<Message>& incoming, const std::vector<Message>& current,
                                       const std::optional<Timestamp>& clearedAt) {
  return mergeIntoList(incoming, MessageList::fromMessages(current), clearedAt).list.toVector();
}

namespace {

// The page's id hashes in a small open-addressing table, so a chunk is screened entry by entry
// only when one of its ids may be on the page.
class HashSet {
 public:
  // A power-of-two size lets a mask replace the modulo, and twice the expected count leaves empty
  // slots for the probe loops to stop at. For n = 20 the table gets 64 slots. Adding many more
  // than n distinct hashes would break that, as a full table never ends a probe.
  explicit HashSet(std::size_t n) : slots_(std::bit_ceil(std::max<std::size_t>(16, 2 * n)), 0) {}
  void add(std::uint64_t hash) {
    const std::uint64_t key = hash | 1;  // 0 marks an empty slot
    std::size_t i = hash & (slots_.size() - 1);
    while (slots_[i] != 0 && slots_[i] != key) i = (i + 1) & (slots_.size() - 1);
    slots_[i] = key;
  }
  // May say yes for an id that is not on the page, since different ids can share a key, but never
  // no for one that was added. A wrong yes costs a needless screening, because the caller then
  // looks up the real id.
  bool contains(std::uint64_t hash) const {
    const std::uint64_t key = hash | 1;
    for (std::size_t i = hash & (slots_.size() - 1); slots_[i] != 0; i = (i + 1) & (slots_.size() - 1))
      if (slots_[i] == key) return true;
    return false;
  }

 private:
  std::vector<std::uint64_t> slots_;
};

// What mergeReloadedWithPrior would take from the prior copy; when nothing, the reloaded copy
// stays as it is and need not be copied.
bool takesFromPrior(const Message& reloaded, const Message& prior) {
  // This is the reverse of the early return in mergeReloadedWithPrior for a prior that exists.
  // Change both together, or entries will be copied for nothing or miss their readable content.
  return !reloaded.deleted && needsE2ePayloadFallback(reloaded) && !needsE2ePayloadFallback(prior);
}

}  // namespace

// Works in three steps: index the page by id, walk the current list to split it into entries to
// keep and entries the page also holds, then merge the sorted page with the kept ones. The page's
// string views and the pointers into the current list require both inputs to stay unchanged during
// the call.
MergedMessages mergeIntoList(const std::vector<Message>& incoming, const MessageList& current,
                             const std::optional<Timestamp>& clearedAt) {
  // Incoming copies by id (the last copy wins), merged with their current entry where one
  // exists. An entry is copied only when it goes into the list as a new entry.
  struct Entry {
    const Message* source = nullptr;  // the incoming copy
    std::optional<Message> merged;    // the incoming copy merged with the current entry
    MessagePtr kept;                  // the current entry, when it stays as it is
    bool known = false;
  };
  std::vector<Entry> owned;
  owned.reserve(incoming.size());
  std::unordered_map<std::string_view, std::size_t> index;  // keys point into `incoming`
  index.reserve(incoming.size());
  HashSet pageIds(incoming.size());
  for (const auto& m : incoming) {
    auto [it, fresh] = index.emplace(m.id, owned.size());
    if (fresh) {
      owned.push_back({&m, std::nullopt, nullptr, false});
      pageIds.add(ChunkSummary::idHash(m.id));
    } else {
      // A repeated id replaces the source but keeps the slot of its first appearance, so each id
      // yields at most one page entry.
      owned[it->second].source = &m;
    }
  }

  auto hidden = [&](const Message& m) {
    return shouldHideEmptyGalleryAlbum(m) || (clearedAt && m.createdAt <= *clearedAt);
  };
  // A chunk the page and the filters cannot touch stays whole and shared; the others are
  // screened entry by entry.
  auto untouched = [&](const ChunkSummary& s) {
    // An oldest time at or before the clear time means that at least one entry must go, so the
    // chunk cannot be shared whole.
    if (s.holdsEmptyAlbum || (clearedAt && s.oldest <= *clearedAt)) return false;
    return std::none_of(s.idHashes.begin(), s.idHashes.end(), [&](std::uint64_t h) { return pageIds.contains(h); });
  };
  struct Kept {
    const MessagePtr* entry = nullptr;  // one current entry, or
    std::size_t chunk = 0;              // a whole chunk of the current list
  };
  MergedMessages out;
  std::vector<Kept> kept;  // current entries not in the page, in their order
  kept.reserve(current.chunkCount() * 2);
  for (std::size_t c = 0; c < current.chunkCount(); ++c) {
    if (untouched(current.summary(c))) {
      kept.push_back({nullptr, c});
      continue;
    }
    for (const MessagePtr& p : current.chunk(c)) {
      const Message& m = *p;
      const auto found = owned.empty() ? index.end() : index.find(m.id);
      if (found == index.end()) {
        if (hidden(m))
          out.changes.removed.push_back(m.id);
        else
          kept.push_back({&p, 0});
        continue;
      }
      Entry& e = owned[found->second];
      e.known = true;
      // An entry that is pending, failed or still under a temporary id holds local state, so it
      // wins over the incoming copy. A settled entry gives way to the incoming copy and at most
      // lends it readable content.
      const bool settled = !isOptimisticTempId(m.id) && !m.pending && !m.failed;
      if (!settled)
        e.kept = p;
      else if (takesFromPrior(e.merged ? *e.merged : *e.source, m))
        e.merged = mergeReloadedWithPrior(e.merged ? *e.merged : *e.source, &m);
    }
  }
  std::vector<MessagePtr> page;
  page.reserve(owned.size());
  for (auto& e : owned) {
    MessagePtr p = e.kept     ? e.kept
                   : e.merged ? std::make_shared<const Message>(std::move(*e.merged))
                              : std::make_shared<const Message>(*e.source);
    // The filter runs after the merge because the current entry may have filled an album that
    // arrived empty. A dropped entry is reported as removed only if the list held it before.
    if (hidden(*p)) {
      if (e.known) out.changes.removed.push_back(p->id);
      continue;
    }
    // A known entry replaced by the incoming copy is reported as changed without comparing
    // contents, so an identical reload is listed as well.
    if (!e.known)
      out.changes.added.push_back(p->id);
    else if (!e.kept)
      out.changes.changed.push_back(p->id);
    page.push_back(std::move(p));
  }
  auto before = [](const MessagePtr& a, const MessagePtr& b) { return compareMessagesNewestFirst(*a, *b) < 0; };
  std::stable_sort(page.begin(), page.end(), before);

  auto first = [&](const Kept& k) -> const MessagePtr& { return k.entry ? *k.entry : current.chunk(k.chunk).front(); };
  auto last = [&](const Kept& k) -> const MessagePtr& { return k.entry ? *k.entry : current.chunk(k.chunk).back(); };
  // Looking at each chunk's sorted flag and at the borders between neighbours is enough to prove
  // the whole kept run sorted, without visiting entries inside shared chunks.
  bool keptSorted = true;
  for (std::size_t i = 0; i < kept.size() && keptSorted; ++i) {
    if (!kept[i].entry && !current.summary(kept[i].chunk).sorted) keptSorted = false;
    if (i > 0 && before(first(kept[i]), last(kept[i - 1]))) keptSorted = false;
  }
  std::vector<MessagePtr> run;  // entries waiting to go into the list between shared chunks
  auto flush = [&] {
    out.list.append(run);
    run.clear();
  };
  if (keptSorted) {
    // The list is kept in order, so a merge of the two runs gives what a stable sort of both
    // would, without sorting thousands of entries again (on equal keys the list's entry first).
    std::size_t j = 0;
    auto takePageBefore = [&](const MessagePtr& entry) {
      while (j < page.size() && before(page[j], entry)) run.push_back(std::move(page[j++]));
    };
    for (const Kept& k : kept) {
      takePageBefore(first(k));
      if (k.entry) {
        // A chunk is opened only if a page entry falls inside it. With a chunk running from time
        // 90 to 80, a page entry at 85 sorts before the last one, so the chunk is unpacked and
        // interleaved. One at 75 does not, so the chunk is shared whole and 75 follows later.
        run.push_back(*k.entry);
      } else if (j < page.size() && before(page[j], last(k))) {
        for (const MessagePtr& p : current.chunk(k.chunk)) {
          takePageBefore(p);
          run.push_back(p);
        }
      } else {
        // Waiting entries sort before this chunk, so they must reach the list first.
        flush();
        out.list.appendChunkOf(current, k.chunk);
      }
    }
    for (; j < page.size(); ++j) run.push_back(std::move(page[j]));
  } else {
    // With the kept entries out of order, chunks are unpacked and everything is sorted. The page
    // is appended last so that the stable sort leaves the list's entry first on equal keys, as the
    // merge above does.
    for (const Kept& k : kept) {
      if (k.entry)
        run.push_back(*k.entry);
      else
        run.insert(run.end(), current.chunk(k.chunk).begin(), current.chunk(k.chunk).end());
    }
    run.insert(run.end(), std::make_move_iterator(page.begin()), std::make_move_iterator(page.end()));
    std::stable_sort(run.begin(), run.end(), before);
  }
  flush();
  return out;
}

// Binary search for the first entry that sorts after m, so m lands behind its equals. In a list
// with times 50, 40, 30, a message that ties fully with the 40 gets index 2. The result is
// list.size() when m is the oldest.
std::size_t sortedInsertIndex(const MessageList& list, const Message& m) {
  std::size_t lo = 0;
  std::size_t hi = list.size();
  while (lo < hi) {
    const std::size_t mid = lo + (hi - lo) / 2;
    if (compareMessagesNewestFirst(m, list[mid]) < 0)
      hi = mid;
    else
      lo = mid + 1;
  }
  return lo;
}

// Keeps the prior copy's readable content when the reloaded one could not be opened, and refreshes
// it with what the reload does know, such as edit time, receipts and reactions. In other cases the
// reloaded copy is returned as it is.
Message mergeReloadedWithPrior(const Message& reloaded, const Message* prior) {
  // The deleted test matters because a tombstone has no text and so looks unresolved. Without it,
  // the prior content would come back and undo the deletion.
  if (!prior || reloaded.deleted || !needsE2ePayloadFallback(reloaded) || needsE2ePayloadFallback(*prior))
    return reloaded;
  Message out = *prior;
  out.galleryAlbum = preferGalleryAlbum(prior->galleryAlbum, reloaded.galleryAlbum);
  out.editedAt = orElse(reloaded.editedAt, prior->editedAt);
  out.ciphertext = orElse(reloaded.ciphertext, prior->ciphertext);
  out.e2eHeader = orElse(reloaded.e2eHeader, prior->e2eHeader);
  out.clientSendId = orElse(reloaded.clientSendId, prior->clientSendId);
  out.stickerSize = orElse(reloaded.stickerSize, prior->stickerSize);
  // The longer receipt list wins, so a reload with fewer entries does not take receipts back.
  // Reactions are taken from the reload even when empty, since they can be withdrawn.
  if (reloaded.deliveredTo.size() > prior->deliveredTo.size()) out.deliveredTo = reloaded.deliveredTo;
  if (reloaded.readBy.size() > prior->readBy.size()) out.readBy = reloaded.readBy;
  out.reactions = reloaded.reactions;
  out.encrypted = (prior->ciphertext && !prior->ciphertext->empty()) ? true : prior->encrypted;
  out.bubbleEffect = orElse(prior->bubbleEffect, reloaded.bubbleEffect);
  return out;
}

// Applies when decrypting an echo gave no content but the list already shows some: the current
// copy stays as the base. Receipts and reactions come from rawEcho, while the album, effect, send
// id and sticker size may be filled from resolved.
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

// An album with content beats an empty one whichever side it is on. If neither has content, an
// empty one is still returned, so the result is nullopt only when both are missing.
std::optional<GalleryAlbumRef> preferGalleryAlbum(const std::optional<GalleryAlbumRef>& first,
                                                  const std::optional<GalleryAlbumRef>& second) {
  if (first && !first->isEmptyPack()) return first;
  if (second && !second->isEmptyPack()) return second;
  return first ? first : second;
}

namespace {
// A bubble counts as waiting only while it is the user's own, pending and still under its
// temporary id, so a message that already has another id cannot be matched again.
bool isPendingCandidate(const Message& m, const std::string& me) {
  return m.senderId == me && m.pending && isOptimisticTempId(m.id);
}
}  // namespace

namespace {
// Visits the entries that may be pending bubbles with their index until `f` returns true; a
// shared list passes over the chunks that hold none.
template <class F>
void visitMaybePending(const std::vector<Message>& list, F f) {
  for (std::size_t i = 0; i < list.size(); ++i)
    if (f(list[i], static_cast<int>(i))) return;
}
// A chunk flagged as holding pending entries may hold others too, so f must do its own check.
// Indexes are counted over the whole list, not within the chunk, as callers index the list with
// them.
template <class F>
void visitMaybePending(const MessageList& list, F f) {
  for (std::size_t c = 0; c < list.chunkCount(); ++c) {
    if (!list.summary(c).holdsPending) continue;
    const auto entries = list.chunk(c);
    for (std::size_t k = 0; k < entries.size(); ++k)
      if (f(*entries[k], static_cast<int>(list.chunkStart(c) + k))) return;
  }
}

template <class List>
int oldestPendingTempIndex(const List& list, const std::string& me, const std::string& type) {
  int best = -1;
  Timestamp bestAt{};
  visitMaybePending(list, [&](const Message& m, int i) {
    if (!isPendingCandidate(m, me) || m.type != type) return false;
    // The strict comparison keeps the first one visited on equal times. The list order is not
    // relied on, so the callback returns false throughout to see each candidate.
    if (best < 0 || m.createdAt < bestAt) {
      best = i;
      bestAt = m.createdAt;
    }
    return false;
  });
  return best;
}

// Finds the pending bubble that a confirmed message replaces, or -1.
template <class List>
int pendingTempIndexForConfirmed(const List& list, const std::string& me, const Message& confirmed) {
  const std::string key = trimmedText(confirmed.clientSendId.value_or(""));
  // A send key settles the matter alone. If no bubble carries it, the result is -1 with no
  // fallback to type and content, which could otherwise tie the confirmation to a different
  // bubble.
  if (!key.empty()) {
    int found = -1;
    visitMaybePending(list, [&](const Message& m, int i) {
      if (!isPendingCandidate(m, me) || outgoingClientSendKey(m) != key) return false;
      found = i;
      return true;
    });
    return found;
  }
  const int idx = oldestPendingTempIndex(list, me, confirmed.type);
  // Without a key, just the oldest pending bubble of the same type is tried. If its content does
  // not match, later ones are not searched.
  if (idx >= 0 && isSameOutgoingMessage(list[static_cast<std::size_t>(idx)], confirmed)) return idx;
  return -1;
}
}  // namespace

int findOldestPendingTempIndex(const std::vector<Message>& list, const std::string& me, const std::string& type) {
  return oldestPendingTempIndex(list, me, type);
}

int findPendingTempIndexForConfirmed(const std::vector<Message>& list, const std::string& me, const Message& confirmed) {
  return pendingTempIndexForConfirmed(list, me, confirmed);
}

int findPendingTempIndexForConfirmed(const MessageList& list, const std::string& me, const Message& confirmed) {
  return pendingTempIndexForConfirmed(list, me, confirmed);
}

// Builds on the raw row, so fields this function does not know survive. A field the message lacks
// leaves the raw value in place rather than erasing it, and a raw value that is not an object
// starts an empty row.
json storageRowForMessage(const Message& m, const json& raw) {
  json row = raw.is_object() ? raw : json::object();
  if (m.text && !m.text->empty()) row["text"] = *m.text;
  if (m.editedAt) row["editedAt"] = formatIsoTime(*m.editedAt);
  if (m.media) row["media"] = json(m.media->toJson());
  if (m.location) row["location"] = json(m.location->toJson());
  if (m.contact) row["contact"] = json(m.contact->toJson());
  if (m.sticker) row["sticker"] = json(m.sticker->toJson());
  if (m.emoji) row["emoji"] = json(m.emoji->toJson());
  if (m.galleryAlbum) row["galleryAlbum"] = json(m.galleryAlbum->toJson());
  if (m.bubbleEffect) row["bubbleEffect"] = *m.bubbleEffect;
  // The flag is cleared only when the content is readable and no ciphertext remains. Otherwise the
  // raw row's own flag stands; this function never sets it to true.
  if (!needsE2ePayloadFallback(m) && !(m.ciphertext && !m.ciphertext->empty())) row["encrypted"] = false;
  return row;
}

// Picks the creation time that keeps a sent message from jumping in the list once confirmed. Take
// a settled current copy with id "t5" and no send id, and an incoming one with id "m9" and send id
// "t5": the key is "t5", both sides carry it, and the current time stays. Without a shared key the
// incoming time is used.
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
  // An incoming copy flagged as encrypted does not replace a differing text that was edited here,
  // whatever edit time it carries.
  if (incoming.encrypted && current.editedAt && currentText && current.text != incoming.text) return current.text;
  // A copy from before the current edit (a late send ack or echo) does not take the edit back.
  if (current.editedAt && currentText && (!incoming.editedAt || *incoming.editedAt < *current.editedAt))
    return current.text;
  if (incoming.text && !incoming.text->empty()) return incoming.text;
  return current.text;
}

std::optional<LocationInfo> mergeLocation(const std::optional<LocationInfo>& current,
                                          const std::optional<LocationInfo>& incoming) {
  if (!current) return incoming;
  if (!incoming) return current;
  // Two locations are compared by age only within one live session. A missing, empty or different
  // session id means a new share, which replaces the old one.
  if (!current->sessionId || current->sessionId->empty() || current->sessionId != incoming->sessionId) return incoming;
  auto ms = [](const LocationInfo& l) { return l.updatedAt ? toEpochMs(*l.updatedAt) : 0; };
  // A missing update time counts as 0, and on a tie the incoming copy wins.
  const bool incomingNewer = ms(*incoming) >= ms(*current);
  const LocationInfo& newer = incomingNewer ? *incoming : *current;
  const LocationInfo& older = incomingNewer ? *current : *incoming;
  // An ended session must stay ended even if updates arrive out of order. If the current copy was
  // updated at 2000 with no end, and the incoming one at 1000 with an end, the result is the
  // current position with the incoming end time.
  if (newer.endedAt || !older.endedAt) return newer;
  LocationInfo out = newer;
  out.endedAt = older.endedAt;
  return out;
}

// The incoming copy is the base and the current one fills its gaps. Fields not named here, such as
// reactions, come from the incoming copy unchanged, so a new field that a partial update may omit
// needs its own line.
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
  // An empty list is read as "not sent with this copy", so previews and translations already
  // present are kept.
  if (incoming.imdbPreviews.empty()) out.imdbPreviews = current.imdbPreviews;
  if (incoming.youtubePreviews.empty()) out.youtubePreviews = current.youtubePreviews;
  if (incoming.linkPreviews.empty()) out.linkPreviews = current.linkPreviews;
  if (incoming.translations.empty()) out.translations = current.translations;
  if (incoming.readBy.size() < current.readBy.size()) out.readBy = current.readBy;
  out.createdAt = stableCreatedAt(current, incoming);
  // Once either copy was encrypted, the merged message stays marked so.
  out.encrypted = current.encrypted || incoming.encrypted;
  return out;
}

// Builds the readable payload from the content the message holds, or gives nullopt when there is
// nothing but a type. Text that is only whitespace does not count, and other text is stored
// trimmed.
std::optional<json> cleartextPayloadFromMessage(const Message& m) {
  json p = json::object();
  p["type"] = m.type;
  bool content = false;
  auto put = [&](const char* key, const auto& value) {
    if (!value) return;
    p[key] = json(value->toJson());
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
  // Added after the content check because an effect alone does not make a payload.
  if (m.bubbleEffect) p["bubbleEffect"] = *m.bubbleEffect;
  return p;
}

// Keeps identity, sender and time so the deleted message holds its place in the list, and leaves
// content, ciphertext and send id behind. The result looks unresolved to needsE2ePayloadFallback,
// so merges have to test the deleted flag first.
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
