#pragma once
// The messages of one conversation as shared immutable entries. A copy of the list is cheap
// (it shares its chunks), and an edit copies only the chunk it touches, so publishing a state
// after a receipt or a new message costs a few pointer copies, not the whole list. Each chunk
// also has an id filter and a summary of its entries (computed once on first use), so a scan
// for an id, a receipt or a merge can pass over whole chunks it cannot touch.
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "application/models/chat/message.h"

namespace vantrel {

using MessagePtr = std::shared_ptr<const Message>;

// A two-probe Bloom filter of a chunk's ids: false means the id is not in the chunk.
struct IdFilter {
  void add(std::uint64_t hash) {
    bits[(hash >> 6) & 15] |= std::uint64_t{1} << (hash & 63);
    bits[(hash >> 16) & 15] |= std::uint64_t{1} << ((hash >> 10) & 63);
  }
  bool mayHold(std::uint64_t hash) const { return bit(hash) && bit(hash >> 10); }
  bool bit(std::uint64_t h) const { return (bits[(h >> 6) & 15] >> (h & 63)) & 1; }
  std::array<std::uint64_t, 16> bits{};
};

// What a scan may learn about a chunk without visiting its entries.
struct ChunkSummary {
  static std::uint64_t idHash(std::string_view id);
  // Whether every message `sender` sent in this chunk has a receipt of `user` (true when the
  // chunk holds none of theirs).
  bool allHaveReceipt(std::vector<Receipt> Message::*receipts, std::string_view sender, std::string_view user) const;

  std::vector<std::uint64_t> idHashes;  // one per entry, for set tests without visiting entries
  bool sorted = true;           // newest first, as a chat keeps its list
  bool holdsEmptyAlbum = false;  // an entry a merge may hide
  bool holdsPending = false;     // an entry still on its way to the server
  bool holdsLiveLocation = false;  // an entry sharing a live location
  Timestamp oldest = Timestamp::max();
  struct Sender {
    std::string id;
    std::vector<std::string> readByAll;       // users with a read receipt on each of them
    std::vector<std::string> deliveredToAll;  // users with a delivery receipt on each of them
  };
  std::vector<Sender> senders;
};

class MessageList {
  // Immutable once shared; the summary is filled on first use (under a lock, as list copies
  // may be read from a worker).
  struct Chunk {
    Chunk() = default;
    explicit Chunk(std::vector<MessagePtr> entries) : items(std::move(entries)) {}
    const ChunkSummary& summary() const;
    std::vector<MessagePtr> items;

   private:
    mutable std::atomic<bool> ready_{false};
    mutable std::mutex mutex_;
    mutable ChunkSummary summary_;
  };

 public:
  class const_iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = Message;
    using difference_type = std::ptrdiff_t;
    using pointer = const Message*;
    using reference = const Message&;

    const_iterator() = default;
    reference operator*() const { return *list_->view().chunks[chunk_]->items[offset_]; }
    pointer operator->() const { return &**this; }
    const_iterator& operator++() {
      if (++offset_ == list_->view().chunks[chunk_]->items.size()) {
        ++chunk_;
        offset_ = 0;
      }
      return *this;
    }
    const_iterator operator++(int) {
      auto before = *this;
      ++*this;
      return before;
    }
    friend bool operator==(const const_iterator& a, const const_iterator& b) {
      return a.chunk_ == b.chunk_ && a.offset_ == b.offset_;
    }
    // The position in the list.
    std::size_t index() const { return (chunk_ == 0 ? 0 : list_->view().ends[chunk_ - 1]) + offset_; }
    const MessagePtr& shared() const { return list_->view().chunks[chunk_]->items[offset_]; }

   private:
    friend class MessageList;
    const_iterator(const MessageList* list, std::size_t chunk, std::size_t offset)
        : list_(list), chunk_(chunk), offset_(offset) {}
    const MessageList* list_ = nullptr;
    std::size_t chunk_ = 0;
    std::size_t offset_ = 0;
  };
  using iterator = const_iterator;
  using value_type = Message;

  MessageList() = default;
  static MessageList fromPointers(const std::vector<MessagePtr>& pointers);
  static MessageList fromMessages(std::vector<Message> messages);

  std::size_t size() const { return view().ends.empty() ? 0 : view().ends.back(); }
  bool empty() const { return view().ends.empty(); }
  const Message& operator[](std::size_t i) const { return *pointer(i); }
  const Message& at(std::size_t i) const;  // throws std::out_of_range
  const Message& front() const { return *view().chunks.front()->items.front(); }
  const Message& back() const { return *view().chunks.back()->items.back(); }
  const MessagePtr& pointer(std::size_t i) const;
  const_iterator begin() const { return {this, 0, 0}; }
  const_iterator end() const { return {this, view().chunks.size(), 0}; }

  std::optional<std::size_t> indexOf(const std::string& id) const;
  std::vector<MessagePtr> pointers() const;
  std::vector<Message> toVector() const;

  // Edits of this copy; other copies keep what they had.
  void replace(std::size_t i, MessagePtr message);
  void insert(std::size_t i, MessagePtr message);
  void erase(std::size_t i);
  void append(const std::vector<MessagePtr>& messages);

  // The chunks, for scans that skip what a summary rules out.
  std::size_t chunkCount() const { return view().chunks.size(); }
  std::span<const MessagePtr> chunk(std::size_t c) const { return view().chunks[c]->items; }
  std::size_t chunkStart(std::size_t c) const { return c == 0 ? 0 : view().ends[c - 1]; }
  const ChunkSummary& summary(std::size_t c) const { return view().chunks[c]->summary(); }
  // Appends chunk `c` of `other`, shared rather than copied.
  void appendChunkOf(const MessageList& other, std::size_t c);

 private:
  static constexpr std::size_t kChunk = 64;
  // The chunk table, itself shared between copies until one of them is edited, so copying a
  // list (as every published state does) costs one pointer whatever its length.
  struct Table {
    std::vector<std::shared_ptr<const Chunk>> chunks;  // none empty
    std::vector<std::size_t> ends;                     // cumulative sizes, one per chunk
    // Each chunk's id filter, side by side: a lookup passes over these without touching the
    // chunks they rule out.
    std::vector<IdFilter> filters;
  };
  const Table& view() const;
  Table& edit();
  std::pair<std::size_t, std::size_t> locate(std::size_t i) const;  // chunk, offset
  static void reindexFrom(Table& t, std::size_t chunk);
  static IdFilter filterOf(const Chunk& chunk);
  static void setChunk(Table& t, std::size_t c, std::shared_ptr<const Chunk> chunk);
  static std::shared_ptr<Chunk> copyOf(const Chunk& chunk) { return std::make_shared<Chunk>(chunk.items); }

  std::shared_ptr<Table> table_;
};

// What one publish of a conversation's messages changed, by message id.
struct MessageChanges {
  std::vector<std::string> added;
  std::vector<std::string> changed;
  std::vector<std::string> removed;
  bool empty() const { return added.empty() && changed.empty() && removed.empty(); }
};

// The changes from `before` to `after`: entries are compared by pointer, so a message counts as
// changed only when it was replaced.
MessageChanges diffMessageLists(const MessageList& before, const MessageList& after);

}  // namespace vantrel
