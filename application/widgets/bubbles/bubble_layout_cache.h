#pragma once
// The plans of one list's rows, kept by message id and width.
#include <cstddef>
#include <list>
#include <map>
#include <memory>
#include <string>

#include "application/widgets/bubbles/bubble_layout.h"

namespace vantrel {

// Plans cached by message id and width; an entry is reused while the message (the same shared
// record), the row's inputs and the style are unchanged. Past `capacity` (a long scroll, or a
// window resized by dragging through hundreds of widths) the least recently used plan goes, one
// per new plan, so no single frame frees hundreds of them.
class BubbleLayoutCache {
 public:
  explicit BubbleLayoutCache(std::size_t capacity = 1024) : capacity_(capacity) {}
  std::shared_ptr<const BubbleLayout> get(const BubbleRowInput& in, double width, const BubbleStyle& style, bool expanded,
                                          const BubblePreviewPlanner* previews = nullptr);
  void clear() {
    entries_.clear();
    byUse_.clear();
  }
  // Drops a message's plans at every width.
  void forget(const std::string& messageId);
  std::size_t size() const { return entries_.size(); }
  std::size_t hits() const { return hits_; }
  std::size_t misses() const { return misses_; }

 private:
  struct Entry {
    BubbleRowInput input;
    BubbleStyle style;
    bool expanded = false;
    std::shared_ptr<const BubbleLayout> layout;
    std::list<std::string>::iterator use;  // its key's place in byUse_
  };
  std::size_t capacity_;
  std::map<std::string, Entry> entries_;  // "id|width"
  std::list<std::string> byUse_;  // the keys, most recently used first
  std::size_t hits_ = 0, misses_ = 0;
};

// The same message record and the same inputs, so a plan made for one serves the other.
bool sameBubbleRowInput(const BubbleRowInput& a, const BubbleRowInput& b);

}  // namespace vantrel
