#pragma once
// The messages of one conversation as shared immutable entries. A copy of the list is cheap
// (it shares its chunks), and an edit copies only the chunk it touches, so publishing a state
// after a receipt or a new message costs a few pointer copies, not the whole list.
#include <cstddef>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "application/models/chat/message.h"

namespace vantrel {

using MessagePtr = std::shared_ptr<const Message>;

class MessageList {
  using Chunk = std::vector<MessagePtr>;

 public:
  class const_iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = Message;
    using difference_type = std::ptrdiff_t;
    using pointer = const Message*;
    using reference = const Message&;

    const_iterator() = default;
    reference operator*() const { return *(*list_->chunks_[chunk_])[offset_]; }
    pointer operator->() const { return &**this; }
    const_iterator& operator++() {
      if (++offset_ == list_->chunks_[chunk_]->size()) {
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
    std::size_t index() const { return (chunk_ == 0 ? 0 : list_->ends_[chunk_ - 1]) + offset_; }
    const MessagePtr& shared() const { return (*list_->chunks_[chunk_])[offset_]; }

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

  std::size_t size() const { return ends_.empty() ? 0 : ends_.back(); }
  bool empty() const { return ends_.empty(); }
  const Message& operator[](std::size_t i) const { return *pointer(i); }
  const Message& at(std::size_t i) const;  // throws std::out_of_range
  const Message& front() const { return *chunks_.front()->front(); }
  const Message& back() const { return *chunks_.back()->back(); }
  const MessagePtr& pointer(std::size_t i) const;
  const_iterator begin() const { return {this, 0, 0}; }
  const_iterator end() const { return {this, chunks_.size(), 0}; }

  std::optional<std::size_t> indexOf(const std::string& id) const;
  std::vector<MessagePtr> pointers() const;
  std::vector<Message> toVector() const;

  // Edits of this copy; other copies keep what they had.
  void replace(std::size_t i, MessagePtr message);
  void insert(std::size_t i, MessagePtr message);
  void erase(std::size_t i);
  void append(const std::vector<MessagePtr>& messages);

 private:
  static constexpr std::size_t kChunk = 64;
  std::pair<std::size_t, std::size_t> locate(std::size_t i) const;  // chunk, offset
  void reindexFrom(std::size_t chunk);

  std::vector<std::shared_ptr<const Chunk>> chunks_;  // none empty
  std::vector<std::size_t> ends_;                     // cumulative sizes, one per chunk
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
