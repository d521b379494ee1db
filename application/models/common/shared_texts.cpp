#include "application/models/common/shared_texts.h"

#include <algorithm>
#include <functional>
#include <mutex>
#include <unordered_map>
#include <utility>

namespace vantrel {

namespace {

const std::vector<std::string>& none() {
  static const std::vector<std::string> empty;
  return empty;
}

std::size_t hashOf(const std::vector<std::string>& texts) {
  std::size_t h = texts.size();
  for (const auto& t : texts) h = h * 1000003u ^ std::hash<std::string>{}(t);
  return h;
}

// The lists handed out by interned(), by their texts' hash; an entry outlives its list until
// the table next grows to twice what was alive at its last sweep. Lists are read on workers.
struct Table {
  std::mutex mutex;
  std::unordered_multimap<std::size_t, std::weak_ptr<const std::vector<std::string>>> lists;
  std::size_t sweepAt = 256;
};

Table& table() {
  static Table* t = new Table;  // never destroyed: records may outlive static destruction
  return *t;
}

}  // namespace

SharedTexts::SharedTexts(std::vector<std::string> texts) {
  if (!texts.empty()) texts_ = std::make_shared<const std::vector<std::string>>(std::move(texts));
}

SharedTexts SharedTexts::interned(std::vector<std::string> texts) {
  if (texts.size() <= 2) return SharedTexts(std::move(texts));
  const std::size_t h = hashOf(texts);
  Table& t = table();
  std::lock_guard lock(t.mutex);
  auto [from, to] = t.lists.equal_range(h);
  for (auto it = from; it != to; ++it)
    if (auto held = it->second.lock(); held && *held == texts) {
      SharedTexts shared;
      shared.texts_ = std::move(held);
      return shared;
    }
  for (auto& text : texts) text.shrink_to_fit();
  texts.shrink_to_fit();
  SharedTexts made(std::move(texts));
  t.lists.emplace(h, made.texts_);
  if (t.lists.size() >= t.sweepAt) {
    std::erase_if(t.lists, [](const auto& entry) { return entry.second.expired(); });
    t.sweepAt = std::max<std::size_t>(256, 2 * t.lists.size());
  }
  return made;
}

const std::vector<std::string>& SharedTexts::get() const { return texts_ ? *texts_ : none(); }

}  // namespace vantrel
