/*
 * Holds conversations in immutable, versioned snapshots, and reads server answers into new ones. A
 * change builds a new snapshot that shares the untouched chunks and, where it can, the id index,
 * and notes its parent's version with the changed ids so the difference need not be worked out
 * again. The reader takes rows one at a time, reuses earlier records whose content is equal, and
 * compares the result with the previous list when it finishes. An update read while pushes arrived
 * is then rebased onto the current list.
 */
#include "application/core/data/conversation_list.h"

#include <atomic>
#include <cstring>
#include <iterator>
#include <stdexcept>
#include <unordered_set>

#include "application/models/common/parse_error.h"
#include "application/models/common/record_list.h"

namespace vantrel {

namespace {

// Four lanes of 8-byte words, each multiplied and rotated, folded together and avalanched at the
// end (the rounds of the well-known 64-bit hash of that shape).
constexpr std::uint64_t kP1 = 0x9E3779B185EBCA87ull, kP2 = 0xC2B2AE3D27D4EB4Full, kP3 = 0x165667B19E3779F9ull,
                        kP4 = 0x85EBCA77C2B2AE63ull, kP5 = 0x27D4EB2F165667C5ull;
// `r` must lie between 1 and 63, since a shift by 64 is undefined.
std::uint64_t rotl(std::uint64_t x, int r) { return (x << r) | (x >> (64 - r)); }
// The text may start at any address, so the word is copied instead of read through a cast pointer.
std::uint64_t word(const char* p) {
  std::uint64_t w;
  std::memcpy(&w, p, sizeof w);
  return w;
}
std::uint64_t mixLane(std::uint64_t acc, std::uint64_t input) { return rotl(acc + input * kP2, 31) * kP1; }
std::uint64_t merge(std::uint64_t h, std::uint64_t lane) { return (h ^ mixLane(0, lane)) * kP1 + kP4; }

// A text of 45 bytes goes through one round of four lanes (32 bytes), one 8-byte word and five
// single bytes. Shorter than 32, it skips the lanes and starts from a constant.
std::uint64_t textHash(std::string_view text) {
  const char* p = text.data();
  std::size_t n = text.size();
  std::uint64_t h;
  if (n >= 32) {
    std::uint64_t a = kP1 + kP2, b = kP2, c = 0, d = 0 - kP1;
    for (; n >= 32; p += 32, n -= 32) {
      a = mixLane(a, word(p));
      b = mixLane(b, word(p + 8));
      c = mixLane(c, word(p + 16));
      d = mixLane(d, word(p + 24));
    }
    h = rotl(a, 1) + rotl(b, 7) + rotl(c, 12) + rotl(d, 18);
    h = merge(merge(merge(merge(h, a), b), c), d);
  } else {
    h = kP5;
  }
  // The full length goes in, not `n`, which by now counts only the bytes the lanes left over.
  h += text.size();
  for (; n >= 8; p += 8, n -= 8) h = rotl(h ^ mixLane(0, word(p)), 27) * kP1 + kP4;
  for (; n > 0; ++p, --n) h = rotl(h ^ (static_cast<unsigned char>(*p) * kP5), 11) * kP1;
  // The tables pick a slot by the lowest bits alone, so the high bits are folded down into them.
  h ^= h >> 33;
  h *= kP2;
  h ^= h >> 29;
  h *= kP3;
  return h ^ (h >> 32);
}

}  // namespace

// Positions by id: a flat table, or one entry moved to the front over the positions of the list it
// was moved in (so a conversation going to the top costs no table of every id). A chain this deep
// is flattened. The flat table keeps the ids side by side in one text and finds them through an
// open-addressed table at most half full: a refresh builds one for thousands of ids, and a node
// and a copy of each id were most of its allocations.
struct ConversationList::Index {
  static constexpr int kMaxDepth = 24;
  // Marks a free slot, so it can never be a row's position.
  static constexpr std::uint32_t kEmpty = ~std::uint32_t{0};
  // The id is a range within `ids`; its 32-bit offset requires the joined text to stay below 4
  // GiB. The full hash is kept so that most mismatches are settled without comparing text.
  struct Slot {
    std::uint64_t hash = 0;
    std::uint32_t offset = 0, length = 0;
    std::uint32_t position = kEmpty;
  };
  std::string ids;
  std::vector<Slot> slots;
  // Null for a flat table; otherwise this index holds no slots and answers through the parent it
  // keeps alive.
  std::shared_ptr<const Index> parent;
  std::string moved;
  // The place `moved` had in the parent's list.
  std::size_t from = 0;
  int depth = 0;

