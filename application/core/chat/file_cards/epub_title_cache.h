#pragma once
// The process-wide book titles of chat EPUBs by local path: at most 24, the oldest put first out
// (`get` does not refresh an entry). A failed parse is kept like a success, so a broken file is
// not parsed again while it stays.
#include <cstddef>
#include <list>
#include <optional>
#include <string>
#include <utility>

#include "application/core/chat/file_cards/epub_meta.h"

namespace vantrel {

class EpubTitleCache {
 public:
  static constexpr std::size_t kCapacity = 24;
  static EpubTitleCache& instance();
  std::optional<EpubChatMeta> get(const std::string& path) const;
  void put(const std::string& path, EpubChatMeta meta);
  std::size_t size() const { return entries_.size(); }
  void clear() { entries_.clear(); }

 private:
  std::list<std::pair<std::string, EpubChatMeta>> entries_;
};

}  // namespace vantrel
