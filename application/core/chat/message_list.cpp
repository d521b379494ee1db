#include "application/core/chat/message_list.h"

#include <algorithm>
#include <stdexcept>
#include <string_view>
#include <unordered_map>

namespace vantrel {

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

std::pair<std::size_t, std::size_t> MessageList::locate(std::size_t i) const {
  const auto it = std::upper_bound(ends_.begin(), ends_.end(), i);
  const auto chunk = static_cast<std::size_t>(it - ends_.begin());
  return {chunk, i - (chunk == 0 ? 0 : ends_[chunk - 1])};
}

void MessageList::reindexFrom(std::size_t chunk) {
  ends_.resize(chunks_.size());
  std::size_t total = chunk == 0 ? 0 : ends_[chunk - 1];
  for (std::size_t c = chunk; c < chunks_.size(); ++c) ends_[c] = total += chunks_[c]->size();
}

const MessagePtr& MessageList::pointer(std::size_t i) const {
  const auto [chunk, offset] = locate(i);
  return (*chunks_[chunk])[offset];
}

const Message& MessageList::at(std::size_t i) const {
  if (i >= size()) throw std::out_of_range("MessageList::at");
  return (*this)[i];
}

std::optional<std::size_t> MessageList::indexOf(const std::string& id) const {
  std::size_t i = 0;
  for (const auto& chunk : chunks_)
    for (const auto& m : *chunk) {
      if (m->id == id) return i;
      ++i;
    }
  return std::nullopt;
}

std::vector<MessagePtr> MessageList::pointers() const {
  std::vector<MessagePtr> out;
  out.reserve(size());
  for (const auto& chunk : chunks_) out.insert(out.end(), chunk->begin(), chunk->end());
  return out;
}

std::vector<Message> MessageList::toVector() const {
  std::vector<Message> out;
  out.reserve(size());
  for (const auto& m : *this) out.push_back(m);
  return out;
}

void MessageList::replace(std::size_t i, MessagePtr message) {
  const auto [chunk, offset] = locate(i);
  auto copy = std::make_shared<Chunk>(*chunks_[chunk]);
  (*copy)[offset] = std::move(message);
  chunks_[chunk] = std::move(copy);
}

void MessageList::insert(std::size_t i, MessagePtr message) {
  if (i >= size()) {
    append({std::move(message)});
    return;
  }
  const auto [chunk, offset] = locate(i);
  auto copy = std::make_shared<Chunk>(*chunks_[chunk]);
  copy->insert(copy->begin() + static_cast<std::ptrdiff_t>(offset), std::move(message));
  if (copy->size() >= 2 * kChunk) {
    auto tail = std::make_shared<Chunk>(copy->begin() + kChunk, copy->end());
    copy->resize(kChunk);
    chunks_.insert(chunks_.begin() + static_cast<std::ptrdiff_t>(chunk) + 1, std::move(tail));
  }
  chunks_[chunk] = std::move(copy);
  reindexFrom(chunk);
}

void MessageList::erase(std::size_t i) {
  const auto [chunk, offset] = locate(i);
  if (chunks_[chunk]->size() == 1) {
    chunks_.erase(chunks_.begin() + static_cast<std::ptrdiff_t>(chunk));
  } else {
    auto copy = std::make_shared<Chunk>(*chunks_[chunk]);
    copy->erase(copy->begin() + static_cast<std::ptrdiff_t>(offset));
    chunks_[chunk] = std::move(copy);
  }
  reindexFrom(chunk);
}

void MessageList::append(const std::vector<MessagePtr>& messages) {
  if (messages.empty()) return;
  std::size_t from = 0;
  std::size_t firstTouched = chunks_.size();
  if (!chunks_.empty() && chunks_.back()->size() < kChunk) {
    auto copy = std::make_shared<Chunk>(*chunks_.back());
    while (copy->size() < kChunk && from < messages.size()) copy->push_back(messages[from++]);
    chunks_.back() = std::move(copy);
    firstTouched = chunks_.size() - 1;
  }
  while (from < messages.size()) {
    const std::size_t n = std::min(kChunk, messages.size() - from);
    chunks_.push_back(std::make_shared<Chunk>(messages.begin() + static_cast<std::ptrdiff_t>(from),
                                              messages.begin() + static_cast<std::ptrdiff_t>(from + n)));
    from += n;
  }
  reindexFrom(firstTouched);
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
    if (found->second != it.shared().get()) changes.changed.push_back(it->id);
    prior.erase(found);
  }
  for (auto it = before.begin(); it != before.end(); ++it)
    if (prior.count(it->id)) changes.removed.push_back(it->id);
  return changes;
}

}  // namespace vantrel
