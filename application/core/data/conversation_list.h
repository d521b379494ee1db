#pragma once
// The conversation list as state: one immutable record per conversation, shared by every list
// value that holds it, so a pushed change replaces one pointer instead of copying 2,000
// conversations, and readers tell an unchanged record by its address. A list also knows the
// change set against the list it was made from, so the home list, the rail and the snapshot
// touch only what changed.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <optional>
#include <type_traits>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <nlohmann/json.hpp>

#include "application/core/common/list_change_set.h"
#include "application/models/social/conversation.h"
#include "platform/json/bounded_json.h"

namespace vantrel {

using ConversationRecord = std::shared_ptr<const Conversation>;

class ConversationList {
 public:
  // One listed conversation: the record and a digest of the server's JSON it was read from
  // (what a refresh compares to tell an unchanged conversation without parsing it again).
  struct Entry {
    ConversationRecord record;
    std::uint64_t digest = 0;
  };
  // A digest that stands for the record's own (`conversationDigest(*record)`), worked out only
  // when a refresh compares it, off the main loop: a push's record needs none before that. A
  // digest is 0 or the record's own, so reading this value as "the record's own" is always right.
  static constexpr std::uint64_t kDigestOfRecord = 1;
  static std::uint64_t digestOf(const Entry& entry);

  // The entries in shared chunks: a push copies the chunk table and the one chunk it touches,
  // not 2,000 entries.
  using Chunk = std::vector<Entry>;
  struct Table {
    static constexpr std::size_t kChunk = 64;
    std::vector<std::shared_ptr<const Chunk>> chunks;  // none empty
    std::vector<std::size_t> ends;                     // cumulative sizes, one per chunk
    std::size_t size() const { return ends.empty() ? 0 : ends.back(); }
    // The chunk holding position i (i < size()).
    std::size_t chunkOf(std::size_t i) const {
      return static_cast<std::size_t>(std::upper_bound(ends.begin(), ends.end(), i) - ends.begin());
    }
    std::size_t startOf(std::size_t c) const { return c == 0 ? 0 : ends[c - 1]; }
    const Entry& at(std::size_t i) const {
      const std::size_t c = chunkOf(i);
      return (*chunks[c])[i - startOf(c)];
    }
  };

  // Positions in the chunked entries: an index, and the chunk and offset it stands at.
  class Cursor {
   public:
    Cursor() = default;
    Cursor(const Table* table, std::size_t index) : table_(table), index_(index) {
      if (index < table->size()) {
        chunk_ = table->chunkOf(index);
        offset_ = index - table->startOf(chunk_);
      } else {
        chunk_ = table->chunks.size();
      }
    }
    const Entry& entry() const { return (*table_->chunks[chunk_])[offset_]; }
    std::size_t index() const { return index_; }
    void next() {
      ++index_;
      if (++offset_ == table_->chunks[chunk_]->size()) {
        ++chunk_;
        offset_ = 0;
      }
    }
    void previous() {
      --index_;
      if (offset_ == 0) {
        --chunk_;
        offset_ = table_->chunks[chunk_]->size();
      }
      --offset_;
    }
    void advance(std::ptrdiff_t n) { *this = Cursor(table_, static_cast<std::size_t>(static_cast<std::ptrdiff_t>(index_) + n)); }
    friend bool operator==(const Cursor& a, const Cursor& b) { return a.index_ == b.index_; }

   private:
    const Table* table_ = nullptr;
    std::size_t index_ = 0;
    std::size_t chunk_ = 0;
    std::size_t offset_ = 0;
  };

  template <class Value, Value& (*Get)(const Entry&)>
  class Iterator {
   public:
    using iterator_category = std::random_access_iterator_tag;
    using value_type = std::remove_const_t<Value>;
    using difference_type = std::ptrdiff_t;
    using pointer = Value*;
    using reference = Value&;
    Iterator() = default;
    explicit Iterator(Cursor at) : at_(at) {}
    reference operator*() const { return Get(at_.entry()); }
    pointer operator->() const { return &Get(at_.entry()); }
    reference operator[](difference_type n) const { return *(*this + n); }
    Iterator& operator++() { at_.next(); return *this; }
    Iterator operator++(int) { auto t = *this; at_.next(); return t; }
    Iterator& operator--() { at_.previous(); return *this; }
    Iterator operator--(int) { auto t = *this; at_.previous(); return t; }
    Iterator& operator+=(difference_type n) { at_.advance(n); return *this; }
    Iterator& operator-=(difference_type n) { at_.advance(-n); return *this; }
    friend Iterator operator+(Iterator a, difference_type n) { return a += n; }
    friend Iterator operator+(difference_type n, Iterator a) { return a += n; }
    friend Iterator operator-(Iterator a, difference_type n) { return a -= n; }
    friend difference_type operator-(const Iterator& a, const Iterator& b) {
      return static_cast<difference_type>(a.at_.index()) - static_cast<difference_type>(b.at_.index());
    }
    friend bool operator==(const Iterator& a, const Iterator& b) { return a.at_ == b.at_; }
    friend auto operator<=>(const Iterator& a, const Iterator& b) { return a.at_.index() <=> b.at_.index(); }

