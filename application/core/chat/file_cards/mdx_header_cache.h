#pragma once
// The header lines of diagnostic captures read so far, by media URL and name: a card's plan reads
// its labels from here, and a header read later makes the card plan again. Process-wide, bounded.
#include <cstddef>
#include <list>
#include <optional>
#include <string>
#include <utility>

#include "application/core/media/media_file_types.h"
#include "application/models/chat/media_info.h"

namespace vantrel {

// The media URL (trimmed), "|" and the media name: a new name or URL is read again.
std::string mdxHeaderKey(const MediaInfo& media);

class MdxHeaderCache {
 public:
  static constexpr std::size_t kCapacity = 64;
  static MdxHeaderCache& instance();
  std::optional<MdxChatMeta> get(const MediaInfo& media) const;
  // True when the header differs from the one kept before (the card must plan again).
  bool put(const MediaInfo& media, MdxChatMeta header);
  void clear() { entries_.clear(); }

 private:
  std::list<std::pair<std::string, MdxChatMeta>> entries_;
};

}  // namespace vantrel
