/*
 * Keeps a conversation's messages as shared pointers in chunks, behind a table that copies of the
 * list share. An edit first calls edit() to get a table of its own, then puts a changed copy in
 * place of the touched chunk, since other tables may still hold the old one. The table's chunks,
 * filters and ends must stay in step, so an edit that changes sizes finishes with reindexFrom at
 * the first chunk it touched. Lookups by position search the ends; lookups by id go through the
 * filters and then the summaries.
 */
#include "application/core/chat/message_list.h"

#include <algorithm>
#include <functional>
#include <stdexcept>
#include <string_view>
#include <unordered_map>

#include "application/core/chat/chat_e2e_merge.h"

namespace vantrel {

namespace {

// Keeps the users of `all` that also have a receipt in `receipts`.
void intersect(std::vector<std::string>& all, const std::vector<Receipt>& receipts) {
  std::erase_if(all, [&](const std::string& user) { return !hasReceiptOf(receipts, user); });
}

std::vector<std::string> usersOf(const std::vector<Receipt>& receipts) {
  std::vector<std::string> out;
  out.reserve(receipts.size());
  for (const auto& r : receipts)
    if (std::find(out.begin(), out.end(), r.userId) == out.end()) out.push_back(r.userId);
  return out;
}

// One pass over the entries. A sender's first message sets the candidate users and each later one
// narrows them: read by A and B, then by B and C, leaves only B in readByAll.
ChunkSummary summarize(const std::vector<MessagePtr>& items) {
  ChunkSummary s;
  s.idHashes.reserve(items.size());
  const Message* previous = nullptr;
  for (const auto& p : items) {
    const Message& m = *p;
    s.idHashes.push_back(ChunkSummary::idHash(m.id));
    if (previous && compareMessagesNewestFirst(m, *previous) < 0) s.sorted = false;
    previous = &m;
    s.holdsEmptyAlbum = s.holdsEmptyAlbum || m.isEmptyGalleryAlbum();
    s.holdsPending = s.holdsPending || m.pending;
    s.holdsLiveLocation = s.holdsLiveLocation || (m.location && m.location->isLive);
    s.oldest = std::min(s.oldest, m.createdAt);
    auto sender = std::find_if(s.senders.begin(), s.senders.end(),
                               [&](const ChunkSummary::Sender& x) { return x.id == m.senderId; });
    if (sender == s.senders.end()) {
      s.senders.push_back({m.senderId, usersOf(m.readBy), usersOf(m.deliveredTo)});
    } else {
      intersect(sender->readByAll, m.readBy);
      intersect(sender->deliveredToAll, m.deliveredTo);
    }
  }
  return s;
}

}  // namespace

std::uint64_t ChunkSummary::idHash(std::string_view id) { return std::hash<std::string_view>{}(id); }

// An absent sender is answered before the field is checked, so it gives true for any receipts
// pointer. For a known sender, a field other than readBy and deliveredTo gives false, as nothing
// is summarized for it.
bool ChunkSummary::allHaveReceipt(std::vector<Receipt> Message::*receipts, std::string_view sender,
                                  std::string_view user) const {
  const auto s = std::find_if(senders.begin(), senders.end(), [&](const Sender& x) { return x.id == sender; });
  if (s == senders.end()) return true;
  if (receipts != &Message::readBy && receipts != &Message::deliveredTo) return false;
  const auto& all = receipts == &Message::readBy ? s->readByAll : s->deliveredToAll;
  return std::find(all.begin(), all.end(), user) != all.end();
}

const ChunkSummary& MessageList::Chunk::summary() const {
  // The acquire load pairs with the release store below: a thread that sees true also sees the
  // finished summary and skips the lock. The second test is for a thread that waited while another
  // filled it.
  if (!ready_.load(std::memory_order_acquire)) {
    std::lock_guard lock(mutex_);
    if (!ready_.load(std::memory_order_relaxed)) {
      summary_ = summarize(items);
      ready_.store(true, std::memory_order_release);
    }
  }
  return summary_;
}

MessageList MessageList::fromPointers(const std::vector<MessagePtr>& pointers) {
  MessageList list;
  list.append(pointers);
  return list;
}

MessageList MessageList::fromMessages(std::vector<Message> messages) {
  std::vector<MessagePtr> pointers;
  pointers.reserve(messages.size());
  for (auto& m : messages) pointers.push_back(std::make_shared<const Message>(std::move(m)));
  return fromPointers(pointers);
}

// Finds the first chunk whose end exceeds i. With ends 64, 128 and 150, position 64 gives chunk 1,
// offset 0, and 149 gives chunk 2, offset 21. i must be below size(); otherwise the chunk index is
// one past the table.
std::pair<std::size_t, std::size_t> MessageList::locate(std::size_t i) const {
  const auto it = std::upper_bound(view().ends.begin(), view().ends.end(), i);
  const auto chunk = static_cast<std::size_t>(it - view().ends.begin());
  return {chunk, i - (chunk == 0 ? 0 : view().ends[chunk - 1])};
}

IdFilter MessageList::filterOf(const Chunk& chunk) {
  IdFilter filter;
  for (const auto& m : chunk.items) filter.add(ChunkSummary::idHash(m->id));
  return filter;
}

// Replaces chunk and filter together; a caller that changed the chunk's size must still run
// reindexFrom.
void MessageList::setChunk(Table& t, std::size_t c, std::shared_ptr<const Chunk> chunk) {
  t.filters[c] = filterOf(*chunk);
  t.chunks[c] = std::move(chunk);
}

// The ends before the given chunk must be right already, as the running total starts from them.
// The resize comes first so that ends fits a table that gained or lost chunks.
void MessageList::reindexFrom(Table& t, std::size_t chunk) {
  t.ends.resize(t.chunks.size());
  std::size_t total = chunk == 0 ? 0 : t.ends[chunk - 1];
  for (std::size_t c = chunk; c < t.chunks.size(); ++c) t.ends[c] = total += t.chunks[c]->items.size();
}

const MessageList::Table& MessageList::view() const {
  static const Table empty;
  return table_ ? *table_ : empty;
}

MessageList::Table& MessageList::edit() {
  // A count of one means only this copy holds the table, and only this thread could copy it.
  if (!table_)
    table_ = std::make_shared<Table>();
  else if (table_.use_count() > 1)
    table_ = std::make_shared<Table>(*table_);
  return *table_;
}

const MessagePtr& MessageList::pointer(std::size_t i) const {
  const auto [chunk, offset] = locate(i);
  return view().chunks[chunk]->items[offset];
}

const Message& MessageList::at(std::size_t i) const {
  if (i >= size()) throw std::out_of_range("MessageList::at");
  return (*this)[i];
}

// Narrows in three steps: the filter rules out chunks, the stored hashes rule out entries, and the
// string comparison settles hash collisions. The first match in list order is returned.
std::optional<std::size_t> MessageList::indexOf(const std::string& id) const {
  const std::uint64_t hash = ChunkSummary::idHash(id);
  const auto& filters = view().filters;
  for (std::size_t c = 0; c < filters.size(); ++c) {
    if (!filters[c].mayHold(hash)) continue;
    const auto& summary = view().chunks[c]->summary();
    const auto& items = view().chunks[c]->items;
    for (std::size_t k = 0; k < items.size(); ++k)
      if (summary.idHashes[k] == hash && items[k]->id == id) return chunkStart(c) + k;
  }
  return std::nullopt;
}

std::vector<MessagePtr> MessageList::pointers() const {
  std::vector<MessagePtr> out;
  out.reserve(size());
  for (const auto& chunk : view().chunks) out.insert(out.end(), chunk->items.begin(), chunk->items.end());
  return out;
}

std::vector<Message> MessageList::toVector() const {
  std::vector<Message> out;
  out.reserve(size());
  for (const auto& m : *this) out.push_back(m);
  return out;
}

void MessageList::replace(std::size_t i, MessagePtr message) {
  Table& t = edit();
  const auto [chunk, offset] = locate(i);
  auto copy = copyOf(*t.chunks[chunk]);
  // The filter gains the new id rather than being built again: one that still holds the old id
  // only says "maybe" for it, and the entries decide.
  t.filters[chunk].add(ChunkSummary::idHash(message->id));
  copy->items[offset] = std::move(message);
  t.chunks[chunk] = std::move(copy);
}

void MessageList::insert(std::size_t i, MessagePtr message) {
  // A position at or past the end becomes an append, which also covers the empty list, where
  // locate has no chunk to name.
  if (i >= size()) {
    append({std::move(message)});
    return;
  }
  Table& t = edit();
  const auto [chunk, offset] = locate(i);
  auto copy = copyOf(*t.chunks[chunk]);
  auto& items = copy->items;
  items.insert(items.begin() + static_cast<std::ptrdiff_t>(offset), std::move(message));
  // A chunk that reaches 128 entries is split into two of 64, so the cost of copying one stays
  // bounded here. The tail goes in right after its head with its own filter, and setChunk rebuilds
  // the head's filter without the moved ids.
  if (items.size() >= 2 * kChunk) {
    auto tail = std::make_shared<Chunk>(std::vector<MessagePtr>(items.begin() + kChunk, items.end()));
    items.resize(kChunk);
    t.filters.insert(t.filters.begin() + static_cast<std::ptrdiff_t>(chunk) + 1, filterOf(*tail));
    t.chunks.insert(t.chunks.begin() + static_cast<std::ptrdiff_t>(chunk) + 1, std::move(tail));
  }
  setChunk(t, chunk, std::move(copy));
  reindexFrom(t, chunk);
}

void MessageList::erase(std::size_t i) {
  Table& t = edit();
  const auto [chunk, offset] = locate(i);
  // The last entry takes its chunk and filter with it: iteration and front() rely on no chunk
  // being empty.
  if (t.chunks[chunk]->items.size() == 1) {
    t.chunks.erase(t.chunks.begin() + static_cast<std::ptrdiff_t>(chunk));
    t.filters.erase(t.filters.begin() + static_cast<std::ptrdiff_t>(chunk));
  } else {
    auto copy = copyOf(*t.chunks[chunk]);
    copy->items.erase(copy->items.begin() + static_cast<std::ptrdiff_t>(offset));
    setChunk(t, chunk, std::move(copy));
  }
  reindexFrom(t, chunk);
}

void MessageList::append(const std::vector<MessagePtr>& messages) {
  if (messages.empty()) return;
  Table& t = edit();
  std::size_t from = 0;
  std::size_t firstTouched = t.chunks.size();
  // Tops up a short last chunk first: with 60 entries there and 70 to add, 4 go into it, then
  // chunks of 64 and 2 follow.
  if (!t.chunks.empty() && t.chunks.back()->items.size() < kChunk) {
    auto copy = copyOf(*t.chunks.back());
    while (copy->items.size() < kChunk && from < messages.size()) copy->items.push_back(messages[from++]);
    setChunk(t, t.chunks.size() - 1, std::move(copy));
    firstTouched = t.chunks.size() - 1;
  }
  while (from < messages.size()) {
    const std::size_t n = std::min(kChunk, messages.size() - from);
    auto chunk = std::make_shared<Chunk>(std::vector<MessagePtr>(
        messages.begin() + static_cast<std::ptrdiff_t>(from), messages.begin() + static_cast<std::ptrdiff_t>(from + n)));
    t.filters.push_back(filterOf(*chunk));
    t.chunks.push_back(std::move(chunk));
    from += n;
  }
  reindexFrom(t, firstTouched);
}

// The shared chunk keeps its size, so chunks in the middle of a list can be shorter than 64.
// Lookups go by ends and don't assume a fixed size.
void MessageList::appendChunkOf(const MessageList& other, std::size_t c) {
  Table& t = edit();
  t.chunks.push_back(other.view().chunks[c]);
  t.filters.push_back(other.view().filters[c]);
  reindexFrom(t, t.chunks.size() - 1);
}

MessageChanges diffMessageLists(const MessageList& before, const MessageList& after) {
  MessageChanges changes;
  std::unordered_map<std::string_view, const Message*> prior;
  prior.reserve(before.size());
  for (auto it = before.begin(); it != before.end(); ++it) prior.emplace(it->id, it.shared().get());
  for (auto it = after.begin(); it != after.end(); ++it) {
    const auto found = prior.find(it->id);
    if (found == prior.end()) {
      changes.added.push_back(it->id);
      continue;
    }
    // Matched ids leave the map, so what remains at the end was removed. Going from a, b, c to a,
    // a replaced b and d reports d as added, b as changed and c as removed.
    if (found->second != it.shared().get()) changes.changed.push_back(it->id);
    prior.erase(found);
  }
  for (auto it = before.begin(); it != before.end(); ++it)
    if (prior.count(it->id)) changes.removed.push_back(it->id);
  return changes;
}

}  // namespace vantrel