   private:
    Cursor at_;
  };
  static const Conversation& recordOf(const Entry& e) { return *e.record; }
  static const Entry& entryOf(const Entry& e) { return e; }
  using const_iterator = Iterator<const Conversation, recordOf>;
  using iterator = const_iterator;
  using value_type = Conversation;
  using size_type = std::size_t;

  // The entries in order, read in place.
  class Entries {
   public:
    using const_iterator = Iterator<const Entry, entryOf>;
    explicit Entries(const Table* table) : table_(table) {}
    std::size_t size() const { return table_->size(); }
    bool empty() const { return size() == 0; }
    const Entry& operator[](std::size_t i) const { return table_->at(i); }
    const_iterator begin() const { return const_iterator(Cursor(table_, 0)); }
    const_iterator end() const { return const_iterator(Cursor(table_, size())); }

   private:
    const Table* table_;
  };

  ConversationList();
  // A list in this order; the first entry of an id wins the index. `complete` false: the first
  // screenful of a longer stored list, the rest still being read.
  explicit ConversationList(std::vector<Entry> entries, bool complete = true);
  // Plain records (tests, callers without the server's JSON): digests are 0, so a refresh
  // treats every one of them as changed.
  static ConversationList of(std::vector<Conversation> conversations);

  std::size_t size() const { return entries().size(); }
  bool empty() const { return size() == 0; }
  const Conversation& operator[](std::size_t i) const { return *entries()[i].record; }
  const Conversation& at(std::size_t i) const;  // throws std::out_of_range
  const_iterator begin() const { return const_iterator(Cursor(table(), 0)); }
  const_iterator end() const { return const_iterator(Cursor(table(), size())); }
  Entries entries() const { return Entries(table()); }
  // The entries as a vector of their own (a list made again from them).
  std::vector<Entry> toEntries() const;

  // The position of the first conversation with that id.
  std::optional<std::size_t> indexOf(const std::string& id) const;
  // The record of the first conversation with that id, or null.
  ConversationRecord find(const std::string& id) const;
  bool contains(const std::string& id) const { return indexOf(id).has_value(); }
  // False while only the first screenful of the stored list is in: an id not listed yet may
  // still come.
  bool complete() const { return data_->complete; }
  // This first screenful followed by the rest of the list, naming the rest as inserted.
  ConversationList completedWith(std::vector<Entry> rest) const;

  // This list with the entry at `at` replaced (same order, the index shared); names the id
  // as changed.
  ConversationList withReplaced(std::size_t at, Entry entry) const;
  // This list with the entry at `at` replaced and moved first (the others keep their order);
  // names the id as changed.
  ConversationList withMovedToFront(std::size_t at, Entry entry) const;
  // Made by withMovedToFront from `previous`: the position the first entry came from.
  std::optional<std::size_t> movedToFrontSince(const ConversationList& previous) const {
    if (data_->parentVersion != previous.data_->version || !data_->movedToFrontFrom) return std::nullopt;
    return data_->movedToFrontFrom;
  }
  // The conversations not hidden from the chat list, in order: this very list when none is.
  ConversationList visible() const;
  // What changed from `previous` to this list: the carried set when this list was made from
  // it, else found by comparing records (by address: a record that differs only in address
  // counts as changed). A change of order alone names no id.
  ListChangeSet changesSince(const ConversationList* previous) const;
  // Made from `previous` with these changes (a refresh that compared on a worker); `sameOrder`:
  // the ids stand in the order they had in `previous`.
  ConversationList madeFrom(const ConversationList& previous, ListChangeSet changes, bool sameOrder = false) const;
  // Whether this list is `previous`, or was made from it keeping every id's place.
  bool sameOrderSince(const ConversationList& previous) const {
    return previous.data_ == data_ || (data_->parentVersion == previous.data_->version && data_->sameOrderAsParent);
  }
  // Whether both hold the same ids in the same order.
  bool sameOrderAs(const ConversationList& other) const;

  // The same value (not merely equal records): a republished list notifies nobody.
  friend bool operator==(const ConversationList& a, const ConversationList& b) { return a.data_ == b.data_; }

  // Positions by id, shared by the lists that keep the same order.
  struct Index;

