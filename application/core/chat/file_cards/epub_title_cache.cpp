/*
 * Keeps parsed book metadata in a list in order of insertion, searched from the front and trimmed
 * there.
 */
#include "application/core/chat/file_cards/epub_title_cache.h"

namespace vantrel {

EpubTitleCache& EpubTitleCache::instance() {
  static EpubTitleCache cache;
  return cache;
}

std::optional<EpubChatMeta> EpubTitleCache::get(const std::string& path) const {
  for (const auto& [k, v] : entries_)
    if (k == path) return v;
  return std::nullopt;
}

void EpubTitleCache::put(const std::string& path, EpubChatMeta meta) {
  // Removing the old entry first keeps paths unique and makes a repeated put the newest.
  entries_.remove_if([&](const auto& e) { return e.first == path; });
  entries_.emplace_back(path, std::move(meta));
  while (entries_.size() > kCapacity) entries_.pop_front();
}

}  // namespace vantrel
