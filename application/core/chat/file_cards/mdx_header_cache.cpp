/*
 * Keeps headers in a list with the newest put last, and reports whether a put changed what was
 * held for its key.
 */
#include "application/core/chat/file_cards/mdx_header_cache.h"

#include "application/core/common/text_trim.h"

namespace vantrel {

// A missing name and an empty one give the same key.
std::string mdxHeaderKey(const MediaInfo& media) { return trimmedText(media.url) + "|" + media.name.value_or(""); }

MdxHeaderCache& MdxHeaderCache::instance() {
  static MdxHeaderCache cache;
  return cache;
}

std::optional<MdxChatMeta> MdxHeaderCache::get(const MediaInfo& media) const {
  const std::string key = mdxHeaderKey(media);
  for (const auto& [k, v] : entries_)
    if (k == key) return v;
  return std::nullopt;
}

bool MdxHeaderCache::put(const MediaInfo& media, MdxChatMeta header) {
  const std::string key = mdxHeaderKey(media);
  // A key that is not held counts as changed.
  bool changed = true;
  for (auto it = entries_.begin(); it != entries_.end(); ++it) {
    if (it->first != key) continue;
    // The comparison must come before the erase and before the header is moved from. Keys are
    // unique, so the loop can stop after one match, which also avoids using the erased iterator.
    changed = !(it->second == header);
    entries_.erase(it);
    break;
  }
  entries_.emplace_back(key, std::move(header));
  while (entries_.size() > kCapacity) entries_.pop_front();
  return changed;
}

}  // namespace vantrel
