/*
 * Remembers decrypted results in a map, beside a vector of keys in store order that decides what
 * is dropped. Storing replaces an entry and moves its key to the end, while looking one up changes
 * nothing.
 */
#include "application/e2e/media/e2e_media_display_cache.h"

#include <algorithm>
#include <map>

namespace vantrel {

namespace {

struct Store {
  std::map<std::string, E2eMediaDisplayEntry> entries;
  std::vector<std::string> order;  // oldest store first
};

Store& store() {
  static Store s;
  return s;
}

}  // namespace

bool E2eMediaDisplayEntry::valid() const {
  // A failed existence check counts as no file, so the entry then stands or falls by its bytes.
  std::error_code ec;
  return (file && std::filesystem::exists(*file, ec)) || !bytes.empty();
}

std::string E2eMediaDisplayCache::keyFor(const MediaInfo& media, const std::optional<std::string>& slot) {
  std::string key = media.url + "|" + media.fileKey.value_or("") + "|" + media.fileNonce.value_or("");
  return slot ? *slot + "|" + key : key;
}

std::optional<E2eMediaDisplayEntry> E2eMediaDisplayCache::peek(const MediaInfo& media, const std::optional<std::string>& slot) {
  auto& s = store();
  auto it = s.entries.find(keyFor(media, slot));
  if (it == s.entries.end() || !it->second.valid()) return std::nullopt;
  return it->second;
}

void E2eMediaDisplayCache::put(const MediaInfo& media, std::vector<uint8_t> bytes, std::optional<std::filesystem::path> file,
                               const std::optional<std::string>& slot) {
  if (!file && bytes.empty()) return;
  auto& s = store();
  const std::string key = keyFor(media, slot);
  s.entries[key] = E2eMediaDisplayEntry{std::move(file), std::move(bytes)};
  // The key leaves its old position before it is appended. Left in twice, its older copy would
  // later evict the fresh entry.
  s.order.erase(std::remove(s.order.begin(), s.order.end(), key), s.order.end());
  s.order.push_back(key);
  // Storing a 65th distinct key drops the first one.
  while (s.order.size() > kLimit) {
    s.entries.erase(s.order.front());
    s.order.erase(s.order.begin());
  }
}

void E2eMediaDisplayCache::clearForTesting() {
  store().entries.clear();
  store().order.clear();
}

}  // namespace vantrel