 private:
  struct Data {
    std::shared_ptr<const Table> table;
    std::shared_ptr<const Index> index;
    std::size_t hidden = 0;
    bool complete = true;
    std::uint64_t version = 0;
    std::uint64_t parentVersion = 0;  // 0: made from no list
    ListChangeSet changes;            // against the parent
    std::optional<std::size_t> movedToFrontFrom;  // made by withMovedToFront
    bool sameOrderAsParent = false;
  };
  explicit ConversationList(std::shared_ptr<const Data> data) : data_(std::move(data)) {}
  static std::uint64_t nextVersion();
  const Table* table() const { return data_->table.get(); }

  std::shared_ptr<const Data> data_;
};

// The digest a refresh compares: of what the record keeps, so a stored row and the server's
// element of the same conversation agree, whatever else the server's JSON holds.
std::uint64_t conversationDigest(const Conversation& record);
// The same, of an element as the server sent it (0 when it does not parse).
std::uint64_t conversationDigest(const nlohmann::json& element);

// The elements of the last list answer by their text (a hash of its bytes and its length), each
// with the entry read from it: an element the server sends again byte for byte is that entry,
// and is not parsed again. A hash of 64 bits over 2,000 texts of some 500 bytes: two texts that
// differ but agree in both would take one's record for the other, which only the server's own
// records could ever give.
class ConversationAnswerTexts {
 public:
  struct Key {
    std::uint64_t hash = 0;
    std::size_t length = 0;
    friend bool operator==(const Key&, const Key&) = default;
  };
  // A word-at-a-time hash: every refresh hashes the whole answer's text, near 1 MB for 2,000
  // conversations.
  static Key keyOf(std::string_view text);
  const ConversationList::Entry* find(const Key& key) const;
  // A key added again keeps the later entry.
  void add(const Key& key, ConversationList::Entry entry);
  std::size_t size() const { return entries_.size(); }
  void reserve(std::size_t n);

 private:
  // Built once per answer and read only: the entries side by side, and an open-addressed table
  // of their positions (1-based, 0 empty) at most half full, so a refresh of thousands makes two
  // allocations, not one per element.
  std::size_t slotOf(const Key& key) const;
  void grow(std::size_t slots);
  std::vector<std::pair<Key, ConversationList::Entry>> entries_;
  std::vector<std::uint32_t> slots_;
};

// A list read from the server's elements (on a worker): records whose digest matches the entry
// of `previous` with the same id are taken over unchanged (the very list when nothing differs);
// elements that do not parse are left out and logged.
struct ConversationListUpdate {
  ConversationList list;
  ListChangeSet changes;  // against `previous`
  // The ids in list order and the records to store: the inserted and changed ones, or every one
  // with `allRows`. Their stored form is made only as each is written.
  std::vector<std::string> order;
  std::vector<ConversationRecord> rows;
  bool orderChanged = false;
  // The texts of the answer read (when it was read by text), for the next reading.
  std::shared_ptr<const ConversationAnswerTexts> texts;
};
// Reads the elements one at a time as they are parsed, so no element outlives its record. Read
// by text (an answer walked with platform::json::readListElements and `texts` of the answer
// before), an element whose text that answer had too is taken from there unparsed.
class ConversationListReader : public platform::json::ListElementTexts {
 public:
  ConversationListReader(const ConversationList* previous, const char* what, bool allRows = false,
                         std::shared_ptr<const ConversationAnswerTexts> texts = nullptr);
  // Returns the digest of the element read (0: left out, it does not parse).
  std::uint64_t add(nlohmann::json&& element);
  bool known(std::string_view text) override;
  void parsed(nlohmann::json&& element, std::string_view text) override;
  ConversationListUpdate finish() &&;

 private:
  // The element read, as its record and the digest of what the server sent.
  void take(ConversationRecord record, std::uint64_t digest);
  std::shared_ptr<const ConversationAnswerTexts> texts_;
  std::shared_ptr<ConversationAnswerTexts> nextTexts_;
  ConversationAnswerTexts::Key asked_;
  const ConversationList* previous_;
  const char* what_;
  bool allRows_;
  std::size_t read_ = 0;
  std::vector<ConversationList::Entry> entries_;
  ConversationListUpdate out_;
};
// `update`, read against an earlier list, told against `current` instead (a push replaced records
// while the answer was read): entries whose digest matches current's entry of the same id take
// current's record, and the change set is against `current` (the very list when nothing differs).
// The rows to store gain the records that differ from current's. The `pushed` ids were pushed
// after the answer was asked for, so the answer may be older than their push: they keep current's
// record, and those current lists first stay first. For a worker.
ConversationListUpdate rebasedConversationList(ConversationListUpdate update, const ConversationList& current,
                                               const std::unordered_set<std::string>& pushed = {});
ConversationListUpdate readConversationList(std::vector<nlohmann::json> elements, const ConversationList* previous,
                                            const char* what, bool allRows = false);
// The stored row of a record: what fromJson reads back.
std::string conversationRowText(const Conversation& record);

}  // namespace vantrel