  // Must run before `add`, which never enlarges the table, and with a count that covers every id
  // to come. The size is a power of two because a slot is chosen with a mask: 1000 ids get 2048
  // slots.
  void reserve(std::size_t count, std::size_t idBytes) {
    std::size_t size = 16;
    while (size < 2 * count) size *= 2;
    slots.assign(size, {});
    ids.reserve(idBytes);
  }
  // The first position given for an id is kept.
  void add(std::string_view id, std::size_t position) {
    const std::uint64_t hash = textHash(id);
    const std::size_t mask = slots.size() - 1;
    std::size_t at = static_cast<std::size_t>(hash) & mask;
    // A taken slot sends the search to the next one, wrapping at the end; the free half of the
    // table guarantees that it stops.
    for (; slots[at].position != kEmpty; at = (at + 1) & mask)
      if (isAt(slots[at], hash, id)) return;
    slots[at] = {hash, static_cast<std::uint32_t>(ids.size()), static_cast<std::uint32_t>(id.size()),
                 static_cast<std::uint32_t>(position)};
    ids.append(id);
  }
  bool isAt(const Slot& slot, std::uint64_t hash, std::string_view id) const {
    return slot.hash == hash && std::string_view(ids).substr(slot.offset, slot.length) == id;
  }

  // With C moved to the front of A B C D, `from` is 2: C is found at 0, B goes from 1 to 2, and D
  // stays at 3 because it stood behind the gap. Each level of the chain applies its own shift to
  // the parent's answer.
  std::optional<std::size_t> find(std::string_view id) const {
    if (!parent) {
      if (slots.empty()) return std::nullopt;
      const std::uint64_t hash = textHash(id);
      const std::size_t mask = slots.size() - 1;
      for (std::size_t at = static_cast<std::size_t>(hash) & mask; slots[at].position != kEmpty; at = (at + 1) & mask)
        if (isAt(slots[at], hash, id)) return slots[at].position;
      return std::nullopt;
    }
    // Tested before the parent is asked, because the parent still knows the old place.
    if (id == moved) return 0;
    const auto at = parent->find(id);
    if (!at) return std::nullopt;
    return *at < from ? *at + 1 : *at;
  }
};

namespace {

using Entry = ConversationList::Entry;
using Table = ConversationList::Table;
using Chunk = ConversationList::Chunk;

template <class Entries>
std::shared_ptr<const ConversationList::Index> indexOfEntries(const Entries& entries) {
  // A first pass counts ids and bytes, so that the table gets its final size before anything is
  // added.
  auto index = std::make_shared<ConversationList::Index>();
  std::size_t count = 0, idBytes = 0;
  for (const auto& e : entries) {
    ++count;
    idBytes += e.record->id.size();
  }
  index->reserve(count, idBytes);
  std::size_t i = 0;
  for (const auto& e : entries) index->add(e.record->id, i++);
  return index;
}

std::size_t hiddenIn(const std::vector<Entry>& entries) {
  std::size_t n = 0;
  for (const auto& e : entries) n += e.record->hiddenFromChats ? 1 : 0;
  return n;
}

// Each entry of `ends` is the position just after its chunk's last row. The totals run from front
// to back, so a change in one chunk requires them to be redone from that chunk on.
void recount(Table& t, std::size_t from = 0) {
  t.ends.resize(t.chunks.size());
  for (std::size_t c = from; c < t.chunks.size(); ++c) t.ends[c] = t.startOf(c) + t.chunks[c]->size();
}

// Every chunk but the last is filled to kChunk. The entries are moved out of the vector, so
// callers take what they need from it beforehand.
std::shared_ptr<const Table> tableOf(std::vector<Entry> entries) {
  auto t = std::make_shared<Table>();
  t->chunks.reserve((entries.size() + Table::kChunk - 1) / Table::kChunk);
  for (std::size_t from = 0; from < entries.size(); from += Table::kChunk) {
    const auto first = entries.begin() + static_cast<std::ptrdiff_t>(from);
    const auto last = entries.begin() + static_cast<std::ptrdiff_t>(std::min(entries.size(), from + Table::kChunk));
    t->chunks.push_back(std::make_shared<const Chunk>(std::make_move_iterator(first), std::make_move_iterator(last)));
  }
  recount(*t);
  return t;
}

std::vector<Entry> entriesOf(const Table& t) {
  std::vector<Entry> out;
  out.reserve(t.size());
  for (const auto& chunk : t.chunks) out.insert(out.end(), chunk->begin(), chunk->end());
  return out;
}

}  // namespace

// Versions only have to be unique within the process, not ordered against other memory, so relaxed
// order is enough.
std::uint64_t ConversationList::nextVersion() {
  static std::atomic<std::uint64_t> next{1};
  return next.fetch_add(1, std::memory_order_relaxed);
}

ConversationList::ConversationList() : ConversationList(std::vector<Entry>{}) {}

ConversationList::ConversationList(std::vector<Entry> entries, bool complete) {
  auto data = std::make_shared<Data>();
  data->complete = complete;
  // The index and the hidden count read the entries, so both come before tableOf moves them away.
  data->index = indexOfEntries(entries);
  data->hidden = hiddenIn(entries);
  data->table = tableOf(std::move(entries));
  data->version = nextVersion();
  data_ = std::move(data);
}

ConversationList ConversationList::of(std::vector<Conversation> conversations) {
  std::vector<Entry> entries;
  entries.reserve(conversations.size());
  for (auto& c : conversations) entries.push_back({std::make_shared<const Conversation>(std::move(c)), 0});
  return ConversationList(std::move(entries));
}

const Conversation& ConversationList::at(std::size_t i) const {
  if (i >= size()) throw std::out_of_range("ConversationList::at");
  return (*this)[i];
}

std::vector<ConversationList::Entry> ConversationList::toEntries() const { return entriesOf(*table()); }

std::optional<std::size_t> ConversationList::indexOf(const std::string& id) const { return data_->index->find(id); }

ConversationRecord ConversationList::find(const std::string& id) const {
  const auto at = indexOf(id);
  return at ? entries()[*at].record : nullptr;
}

// `at` must be a valid position and the new entry must have the id of the row it replaces, because
// the index is shared unchanged.
ConversationList ConversationList::withReplaced(std::size_t at, Entry entry) const {
  auto data = std::make_shared<Data>();
  // The chunk table and the one chunk that holds `at` are copied; the other chunks are shared.
  auto table = std::make_shared<Table>(*data_->table);
  const std::size_t c = table->chunkOf(at);
  auto chunk = std::make_shared<Chunk>(*table->chunks[c]);
  auto& slot = (*chunk)[at - table->startOf(c)];
  const bool wasHidden = slot.record->hiddenFromChats;
  const bool isHidden = entry.record->hiddenFromChats;
  // The id is noted before the entry is moved into its slot.
  data->changes.changed.push_back(entry.record->id);
  slot = std::move(entry);
  table->chunks[c] = std::move(chunk);
  data->table = std::move(table);
  data->index = data_->index;
  data->complete = data_->complete;
  data->hidden = data_->hidden - (wasHidden ? 1 : 0) + (isHidden ? 1 : 0);
  data->version = nextVersion();
  // With this version noted, changesSince can hand back the recorded change to a caller that holds
  // the parent.
  data->parentVersion = data_->version;
  data->sameOrderAsParent = true;
  return ConversationList(std::shared_ptr<const Data>(std::move(data)));
}

// `at` must be valid and the entry must carry the id of the row that stood there. Only the chunk
// it leaves and the front chunk are rebuilt, so the cost depends on the chunk size and the number
// of chunks, not on copying every row.
ConversationList ConversationList::withMovedToFront(std::size_t at, Entry entry) const {
  auto data = std::make_shared<Data>();
  const Table& was = *data_->table;
  const bool wasHidden = was.at(at).record->hiddenFromChats;
  const bool isHidden = entry.record->hiddenFromChats;
  data->changes.changed.push_back(entry.record->id);
  // The entry leaves its chunk and joins the first one (or a new first one once that is full);
  // the chunks between are shared as they are.
  auto table = std::make_shared<Table>(was);
  // Both values come from `ends`, which no longer fits once the chunks below are edited, until
  // recount runs.
  const std::size_t c = table->chunkOf(at);
  const std::size_t offset = at - table->startOf(c);
  // Its only row is leaving, and an empty chunk is not kept.
  if (table->chunks[c]->size() == 1) {
    table->chunks.erase(table->chunks.begin() + static_cast<std::ptrdiff_t>(c));
  } else {
    auto rest = std::make_shared<Chunk>(*table->chunks[c]);
    rest->erase(rest->begin() + static_cast<std::ptrdiff_t>(offset));
    table->chunks[c] = std::move(rest);
  }
  // Copied now, since the entry is moved into a chunk before the index needs its id.
  const std::string movedId = entry.record->id;
  // The front chunk is looked at after the removal, so this also holds when the row left that very
  // chunk, or when it was the only row and no chunk remains.
  if (table->chunks.empty() || table->chunks.front()->size() >= Table::kChunk) {
    table->chunks.insert(table->chunks.begin(), std::make_shared<const Chunk>(Chunk{std::move(entry)}));
  } else {
    auto first = std::make_shared<Chunk>();
    first->reserve(table->chunks.front()->size() + 1);
    first->push_back(std::move(entry));
    first->insert(first->end(), table->chunks.front()->begin(), table->chunks.front()->end());
    table->chunks.front() = std::move(first);
  }
  recount(*table);
  std::shared_ptr<const Table> done = std::move(table);
  // Chunks emptied one entry at a time would pile up: past twice the even count, the list is
  // chunked again.
  if (done->chunks.size() > 2 * (done->size() / Table::kChunk) + 4) done = tableOf(entriesOf(*done));
  // A lookup walks the chain level by level, so at the maximum depth a flat table over the new
  // order replaces it and the depth starts again at 0.
  if (data_->index->depth >= Index::kMaxDepth) {
    data->index = indexOfEntries(Entries(done.get()));
  } else {
    auto index = std::make_shared<Index>();
    index->parent = data_->index;
    index->moved = movedId;
    index->from = at;
    index->depth = data_->index->depth + 1;
    data->index = std::move(index);
  }
  data->table = std::move(done);
  data->complete = data_->complete;
  data->hidden = data_->hidden - (wasHidden ? 1 : 0) + (isHidden ? 1 : 0);
  data->version = nextVersion();
  data->parentVersion = data_->version;
  data->movedToFrontFrom = at;
  return ConversationList(std::shared_ptr<const Data>(std::move(data)));
}

// With nothing hidden the same snapshot is returned, version included, so a later comparison sees
// no change. Otherwise the remaining rows get a table, index and version of their own.
ConversationList ConversationList::visible() const {
  if (data_->hidden == 0) return *this;
  std::vector<Entry> shown;
  shown.reserve(size() - data_->hidden);
  for (const auto& e : entries())
    if (!e.record->hiddenFromChats) shown.push_back(e);
  return ConversationList(std::move(shown), data_->complete);
}

ConversationList ConversationList::completedWith(std::vector<Entry> rest) const {
  ListChangeSet changes;
  changes.inserted.reserve(rest.size());
  // The views point into the ids of the shared records, which stay in place when the entries are
  // moved further down.
  std::unordered_set<std::string_view> seen;
  for (const auto& e : entries()) seen.insert(e.record->id);
  // Ids already in the list, or repeated within `rest`, are not reported as inserted.
  for (const auto& e : rest)
    if (seen.insert(e.record->id).second) changes.inserted.push_back(e.record->id);
  std::vector<Entry> all = toEntries();
  all.reserve(size() + rest.size());
  all.insert(all.end(), std::make_move_iterator(rest.begin()), std::make_move_iterator(rest.end()));
  return ConversationList(std::move(all)).madeFrom(*this, std::move(changes));
}

// Gives the rows of this list a new version with `previous` as parent; table and index are shared.
// The changes and `sameOrder` are taken as given, and changesSince will later repeat them, so they
// must describe exactly the step from `previous`.
ConversationList ConversationList::madeFrom(const ConversationList& previous, ListChangeSet changes,
                                            bool sameOrder) const {
  auto data = std::make_shared<Data>(*data_);
  data->version = nextVersion();
  data->parentVersion = previous.data_->version;
  data->changes = std::move(changes);
  // An earlier move described the step from another parent.
  data->movedToFrontFrom.reset();
  data->sameOrderAsParent = sameOrder;
  return ConversationList(std::shared_ptr<const Data>(std::move(data)));
}

// Compares ids only: a row with new content still counts as the same order.
bool ConversationList::sameOrderAs(const ConversationList& other) const {
  if (size() != other.size()) return false;
  for (auto a = begin(), b = other.begin(); a != end(); ++a, ++b)
    if (a->id != b->id) return false;
  return true;
}

// Going from A B C to C A D, with a new record for C, gives D inserted, C changed and B removed.
// Full comparison is the last resort, after the same snapshot and the direct child have been ruled
// out.
ListChangeSet ConversationList::changesSince(const ConversationList* previous) const {
  ListChangeSet out;
  if (!previous) {
    std::unordered_set<std::string_view> seen;
    for (const auto& e : entries())
      if (seen.insert(e.record->id).second) out.inserted.push_back(e.record->id);
    return out;
  }
  if (previous->data_ == data_) return out;
  if (data_->parentVersion == previous->data_->version) return data_->changes;
  std::unordered_set<std::string_view> seen;
  seen.reserve(size());
  const auto before = previous->entries();
  for (const auto& e : entries()) {
    if (!seen.insert(e.record->id).second) continue;
    const auto at = previous->indexOf(e.record->id);
    if (!at) {
      out.inserted.push_back(e.record->id);
    } else if (before[*at].record != e.record) {
      out.changed.push_back(e.record->id);
    }
  }
  for (const auto& e : before)
    if (seen.insert(e.record->id).second) out.removed.push_back(e.record->id);
  return out;
}

std::string conversationRowText(const Conversation& record) { return record.toJson().dump(); }

// The digest covers the text the record itself writes, so two received elements that parse to
// equal records agree even if their JSON was laid out differently.
std::uint64_t conversationDigest(const Conversation& record) {
  return std::hash<std::string>{}(conversationRowText(record));
}

// kDigestOfRecord stands for a digest not yet worked out; it is computed from the record at each
// call and not stored back.
std::uint64_t ConversationList::digestOf(const Entry& entry) {
  return entry.digest == kDigestOfRecord && entry.record ? conversationDigest(*entry.record) : entry.digest;
}

std::uint64_t conversationDigest(const nlohmann::json& element) {
  try {
    return conversationDigest(Conversation::fromJson(element));
  } catch (const ParseError&) {
    // Zero means no digest; the reader and the rebase never treat it as proof of equal content.
    return 0;
  }
}

// The text itself is not kept: hash and length together stand for it.
ConversationAnswerTexts::Key ConversationAnswerTexts::keyOf(std::string_view text) {
  return {textHash(text), text.size()};
}

// Slots hold an entry's index plus one, and 0 is free. The result is the key's slot or the free
// one where it belongs; at least one slot must be free, or the search for an absent key would not
// end.
std::size_t ConversationAnswerTexts::slotOf(const Key& key) const {
  const std::size_t mask = slots_.size() - 1;
  std::size_t at = static_cast<std::size_t>(key.hash ^ (key.length * 0x9E3779B97F4A7C15ull)) & mask;
  while (slots_[at] != 0 && !(entries_[slots_[at] - 1].first == key)) at = (at + 1) & mask;
  return at;
}

void ConversationAnswerTexts::grow(std::size_t slots) {
  std::size_t size = 16;
  while (size < slots) size *= 2;
  // The table never shrinks; when it grows, all slots are refilled, because a new mask changes
  // where each key belongs.
  if (size <= slots_.size()) return;
  slots_.assign(size, 0);
  for (std::size_t i = 0; i < entries_.size(); ++i) slots_[slotOf(entries_[i].first)] = static_cast<std::uint32_t>(i + 1);
}

void ConversationAnswerTexts::reserve(std::size_t n) {
  entries_.reserve(n);
  grow(2 * n);
}

// The pointer leads into `entries_`, so a later `add` to the same object may invalidate it.
const ConversationList::Entry* ConversationAnswerTexts::find(const Key& key) const {
  if (slots_.empty()) return nullptr;
  const std::uint32_t at = slots_[slotOf(key)];
  return at == 0 ? nullptr : &entries_[at - 1].second;
}

void ConversationAnswerTexts::add(const Key& key, ConversationList::Entry entry) {
  // Keeps the table at most half full: with 16 slots the ninth entry raises it to 32. This comes
  // before slotOf, whose result would not survive the growth.
  if (2 * (entries_.size() + 1) > slots_.size()) grow(2 * (entries_.size() + 1));
  const std::size_t at = slotOf(key);
  if (slots_[at] != 0) {
    entries_[slots_[at] - 1].second = std::move(entry);
    return;
  }
  entries_.emplace_back(key, std::move(entry));
  slots_[at] = static_cast<std::uint32_t>(entries_.size());
}

// `previous` is kept as a plain pointer and must outlive the reader.
ConversationListReader::ConversationListReader(const ConversationList* previous, const char* what, bool allRows,
                                               std::shared_ptr<const ConversationAnswerTexts> texts)
    : texts_(std::move(texts)), previous_(previous), what_(what), allRows_(allRows) {}

std::uint64_t ConversationListReader::add(nlohmann::json&& element) {
  // Skipped rows count too, so a report names the row's position in the answer.
  const std::size_t i = read_++;
  Conversation parsed;
  try {
    parsed = Conversation::fromJson(std::move(element));
  } catch (const ParseError& e) {
    detail::reportSkippedRecord(what_, i, e.what());
    return 0;
  }
  // Releases what is left of the JSON before the row's text is built for the digest.
  element = nullptr;
  const std::uint64_t digest = conversationDigest(parsed);
  take(std::make_shared<const Conversation>(std::move(parsed)), digest);
  return digest;
}

// When the digest matches the previous list's row, that list's own entry is used again. Its record
// pointer stays the same, which is how changesSince recognises an unchanged row; such a row joins
// `rows` only if all rows were asked for.
void ConversationListReader::take(ConversationRecord record, std::uint64_t digest) {
  if (previous_) {
    if (const auto at = previous_->indexOf(record->id)) {
      const auto& kept = previous_->entries()[*at];
      if (digest != 0 && ConversationList::digestOf(kept) == digest) {
        entries_.push_back(kept);
        out_.order.push_back(kept.record->id);
        if (allRows_) out_.rows.push_back(kept.record);
        return;
      }
    }
  }
  out_.order.push_back(record->id);
  out_.rows.push_back(record);
  entries_.push_back({std::move(record), digest});
}

// Spares the parse of a row whose text was met in the previous answer. On false, the caller parses
// the row and passes it to `parsed` with the same text before asking about another, since `asked_`
// holds just one key.
bool ConversationListReader::known(std::string_view text) {
  if (!nextTexts_) {
    nextTexts_ = std::make_shared<ConversationAnswerTexts>();
    if (texts_) nextTexts_->reserve(texts_->size());
  }
  asked_ = ConversationAnswerTexts::keyOf(text);
  const auto* seen = texts_ ? texts_->find(asked_) : nullptr;
  if (!seen) return false;
  // Counted only on a hit; after a miss, `add` counts the row.
  ++read_;
  const std::uint64_t digest = seen->digest;
  take(seen->record, digest);
  // The record the list holds now (a kept one is the same conversation as sent).
  nextTexts_->add(asked_, {entries_.back().record, digest});
  return true;
}

// Remembers the text for the next answer only if a row was really taken: a skipped record leaves
// the entry count as it was.
void ConversationListReader::parsed(nlohmann::json&& element, std::string_view text) {
  const std::size_t before = entries_.size();
  const std::uint64_t digest = add(std::move(element));
  if (nextTexts_ && !text.empty() && entries_.size() > before && digest != 0)
    nextTexts_->add(asked_, {entries_.back().record, digest});
}

// Uses up the reader, whose collected rows are moved out.
ConversationListUpdate ConversationListReader::finish() && {
  ConversationListUpdate out = std::move(out_);
  out.texts = std::move(nextTexts_);
  ConversationList next(std::move(entries_));
  out.changes = next.changesSince(previous_);
  out.orderChanged = !previous_ || !next.sameOrderAs(*previous_);
  // Nothing differs, so the previous snapshot itself is returned and keeps its version.
  if (previous_ && out.changes.empty() && !out.orderChanged) {
    out.list = *previous_;
  } else {
    out.list = previous_ ? next.madeFrom(*previous_, out.changes, !out.orderChanged) : std::move(next);
  }
  return out;
}

// The update was read against an earlier list, and `pushed` names the conversations changed since.
// If it holds A B C while current is C A B with C pushed, the result is C A B with the pushed C.
ConversationListUpdate rebasedConversationList(ConversationListUpdate update, const ConversationList& current,
                                               const std::unordered_set<std::string>& pushed) {
  // A pushed conversation keeps the pushed record, and the ones pushed to the top stay there.
  auto pushedRecord = [&](const std::string& id) -> const ConversationList::Entry* {
    if (!pushed.contains(id)) return nullptr;
    const auto at = current.indexOf(id);
    return at ? &current.entries()[*at] : nullptr;
  };
  for (auto& record : update.rows)
    if (const auto* kept = pushedRecord(record->id)) record = kept->record;
  // Built after the records were swapped above, because its views point into the records now in
  // `rows`.
  std::unordered_set<std::string_view> storing;
  storing.reserve(update.rows.size());
  for (const auto& record : update.rows) storing.insert(record->id);
  std::vector<ConversationRecord> differing;
  std::vector<ConversationList::Entry> entries;
  entries.reserve(update.list.size());
  std::unordered_set<std::string_view> leading;
  // Takes the unbroken run of pushed rows at the top of current; the first row that was not
  // pushed, or that the update lacks, ends it.
  for (const auto& e : current.entries()) {
    if (!pushed.contains(e.record->id) || !update.list.contains(e.record->id)) break;
    leading.insert(e.record->id);
    entries.push_back(e);
  }
  for (const auto& e : update.list.entries()) {
    if (leading.contains(e.record->id)) continue;
    if (const auto* kept = pushedRecord(e.record->id)) {
      entries.push_back(*kept);
      continue;
    }
    // A row equal to current's keeps current's entry, so the comparison below finds the same
    // record and reports no change.
    if (const auto at = current.indexOf(e.record->id)) {
      const auto& kept = current.entries()[*at];
      if (kept.record == e.record || (e.digest != 0 && ConversationList::digestOf(kept) == ConversationList::digestOf(e))) {
        entries.push_back(kept);
        continue;
      }
    }
    // The row matched the earlier list and was therefore left out of `rows`, yet it differs from
    // current, so it has to be added.
    if (!storing.contains(e.record->id)) differing.push_back(e.record);
    entries.push_back(e);
  }
  ConversationList next(std::move(entries), update.list.complete());
  update.changes = next.changesSince(&current);
  const bool orderChanged = !next.sameOrderAs(current);
  // The stored order is the earlier list's, or current's once a push moved a row.
  update.orderChanged = update.orderChanged || orderChanged;
  update.rows.insert(update.rows.end(), differing.begin(), differing.end());
  update.list = update.changes.empty() && !orderChanged ? current : next.madeFrom(current, update.changes, !orderChanged);
  return update;
}

// Reads a whole answer that is already parsed; no row texts are remembered, so `texts` stays null.
ConversationListUpdate readConversationList(std::vector<nlohmann::json> elements, const ConversationList* previous,
                                            const char* what, bool allRows) {
  ConversationListReader reader(previous, what, allRows);
  for (auto& element : elements) reader.add(std::move(element));
  return std::move(reader).finish();
}

}  // namespace vantrel
