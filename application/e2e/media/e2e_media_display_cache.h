#pragma once
// What an encrypted media view last produced for an item (the decrypted file or JPEG bytes of a
// poster), so a view built again shows it in its first frame. 64 entries, oldest store evicted
// first; a looked-up entry keeps its place. Main-thread only.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "application/models/chat/media_info.h"

namespace vantrel {

struct E2eMediaDisplayEntry {
  std::optional<std::filesystem::path> file;
  std::vector<uint8_t> bytes;
  bool valid() const;
};

class E2eMediaDisplayCache {
 public:
  static constexpr size_t kLimit = 64;
  // url "|" fileKey "|" fileNonce, with "slot|" in front when given.
  static std::string keyFor(const MediaInfo& media, const std::optional<std::string>& slot = std::nullopt);
  static std::optional<E2eMediaDisplayEntry> peek(const MediaInfo& media, const std::optional<std::string>& slot = std::nullopt);
  static void put(const MediaInfo& media, std::vector<uint8_t> bytes, std::optional<std::filesystem::path> file = std::nullopt,
                  const std::optional<std::string>& slot = std::nullopt);
  static void clearForTesting();
};

}  // namespace vantrel
