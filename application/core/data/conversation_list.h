#pragma once
// The conversation list as state: one immutable record per conversation, shared by every list
// value that holds it, so a pushed change replaces one pointer instead of copying 2,000
// conversations, and readers tell an unchanged record by its address. A list also knows the
// change set against the list it was made from, so the home list, the rail and the snapshot
// touch only what changed.
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

#include "application/core/common/list_change_set.h"
#include "application/models/social/conversation.h"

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

  class const_iterator {
   public:
    using iterator_category = std::random_access_iterator_tag;
    using value_type = Conversation;
    using difference_type = std::ptrdiff_t;
    using pointer = const Conversation*;
    using reference = const Conversation&;
    const_iterator() = default;
    explicit const_iterator(std::vector<Entry>::const_iterator at) : at_(at) {}
    reference operator*() const { return *at_->record; }
    pointer operator->() const { return at_->record.get(); }
    reference operator[](difference_type n) const { return *at_[n].record; }
    const_iterator& operator++() { ++at_; return *this; }
    const_iterator operator++(int) { auto t = *this; ++at_; return t; }
    const_iterator& operator--() { --at_; return *this; }
    const_iterator operator--(int) { auto t = *this; --at_; return t; }
    const_iterator& operator+=(difference_type n) { at_ += n; return *this; }
    const_iterator& operator-=(difference_type n) { at_ -= n; return *this; }
    friend const_iterator operator+(const_iterator a, difference_type n) { return a += n; }
    friend const_iterator operator+(difference_type n, const_iterator a) { return a += n; }
    friend const_iterator operator-(const_iterator a, difference_type n) { return a -= n; }
    friend difference_type operator-(const const_iterator& a, const const_iterator& b) { return a.at_ - b.at_; }
    friend bool operator==(const const_iterator& a, const const_iterator& b) { return a.at_ == b.at_; }
    friend auto operator<=>(const const_iterator& a, const const_iterator& b) { return a.at_ <=> b.at_; }

   private:
    std::vector<Entry>::const_iterator at_;
  };
  using iterator = const_iterator;
  using value_type = Conversation;
  using size_type = std::size_t;

  ConversationList();
  // A list in this order; the first entry of an id wins the index. `complete` false: the first
  // screenful of a longer stored list, the rest still being read.
  explicit ConversationList(std::vector<Entry> entries, bool complete = true);
  // Plain records (tests, callers without the server's JSON): digests are 0, so a refresh
  // treats every one of them as changed.
  static ConversationList of(std::vector<Conversation> conversations);

  std::size_t size() const { return data_->entries.size(); }
  bool empty() const { return data_->entries.empty(); }
  const Conversation& operator[](std::size_t i) const { return *data_->entries[i].record; }
  const Conversation& at(std::size_t i) const { return *data_->entries.at(i).record; }
  const_iterator begin() const { return const_iterator(data_->entries.begin()); }
  const_iterator end() const { return const_iterator(data_->entries.end()); }
  const std::vector<Entry>& entries() const { return data_->entries; }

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
    std::vector<Entry> entries;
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

  std::shared_ptr<const Data> data_;
};

// The digest a refresh compares: of what the record keeps, so a stored row and the server's
// element of the same conversation agree, whatever else the server's JSON holds.
std::uint64_t conversationDigest(const Conversation& record);
// The same, of an element as the server sent it (0 when it does not parse).
std::uint64_t conversationDigest(const nlohmann::json& element);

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
};
// Reads the elements one at a time as they are parsed, so no element outlives its record.
class ConversationListReader {
 public:
  ConversationListReader(const ConversationList* previous, const char* what, bool allRows = false);
  void add(nlohmann::json&& element);
  ConversationListUpdate finish() &&;

 private:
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
// The rows to store gain the records that differ from current's. For a worker.
ConversationListUpdate rebasedConversationList(ConversationListUpdate update, const ConversationList& current);
ConversationListUpdate readConversationList(std::vector<nlohmann::json> elements, const ConversationList* previous,
                                            const char* what, bool allRows = false);
// The stored row of a record: what fromJson reads back.
std::string conversationRowText(const Conversation& record);

}  // namespace vantrel
